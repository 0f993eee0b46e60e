// Real recognition runs through the image list: generated pages, real
// Tesseract, a real encrypted project file.

#include "TestProfile.h"

#include "ItemStore.h"
#include "ListModeEditFieldsModel.h"
#include "OcrImgItem.h"
#include "ConversionSession.h"
#include "OcrImgModel.h"
#include "OcrItemRun.h"

#include "AppFolders.h"
#include "OcrProjectDb.h"
#include "Platform.h"

#include <QPainter>

#include <QAbstractItemModelTester>
#include <QImage>
#include <QtTest>

#include <memory>

namespace {

ImgUrlInputItem input(const QString& src)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = src;
    return in;
}

bool waitAllFinished(OcrImgModel& model, int ms = 120000)
{
    return QTest::qWaitFor([&] { return model.totalFinished() == model.total(); }, ms);
}

} // namespace

class TestRecognitionRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    static QStringList workingImages()
    {
        return QDir(platform::privateTempDir()).entryList({"*.jpg*"}, QDir::Files);
    }

private slots:
    // Every test works in a new profile with a new project of its own.
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup() { OcrProjectDb::instance(false)->closeProject(); }

    void runsGiveStatesTextsAndHtml()
    {
        // GIVEN a page of words, a blank page, a text file named .png, and a
        // page whose language has no data file
        OcrImgModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString words = m_env->textPage("words.png", {"Invoice total 42", "Paid in full"});
        const QString blank = m_env->textPage("blank.png", {});
        const QString notImage = m_env->plainFile("notes.png", "just some text\n");
        const QString noLang = m_env->textPage("nolang.png", {"Hello world"});

        // WHEN they are added (the last with a language that is not installed)
        model.addItems({input(words), input(blank), input(notImage)});
        model.setMainlang(QStringLiteral("xyz"));
        model.addItems({input(noLang)});
        QCOMPARE(model.total(), 4);
        QVERIFY(waitAllFinished(model));

        // THEN each ends as the outcome rules say
        OcrImgItem* good = model.item(0);
        QVERIFY2(good->isSuc(), qPrintable(good->errStr()));
        QVERIFY(good->htmlResult().contains("Invoice"));
        QVERIFY(good->htmlResult().contains("Paid"));
        QCOMPARE(good->errStr(), QString());

        OcrImgItem* empty = model.item(1);
        QVERIFY(empty->isSuc());
        QCOMPARE(empty->htmlResult(), QStringLiteral("<div></div>"));
        QCOMPARE(empty->resultCount(), 1);

        OcrImgItem* broken = model.item(2);
        QVERIFY(!broken->isSuc());
        QCOMPARE(broken->errStr(), QStringLiteral("This file could not be read as an image: notes.png."));
        QCOMPARE(broken->htmlResult(), QString());

        OcrImgItem* missing = model.item(3);
        QVERIFY(!missing->isSuc());
        QCOMPARE(missing->errStr(),
                 QStringLiteral("tesseract_img2html failed. TessBaseAPI init failed."));
        QCOMPARE(missing->htmlResult(), QString());

        QCOMPARE(model.totalFinished(), 4);
        QCOMPARE(model.totalErr(), 2);
        QVERIFY(workingImages().isEmpty());

        // WHEN the failed one is re-run with an installed language
        QSignalSpy status(missing, &OcrImgItem::statusUpdated);
        QSignalSpy finished(&model, &OcrImgModel::allFinished);
        missing->setMainlang(QStringLiteral("eng"));
        model.session()->rerun(3);
        QVERIFY(finished.wait(60000));

        // THEN it succeeds, keeps the old error text, and reported twice
        QTRY_COMPARE(status.count(), 2);
        QVERIFY(missing->isSuc());
        QVERIFY(missing->htmlResult().contains("Hello"));
        QCOMPARE(missing->errStr(),
                 QStringLiteral("tesseract_img2html failed. TessBaseAPI init failed."));
        QCOMPARE(model.totalErr(), 1);
    }

    // GIVEN a page file cut short (PNG or JPEG) WHEN it is recognised THEN
    // what it holds is recognised, and the outcome carries a warning
    void cutPageIsRecognisedWithAWarning_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("png") << "png";
        QTest::newRow("jpeg") << "jpg";
    }

    void cutPageIsRecognisedWithAWarning()
    {
        QFETCH(QString, format);
        const QString drawn = QUrl(m_env->textPage(QStringLiteral("whole.png"),
                                                   {"Invoice total 42", "Paid in full", "Thank you", "Goodbye"}))
                                  .toLocalFile();
        const QString whole = m_env->filesDir() + QStringLiteral("/whole.") + format;
        QVERIFY(QImage(drawn).save(whole));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const QString cut = m_env->filesDir() + QStringLiteral("/cut.") + format;
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() * 3 / 4));
        out.close();

        OcrRunRequest request;
        request.itemId = 1;
        request.runId = 1;
        request.src = QUrl::fromLocalFile(cut).toString();
        request.languages = QStringLiteral("eng");
        const OcrRunOutcome outcome = OcrItemRun::recognise(request);
        QVERIFY2(outcome.ok, qPrintable(outcome.errStr));
        QVERIFY2(outcome.html.contains(QStringLiteral("Invoice")), qPrintable(outcome.html));
        QVERIFY2(outcome.warning.startsWith(QStringLiteral("This image file is incomplete")), qPrintable(outcome.warning));

        // The whole file gives no warning.
        request.src = QUrl::fromLocalFile(whole).toString();
        const OcrRunOutcome wholeOutcome = OcrItemRun::recognise(request);
        QVERIFY(wholeOutcome.ok);
        QCOMPARE(wholeOutcome.warning, QString());
    }

    // GIVEN a page upright, lying sideways, turned by the user's choice or
    // laid crooked, WHEN it is recognised, THEN the outcome names the turn
    // and the straightening that were applied, the upright page's size and
    // the working image's, and the text is read.
    void outcomeCarriesThePageGeometry_data()
    {
        QTest::addColumn<int>("drawnTurns");  // clockwise quarter turns the page was drawn with
        QTest::addColumn<double>("skew");
        QTest::addColumn<int>("userTurns");   // -1: detect
        QTest::addColumn<int>("expectedTurns");
        QTest::newRow("upright") << 0 << 0.0 << -1 << 0;
        QTest::newRow("sideways") << 1 << 0.0 << -1 << 3;
        QTest::newRow("the user's turn") << 3 << 0.0 << 1 << 1;
        QTest::newRow("crooked") << 0 << 5.0 << -1 << 0;
    }

    void outcomeCarriesThePageGeometry()
    {
        QFETCH(int, drawnTurns);
        QFETCH(double, skew);
        QFETCH(int, userTurns);
        QFETCH(int, expectedTurns);
        QVERIFY(TestProfile::installOrientationData());
        QImage page(1600, 1200, QImage::Format_Grayscale8);
        page.fill(255);
        {
            QPainter p(&page);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(40);
            p.setFont(font);
            p.translate(800, 600);
            p.rotate(skew);
            p.translate(-800, -600);
            const QStringList lines = {"The quarterly report was sent to every member",
                                       "of the board before the meeting in the autumn,",
                                       "and nobody asked for the figures of the harbour",
                                       "because the budget had already been published.",
                                       "Dinner was served at the long table by the window."};
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(100, 200 + 90 * i, lines.at(i));
        }
        const QImage drawn = page.transformed(QTransform().rotate(90.0 * drawnTurns));
        const QString path = m_env->filesDir() + QStringLiteral("/geometry.png");
        QVERIFY(drawn.save(path));

        OcrRunRequest request;
        request.itemId = 1;
        request.runId = 1;
        request.src = request.orgSrc = QUrl::fromLocalFile(path).toString();
        request.languages = QStringLiteral("eng");
        request.detectTurn = userTurns < 0;
        request.quarterTurns = std::max(0, userTurns);
        const OcrRunOutcome outcome = OcrItemRun::recognise(request);

        QVERIFY2(outcome.ok, qPrintable(outcome.errStr));
        QCOMPARE(outcome.quarterTurns, expectedTurns);
        const PageGeometry& g = outcome.geometry;
        QVERIFY(g.known());
        QCOMPARE(g.quarterTurns, expectedTurns);
        const bool across = expectedTurns % 2 == 1;
        QCOMPARE(g.pageWidth, across ? drawn.height() : drawn.width());
        QCOMPARE(g.pageHeight, across ? drawn.width() : drawn.height());
        // The working image is the upright page scaled.
        QVERIFY(std::abs(double(g.workWidth) / g.workHeight - double(g.pageWidth) / g.pageHeight) < 0.01);
        QVERIFY2(std::abs(g.skewDegrees - skew) < 0.3, qPrintable(QString::number(g.skewDegrees)));
        if ((drawnTurns + expectedTurns) % 4 == 0)
            QVERIFY2(outcome.html.contains(QStringLiteral("harbour")), qPrintable(outcome.html));
    }

    // Library texts stay in the log: the user reads a sentence about the file.
    void failuresNameTheUsersFile()
    {
        OcrRunRequest request;
        request.src = m_env->plainFile(QStringLiteral("holiday.jpg"), "not a photo at all");
        request.languages = QStringLiteral("eng");
        const OcrRunOutcome unreadable = OcrItemRun::recognise(request);
        QVERIFY(!unreadable.ok);
        QCOMPARE(unreadable.errStr, QStringLiteral("This file could not be read as an image: holiday.jpg."));

        // A page no reduced size fits into the memory is refused with a sentence.
        request.src = m_env->textPage(QStringLiteral("refused.png"), {"Too big"});
        request.reduceBy = 0;
        const OcrRunOutcome refused = OcrItemRun::recognise(request);
        QVERIFY(!refused.ok);
        QVERIFY2(refused.errStr.startsWith(QStringLiteral("This image (1200 × ")), qPrintable(refused.errStr));
        QVERIFY2(refused.errStr.endsWith(QStringLiteral("is too large for the memory available and was not "
                                                         "recognised: refused.png.")),
                 qPrintable(refused.errStr));
        for (const QString& text : {unreadable.errStr, refused.errStr}) {
            QVERIFY(!text.contains(QStringLiteral("imread")));
            QVERIFY(!text.contains(QStringLiteral("failed.")));
        }
    }

    void projectRoundTrip()
    {
        // GIVEN two recognised pages, an edited HTML text and edited fields
        OcrImgModel model;
        const QString a = m_env->textPage("a.png", {"Alpha beta", "Gamma"});
        const QString b = m_env->textPage("b.png", {"Delta"});
        model.addItems({input(a), input(b)});
        QVERIFY(waitAllFinished(model));
        OcrImgItem* first = model.item(0);
        model.setEditedHtml(0, QStringLiteral("<p>edited</p>"));
        model.refreshFields(false);
        QVERIFY2(first->fieldCount() >= 2, qPrintable(model.item(0)->htmlResult()));
        ListModeEditFieldsModel fields;
        fields.setItem(first);
        fields.saveField(0, QStringLiteral("changed"));
        const QString path = OcrProjectDb::instance(false)->filePath();

        // WHEN the project is loaded into a fresh list
        OcrImgModel loaded;
        QAbstractItemModelTester tester(&loaded, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(loaded.loadProject(path), QString());

        // THEN everything comes back
        QCOMPARE(loaded.total(), 2);
        QCOMPARE(loaded.totalFinished(), 2);
        OcrImgItem* back = loaded.item(0);
        QCOMPARE(back->src(), a);
        QCOMPARE(back->htmlResult(), QStringLiteral("<p>edited</p>"));
        QVERIFY(back->isSuc());
        QCOMPARE(back->serializeResults(), first->serializeResults());
        QCOMPARE(back->fields(), first->fields());
        QCOMPARE(back->field(0).text, QStringLiteral("changed"));
        QCOMPARE(back->field(0).conf, 100);
        QCOMPARE(loaded.item(1)->htmlResult(), model.item(1)->htmlResult());
    }

    void itemSavedWhileRunningIsRecognisedAgain()
    {
        // GIVEN a project holding an item that was still running
        const QString page = m_env->textPage("again.png", {"Recognise me again"});
        OcrImgItem running;
        running.setSrc(page);
        running.setOrgSrc(page);
        running.setMainlang(QStringLiteral("eng"));
        QVERIFY(ItemStore::saveItem(OcrProjectDb::instance(true), &running));
        const QString path = OcrProjectDb::instance(false)->filePath();

        // WHEN it is loaded
        OcrImgModel model;
        QCOMPARE(model.loadProject(path), QString());
        QCOMPARE(model.total(), 1);

        // THEN its recognition runs again
        QVERIFY(waitAllFinished(model));
        QVERIFY(model.item(0)->isSuc());
        QVERIFY(model.item(0)->htmlResult().contains("Recognise"));
    }
};

QTEST_MAIN(TestRecognitionRun)
#include "tst_recognitionrun.moc"
