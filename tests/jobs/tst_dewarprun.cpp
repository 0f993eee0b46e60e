// The "Page Dewarp" switch through the image list: a photographed, bent page
// is recognised with real Tesseract once straight through and once
// dewarped; the dewarped one reads better, in the item and in the project.

#include "CurvedPage.h"
#include "TestProfile.h"
#include "TextErrors.h"

#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "Platform.h"

#include <QRegularExpression>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

std::string plainText(const QString& html)
{
    QString text = html;
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.toStdString();
}

} // namespace

class TestDewarpRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<TestProfile>(QStringLiteral("dewarprun"));
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup() { OcrProjectDb::instance(false)->closeProject(); }

    void dewarpedPageReadsBetterInItemAndProject()
    {
        // GIVEN a bent page, added twice: once with the switch off, once on
        const cv::Mat flat = curvedpage::flatPage(curvedpage::bookLines(), 1100);
        const cv::Mat photo = curvedpage::photograph(flat, {1200, 1500}, 0.9, -0.8);
        const QString plainPath = m_env->filesDir() + QStringLiteral("/plain.png");
        const QString curvedPath = m_env->filesDir() + QStringLiteral("/curved.png");
        QVERIFY(cv::imwrite(QFile::encodeName(plainPath).constData(), photo));
        QVERIFY(cv::imwrite(QFile::encodeName(curvedPath).constData(), photo));
        OcrImgModel model;
        ImgUrlInputItem asIs, dewarped;
        asIs.src = asIs.orgSrc = QUrl::fromLocalFile(plainPath).toString();
        dewarped.src = dewarped.orgSrc = QUrl::fromLocalFile(curvedPath).toString();
        dewarped.pageDewarp = true;

        // WHEN both are recognised
        model.addItems({asIs, dewarped});
        QVERIFY(QTest::qWaitFor([&] { return model.totalFinished() == 2; }, 180000));

        // THEN both succeed, the dewarped one with far fewer errors
        const std::string truth = curvedpage::joinLines(curvedpage::bookLines());
        OcrImgItem* plainItem = model.item(0);
        OcrImgItem* dewarpedItem = model.item(1);
        QVERIFY2(plainItem->isSuc(), qPrintable(plainItem->errStr()));
        QVERIFY2(dewarpedItem->isSuc(), qPrintable(dewarpedItem->errStr()));
        QVERIFY(dewarpedItem->pageDewarp());
        const double before = texterrors::characterErrorRate(plainText(plainItem->htmlResult()), truth);
        const double after = texterrors::characterErrorRate(plainText(dewarpedItem->htmlResult()), truth);
        qInfo("CER through the list: as is %.3f, dewarped %.3f", before, after);
        QVERIFY2(after < 0.1 && after < before / 3, qPrintable(QString("%1 vs %2").arg(after).arg(before)));

        // and no working, dewarped or other temporary image is left
        QCOMPARE(QDir(platform::privateTempDir()).entryList({"*.jpg*"}, QDir::Files), QStringList());

        // and the project holds the dewarped page's text
        const QString project = OcrProjectDb::instance(false)->filePath();
        OcrImgModel loaded;
        QCOMPARE(loaded.loadProject(project), QString());
        QCOMPARE(loaded.item(1)->htmlResult(), dewarpedItem->htmlResult());
        QVERIFY(loaded.item(1)->pageDewarp());
    }

    void pageThatCannotBeDewarpedIsRecognisedAsIs()
    {
        // GIVEN a page whose only line is too large to be taken for a text
        // line, and a blank page, both with the switch on
        OcrImgModel model;
        ImgUrlInputItem big, blank;
        big.src = big.orgSrc = m_env->textPage(QStringLiteral("big.png"), {QStringLiteral("Invoice")});
        blank.src = blank.orgSrc = m_env->textPage(QStringLiteral("blank.png"), {});
        big.pageDewarp = blank.pageDewarp = true;

        // WHEN they are recognised
        QTest::ignoreMessage(QtInfoMsg, "skipping  because only 0 spans");
        QTest::ignoreMessage(QtInfoMsg, "skipping  because only 0 spans");
        model.addItems({big, blank});
        QVERIFY(QTest::qWaitFor([&] { return model.totalFinished() == 2; }, 120000));

        // THEN each is read from its undewarped working image, and nothing is left
        QVERIFY2(model.item(0)->isSuc(), qPrintable(model.item(0)->errStr()));
        QVERIFY(model.item(0)->htmlResult().contains(QStringLiteral("Invoice")));
        QVERIFY(model.item(1)->isSuc());
        QCOMPARE(model.item(1)->htmlResult(), QStringLiteral("<div></div>"));
        QCOMPARE(QDir(platform::privateTempDir()).entryList({"*.jpg*"}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestDewarpRun)
#include "tst_dewarprun.moc"
