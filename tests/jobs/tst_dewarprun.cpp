// The "Page Dewarp" switch through the image list: a photographed, bent page
// is recognised with real Tesseract once straight through and once
// dewarped; the dewarped one reads better, in the item and in the project.
// Before that, the dewarp entry point alone: its page reads far better than
// the bent one.

#include "CurvedPage.h"
#include "TestProfile.h"
#include "TextErrors.h"

#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "Platform.h"

#include "DewarpPage.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"

#include <QRegularExpression>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

const char* const kTessdata = "/usr/share/tesseract-ocr/5/tessdata";

std::string readText(const QString& path)
{
    std::string err;
    const TesseractResults results =
        tesseract_img2html(kTessdata, "eng", QFile::encodeName(path).constData(), &err);
    std::string text;
    for (const auto& r : results)
        if (const auto* block = dynamic_cast<const TesseractBlockResult*>(r.get()))
            for (const TesseractWord& w : block->words)
                text += w.text + " ";
    return text;
}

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

    QString path(const QString& name) const { return m_env->filesDir() + QLatin1Char('/') + name; }
    QByteArray path8(const QString& name) const { return QFile::encodeName(path(name)); }

    QString writeImage(const QString& name, const cv::Mat& image) const
    {
        cv::imwrite(path8(name).constData(), image);
        return path(name);
    }

    // Dewarps name into name + "_dewarp.jpg"; the target must exist exactly
    // when the call reports success.
    bool dewarpFile(const QString& name, const dewarp::DewarpOptions& options = {})
    {
        const QByteArray target = path8(name + "_dewarp.jpg");
        QFile::remove(QFile::decodeName(target));
        const bool ok = dewarp::dewarpPage(path8(name).constData(), target.constData(), options);
        const bool written = QFile::exists(QFile::decodeName(target));
        if (ok != written)
            qWarning("dewarpPage said %d but the target %s", ok, written ? "exists" : "is missing");
        return ok && written;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestProfile>(QStringLiteral("dewarprun"));
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup() { OcrProjectDb::instance(false)->closeProject(); }

    void curvedPageReadsBetterDewarped()
    {
        // GIVEN a photographed, bent page of text
        writeImage("book.png", curvedpage::bookPhoto());
        // WHEN it is dewarped
        dewarp::PraxisStats stats;
        dewarp::DewarpOptions options;
        options.fitStats = &stats;
        QVERIFY(dewarpFile("book.png", options));
        // THEN the output is black and white and reads much better
        const cv::Mat out = cv::imread(path8("book.png_dewarp.jpg").constData(), cv::IMREAD_UNCHANGED);
        QCOMPARE(out.channels(), 1);
        QCOMPARE(out.rows % 16, 0);
        QCOMPARE(out.cols % 16, 0);
        const std::string truth = curvedpage::joinLines(curvedpage::bookLines());
        const double before = texterrors::characterErrorRate(readText(path("book.png")), truth);
        const double after = texterrors::characterErrorRate(readText(path("book.png_dewarp.jpg")), truth);
        qInfo("CER curved %.3f, dewarped %.3f; fit: %lld evaluations, %d main loops",
              before, after, stats.evaluations, stats.mainLoops);
        QVERIFY2(after < 0.1, qPrintable(QString::number(after)));
        QVERIFY2(after < before / 3, qPrintable(QString("%1 vs %2").arg(after).arg(before)));
    }

    void dewarpedPageReadsBetterInItemAndProject()
    {
        // GIVEN a bent page, added twice: once with the switch off, once on
        const cv::Mat photo = curvedpage::bookPhoto();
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
