#include "DrawnPages.h"

#include "AppFolders.h"
#include "ImageNormalize.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Real recognition with Tesseract and the English language data, on pages
// drawn by the test.

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";

const std::vector<std::string> kPageA = {"Invoice total 42 EUR", "Paris Berlin London", "Monday morning coffee"};
const std::vector<std::string> kPageB = {"The quick brown fox", "jumps over the lazy dog"};
const std::vector<std::string> kPageC = {"Seven green apples", "under the old bridge", "every Sunday"};

std::vector<std::string> wordsOf(const std::vector<std::string>& lines)
{
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        QStringList parts = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
        for (const QString& part : parts)
            words.push_back(part.toStdString());
    }
    return words;
}

QStringList texts(const std::vector<TesseractWord>& words)
{
    QStringList out;
    for (const TesseractWord& w : words)
        out << QString::fromStdString(w.text);
    return out;
}

QStringList texts(const std::vector<std::string>& words)
{
    QStringList out;
    for (const std::string& w : words)
        out << QString::fromStdString(w);
    return out;
}

const TesseractBlockResult* onlyBlock(const TesseractResults& results)
{
    if (results.size() != 1)
        return nullptr;
    return dynamic_cast<const TesseractBlockResult*>(results.front().get());
}

} // namespace

class TestTesseractOcr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_base;
    QByteArray m_tdata;

    QByteArray path(const QString& name) const { return QFile::encodeName(m_base.filePath(name)); }

    // Draws a page, normalises it like the recognition run does and returns
    // the working image's path.
    QByteArray workingImage(const QString& name, const cv::Mat& page)
    {
        const QByteArray src = path(name + ".png");
        if (!cv::imwrite(src.constData(), page))
            qFatal("could not write %s", src.constData());
        const QByteArray dst = path(name + ".jpg");
        std::string err;
        if (!tesseract_transimg(src, dst, false, false, &err))
            qFatal("%s", err.c_str());
        return dst;
    }

    QByteArray writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_base.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(name));
        return path(name);
    }

private slots:
    void initTestCase()
    {
        // GIVEN a home folder of our own whose language data folder holds eng
        QVERIFY(m_base.isValid());
        QVERIFY(QDir(m_base.path()).mkpath("home") && QDir(m_base.path()).mkpath("tmp"));
        qputenv("HOME", QFile::encodeName(m_base.filePath("home")));
        qputenv("TMPDIR", QFile::encodeName(m_base.filePath("tmp")));
        const QDir tdata = tdataDir();
        QVERIFY(QFile::copy(QString(kSystemTessdata) + "eng.traineddata", tdata.filePath("eng.traineddata")));
        m_tdata = QFile::encodeName(tdata.absolutePath());
    }

    void recognisesKnownWordsInReadingOrder()
    {
        // GIVEN a normalised page of known words
        const QByteArray image = workingImage("pageA", drawnpages::hersheyPage(kPageA));
        const cv::Mat working = cv::imread(image.constData());

        // WHEN it is recognised
        std::string err = "untouched";
        const TesseractResults results = tesseract_img2html(m_tdata, "eng", image, &err);

        // THEN one block holds the words in reading order, with sane boxes and confidences
        QCOMPARE(QString::fromStdString(err), QString("untouched"));
        const TesseractBlockResult* block = onlyBlock(results);
        QVERIFY(block);
        QCOMPARE(texts(block->words), texts(wordsOf(kPageA)));
        for (const TesseractWord& w : block->words) {
            QVERIFY(0 <= w.left && w.left < w.right && w.right <= working.cols);
            QVERIFY(0 <= w.top && w.top < w.bottom && w.bottom <= working.rows);
            QVERIFY(0.0f <= w.confidence && w.confidence <= 100.0f);
        }
        // and the HTML has three lines
        const QString html = QString::fromStdString(tesseract_results2html(results));
        QVERIFY2(html.startsWith("<div>") && html.endsWith("</div>"), qPrintable(html));
        QCOMPARE(html.count("<br/>&nbsp;"), 2);
        QVERIFY2(html.contains("Paris&nbsp;Berlin&nbsp;London") || html.contains("London</span>"), qPrintable(html));
        QCOMPARE(int(tesseract_results2lines(results).size()), 3);
    }

    void pageWithoutTextGivesOneEmptyBlock()
    {
        const QByteArray image =
            workingImage("blank", cv::Mat(800, 600, CV_8UC3, cv::Scalar(255, 255, 255)));
        std::string err;
        const TesseractResults results = tesseract_img2html(m_tdata, "eng", image, &err);
        QVERIFY2(err.empty(), err.c_str());
        const TesseractBlockResult* block = onlyBlock(results);
        QVERIFY(block);
        QVERIFY(block->words.empty());
        QCOMPARE(QString::fromStdString(tesseract_results2html(results)), QString("<div></div>"));
    }

    void collectWordsInsideARectangle()
    {
        // GIVEN an engine set up as the recognition calls do, limited to the second line
        const QByteArray image = workingImage("pageB", drawnpages::hersheyPage(kPageB));
        TessBaseApiPtr engine = initTessEngine(m_tdata, "eng");
        PixPtr pix(pixRead(image.constData()));
        QVERIFY(pix);
        engine->SetImage(pix.get());
        const cv::Mat working = cv::imread(image.constData());
        engine->SetRectangle(0, working.rows / 2, working.cols, working.rows / 2);
        // WHEN words are collected into a vector that already holds one
        std::vector<TesseractWord> words(1);
        words[0].text = "first";
        words[0].top = 0;
        words[0].bottom = 10;
        tesseract_collectwords(*engine, words);
        // THEN the new words follow, in reading order, all inside the rectangle
        QStringList expected = texts(wordsOf({kPageB[1]}));
        expected.prepend("first");
        QCOMPARE(texts(words), expected);
        for (size_t i = 1; i < words.size(); ++i)
            QVERIFY(words[i].top >= working.rows / 2);
    }

    // A page handed over in memory by the working-image step reads exactly
    // as the engine reads its file: same words, boxes and confidences.
    void pageInMemoryReadsAsItsFile_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::newRow("grey") << false;
        QTest::newRow("colour") << true;
    }

    void pageInMemoryReadsAsItsFile()
    {
        QFETCH(bool, colour);
        // GIVEN a PNG page of text whose lines the normalisation leaves as they are
        std::vector<std::string> lines;
        for (int i = 0; i < 6; ++i)
            lines.push_back(kPageA[size_t(i) % kPageA.size()]);
        cv::Mat page = drawnpages::hersheyPage(lines);
        cv::resize(page, page, cv::Size(), 0.65, 0.65, cv::INTER_AREA); // lines of about 21 pixels
        // on a sheet long enough to be kept at its size
        cv::copyMakeBorder(page, page, 100, 600, 100, 600, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        if (colour)
            page.setTo(cv::Scalar(235, 245, 250), page > 200);
        else
            cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
        const QByteArray src = path(colour ? "inmemory-colour.png" : "inmemory-grey.png");
        QVERIFY(cv::imwrite(src.constData(), page));
        WorkingImageReport report;
        PixPtr asRead;
        QVERIFY(make_working_image(src, path("inmemory.jpg"), false, false, 1, &report, nullptr, &asRead));
        QVERIFY2(report.handedOver && asRead, qPrintable(QStringLiteral("%1x%2 -> %3x%4").arg(page.cols).arg(page.rows).arg(report.width).arg(report.height)));

        // WHEN the page is recognised from memory and from its file
        std::string err;
        const TesseractResults fromMemory = tesseract_pix2html(m_tdata, "eng", asRead.get(), &err);
        QVERIFY2(err.empty(), err.c_str());
        const TesseractResults fromFile = tesseract_img2html(m_tdata, "eng", src, &err);
        QVERIFY2(err.empty(), err.c_str());

        // THEN both read the same
        const TesseractBlockResult* a = onlyBlock(fromMemory);
        const TesseractBlockResult* b = onlyBlock(fromFile);
        QVERIFY(a && b);
        QCOMPARE(texts(a->words), texts(wordsOf(lines)));
        QCOMPARE(a->words.size(), b->words.size());
        for (size_t i = 0; i < a->words.size(); ++i) {
            QCOMPARE(a->words[i].text, b->words[i].text);
            QCOMPARE(QRect(a->words[i].left, a->words[i].top, a->words[i].right, a->words[i].bottom),
                     QRect(b->words[i].left, b->words[i].top, b->words[i].right, b->words[i].bottom));
            QCOMPARE(a->words[i].confidence, b->words[i].confidence);
        }
        // and no page is a failure of its own
        QVERIFY(tesseract_pix2html(m_tdata, "eng", nullptr, &err).empty());
        QVERIFY2(QString::fromStdString(err).startsWith("tesseract_pix2html failed."), err.c_str());
    }

    void missingExtraLanguageIsSkippedByTesseract()
    {
        // Tesseract's Init succeeds when at least one of the languages loads,
        // so only a list without any usable language fails.
        const QByteArray image = workingImage("pageB", drawnpages::hersheyPage(kPageB));
        std::string err;
        const TesseractResults results = tesseract_img2html(m_tdata, "eng+xyz", image, &err);
        QVERIFY2(err.empty(), err.c_str());
        QVERIFY(onlyBlock(results));
        QCOMPARE(texts(onlyBlock(results)->words), texts(wordsOf(kPageB)));
    }

    void badInputsEndToEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("1 x 1 image") << "tiny";
        QTest::newRow("16-bit PNG") << "deep";
        QTest::newRow("RGBA PNG") << "rgba";
        QTest::newRow("truncated JPEG") << "truncated";
        QTest::newRow("huge mostly white") << "huge";
    }

    void badInputsEndToEnd()
    {
        QFETCH(QString, kind);
        // GIVEN an unusual source file
        QByteArray src = path(kind + ".src.png");
        cv::Mat page;
        if (kind == "tiny") {
            page = cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 0));
        } else if (kind == "deep") {
            drawnpages::hersheyPage(kPageB).convertTo(page, CV_16UC3, 257.0);
        } else if (kind == "rgba") {
            cv::cvtColor(drawnpages::hersheyPage(kPageB), page, cv::COLOR_BGR2BGRA);
        } else if (kind == "huge") {
            page = cv::Mat(9000, 7000, CV_8UC3, cv::Scalar(255, 255, 255));
            cv::putText(page, "lonely words", cv::Point(3000, 4000), cv::FONT_HERSHEY_SIMPLEX, 3.0,
                        cv::Scalar(0, 0, 0), 6, cv::LINE_AA);
        }
        if (kind == "truncated") {
            std::vector<uchar> jpeg;
            cv::imencode(".jpg", drawnpages::hersheyPage(kPageB), jpeg);
            src = writeBytes("truncated.src.jpg",
                             QByteArray(reinterpret_cast<const char*>(jpeg.data()), int(jpeg.size() / 2)));
        } else {
            QVERIFY(cv::imwrite(src.constData(), page));
        }
        // WHEN it goes through normalisation and recognition
        const QByteArray work = path(kind + ".jpg");
        std::string err;
        QVERIFY2(tesseract_transimg(src, work, false, false, &err), err.c_str());
        const TesseractResults results = tesseract_img2html(m_tdata, "eng", work, &err);
        // THEN it gives one block and no error
        QVERIFY2(err.empty(), err.c_str());
        QVERIFY(onlyBlock(results));
        if (kind == "deep" || kind == "rgba")
            QCOMPARE(texts(onlyBlock(results)->words), texts(wordsOf(kPageB)));
        if (kind == "huge")
            QCOMPARE(texts(onlyBlock(results)->words), QStringList({"lonely", "words"}));
    }

    void keptEngineReadsAsAFreshOne()
    {
        // GIVEN a page as a fresh engine reads it (a new thread starts one)
        const QByteArray first = workingImage("kA", drawnpages::hersheyPage(kPageA));
        const QByteArray second = workingImage("kC", drawnpages::hersheyPage(kPageC));
        const QByteArray page = workingImage("kB", drawnpages::hersheyPage(kPageB));
        std::vector<TesseractWord> fresh;
        std::thread([&] {
            const TesseractResults results = tesseract_img2html(m_tdata, "eng", page);
            if (const TesseractBlockResult* block = onlyBlock(results))
                fresh = block->words;
        }).join();
        QVERIFY(!fresh.empty());

        // WHEN this thread's engine reads two other pages first, then that page
        QVERIFY(onlyBlock(tesseract_img2html(m_tdata, "eng", first)));
        QVERIFY(onlyBlock(tesseract_img2html(m_tdata, "eng", second)));
        const TesseractResults results = tesseract_img2html(m_tdata, "eng", page);

        // THEN it gives the same words, boxes and confidences
        const TesseractBlockResult* block = onlyBlock(results);
        QVERIFY(block);
        QCOMPARE(block->words.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            const TesseractWord& a = block->words[i];
            const TesseractWord& b = fresh[i];
            QCOMPARE(QString::fromStdString(a.text), QString::fromStdString(b.text));
            QCOMPARE(QRect(QPoint(a.left, a.top), QPoint(a.right, a.bottom)),
                     QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)));
            QCOMPARE(a.confidence, b.confidence);
        }
    }

    void threadsGiveTheSameResultsAsOne()
    {
        // GIVEN three pages and what one thread recognises on them, one after another
        const std::vector<QByteArray> images = {workingImage("tA", drawnpages::hersheyPage(kPageA)),
                                                workingImage("tB", drawnpages::hersheyPage(kPageB)),
                                                workingImage("tC", drawnpages::hersheyPage(kPageC))};
        std::vector<std::string> alone;
        for (const QByteArray& image : images)
            alone.push_back(tesseract_results2html(tesseract_img2html(m_tdata, "eng", image)));

        // WHEN three threads recognise them at the same time
        std::vector<std::string> together(images.size());
        std::vector<std::string> errors(images.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < images.size(); ++i) {
            threads.emplace_back([&, i] {
                together[i] = tesseract_results2html(tesseract_img2html(m_tdata, "eng", images[i], &errors[i]));
            });
        }
        for (std::thread& t : threads)
            t.join();

        // THEN every page comes out as it did alone
        for (size_t i = 0; i < images.size(); ++i) {
            QVERIFY2(errors[i].empty(), errors[i].c_str());
            QCOMPARE(QString::fromStdString(together[i]), QString::fromStdString(alone[i]));
            QVERIFY(!alone[i].empty() && alone[i] != "<div></div>");
        }
    }
};

QTEST_APPLESS_MAIN(TestTesseractOcr)
#include "tst_tesseractocr.moc"
