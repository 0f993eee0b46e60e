#include "DrawnPages.h"
#include "ImageNormalize.h"
#include "ReadingOrder.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

Q_DECLARE_METATYPE(std::vector<TesseractWord>)

// Recognition of pages as scanners and exports deliver them: skewed, noisy,
// specked, framed by a dark border, transparent. Pages are drawn by the test.

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";

TesseractWord word(const char* text, int left, int top, int right, int bottom)
{
    TesseractWord w;
    w.text = text;
    w.left = left;
    w.top = top;
    w.right = right;
    w.bottom = bottom;
    w.confidence = 95.0f;
    return w;
}

// The text of the segments, one visual line per entry.
QStringList visualLines(const std::vector<TesseractLine>& segments)
{
    QStringList out;
    int current = -1;
    for (const TesseractLine& segment : segments) {
        const QString text = QString::fromStdString(lineText(segment));
        if (segment.lineNo != current || out.isEmpty())
            out << text;
        else
            out.last() += QLatin1Char(' ') + text;
        current = segment.lineNo;
    }
    return out;
}

int measuredLineHeight(const QImage& page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat view(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                       size_t(grey.bytesPerLine()));
    cv::Mat colour;
    cv::cvtColor(view, colour, cv::COLOR_GRAY2BGR);
    cv::Mat mask;
    remove_ruling_lines(colour, mask);
    return median_textline_height(mask);
}

} // namespace

class TestRecognitionQuality : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray path(const QString& name) const { return QFile::encodeName(m_dir.filePath(name)); }

    // Normalises and recognises a page file the way the recognition run does.
    TesseractResults recognise(const QByteArray& source)
    {
        const QByteArray working = path("working.jpg");
        std::string err;
        if (!tesseract_transimg(source, working, false, false, &err))
            qWarning("%s", err.c_str());
        return tesseract_img2html(kSystemTessdata, "eng", working, &err);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void skewedPageReadsLineByLine_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("level") << 0.0;
        QTest::newRow("2 degrees clockwise") << 2.0;
        QTest::newRow("2 degrees anticlockwise") << -2.0;
    }

    void skewedPageReadsLineByLine()
    {
        QFETCH(double, degrees);
        // GIVEN a page of long lines laid on the scanner at an angle
        const QStringList lines = drawnpages::randomLines(6, 8, 7);
        drawnpages::PageStyle style;
        style.width = 1700;
        style.height = 800;
        style.skewDegrees = degrees;
        const QByteArray source = path("skewed.png");
        QVERIFY(drawnpages::drawPage(lines, style).save(QFile::decodeName(source)));
        // WHEN it is recognised
        const TesseractResults results = recognise(source);
        // THEN every line reads in order, each on a line of its own
        QCOMPARE(visualLines(tesseract_results2lines(results, 5)), lines);
    }

    void levelPageKeepsThePageWideOrder()
    {
        // GIVEN a level page with lines of different lengths and a wide gap
        QStringList lines = drawnpages::randomLines(5, 6, 11);
        lines[2] = lines[2] + QStringLiteral("                    total 42");
        drawnpages::PageStyle style;
        style.height = 700;
        const QByteArray source = path("level.png");
        QVERIFY(drawnpages::drawPage(lines, style).save(QFile::decodeName(source)));
        // WHEN its words are collected
        const TesseractResults results = recognise(source);
        const auto* block = dynamic_cast<const TesseractBlockResult*>(results.at(0).get());
        QVERIFY(block && block->words.size() >= 30);
        // THEN they stand exactly as the page-wide reading-order sort puts them
        std::vector<TesseractWord> sorted = block->words;
        sortReadingOrder(sorted);
        for (size_t i = 0; i < sorted.size(); ++i)
            QCOMPARE(QString::fromStdString(block->words[i].text), QString::fromStdString(sorted[i].text));
    }

    void longSkewedLineSortsLeftToRight()
    {
        // GIVEN one text line rising 2 pixels per word across the page, its
        // words handed over out of order, and its baseline
        std::vector<TesseractWord> words;
        for (int i = 0; i < 12; ++i)
            words.push_back(word("w", 100 + 150 * i, 500 - 8 * i, 230 + 150 * i, 530 - 8 * i));
        std::vector<TesseractWord> shuffled = {words[5], words[0], words[11], words[3], words[8], words[1],
                                               words[10], words[2], words[7], words[4], words[9], words[6]};
        for (size_t i = 0; i < shuffled.size(); ++i)
            shuffled[i].text = std::to_string(shuffled[i].left);
        TextLineSpan line;
        line.begin = 0;
        line.end = shuffled.size();
        line.baselineX1 = 100;
        line.baselineY1 = 530;
        line.baselineX2 = 1880;
        line.baselineY2 = 530 - 8 * 11 - 8 * 130 / 150;
        // WHEN sorted within the line
        sortReadingOrderWithinLines(shuffled, {line});
        // THEN the words run left to right
        for (size_t i = 1; i < shuffled.size(); ++i)
            QVERIFY(shuffled[i - 1].left < shuffled[i].left);
    }

    void lineSegmentation_data()
    {
        QTest::addColumn<std::vector<TesseractWord>>("words");
        QTest::addColumn<QStringList>("expected");
        // A line falling to the right: the next line starts back at the left
        // margin as high as the previous one ended.
        QTest::newRow("wrap back to the margin") << std::vector<TesseractWord>{
            word("a1", 100, 100, 200, 130), word("a2", 220, 108, 320, 138), word("a3", 340, 116, 440, 146),
            word("a4", 460, 124, 560, 154), word("b1", 100, 150, 200, 180), word("b2", 220, 158, 320, 188)}
                                                 << QStringList{"a1 a2 a3 a4", "b1 b2"};
        QTest::newRow("level lines stay as they were") << std::vector<TesseractWord>{
            word("a1", 100, 100, 200, 130), word("a2", 220, 100, 320, 130), word("b1", 100, 150, 200, 180),
            word("b2", 220, 150, 320, 180)} << QStringList{"a1 a2", "b1 b2"};
        QTest::newRow("a small step back is the same line") << std::vector<TesseractWord>{
            word("a1", 100, 100, 200, 130), word("a2", 180, 100, 320, 130)} << QStringList{"a1 a2"};
    }

    void lineSegmentation()
    {
        QFETCH(std::vector<TesseractWord>, words);
        QFETCH(QStringList, expected);
        std::vector<TesseractLine> segments;
        TesseractBlockResult(words).appendLines(segments, 5);
        QCOMPARE(visualLines(segments), expected);
    }

    void lineHeightHoldsOnDamagedPages_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::addColumn<int>("specks");
        QTest::addColumn<int>("border");
        QTest::addColumn<double>("degrees");
        QTest::newRow("noise 6") << 6.0 << 0 << 0 << 0.0;
        QTest::newRow("noise 13") << 13.0 << 0 << 0 << 0.0;
        QTest::newRow("noise 9 and specks") << 9.0 << 3000 << 0 << 0.0;
        QTest::newRow("noise 13 and many specks") << 13.0 << 7500 << 0 << 0.0;
        QTest::newRow("dark border") << 0.0 << 0 << 90 << 0.0;
        QTest::newRow("border, noise and specks") << 9.0 << 3000 << 90 << 0.0;
        QTest::newRow("skew 0.5") << 0.0 << 0 << 0 << 0.5;
        QTest::newRow("skew 1.3") << 0.0 << 0 << 0 << 1.3;
        QTest::newRow("skew 2.5") << 0.0 << 0 << 0 << 2.5;
        QTest::newRow("skew -2.5") << 0.0 << 0 << 0 << -2.5;
        QTest::newRow("skew -2 with noise and specks") << 9.0 << 3000 << 0 << -2.0;
    }

    void lineHeightHoldsOnDamagedPages()
    {
        QFETCH(double, sigma);
        QFETCH(int, specks);
        QFETCH(int, border);
        QFETCH(double, degrees);
        // GIVEN half a 300-dpi page of 10-point text and a damaged copy of it
        drawnpages::PageStyle style;
        style.width = 2480;
        style.height = 1750;
        style.pixelSize = 42;
        style.margin = 240;
        const QStringList lines = drawnpages::randomLines(17, 9, 3);
        const int clean = measuredLineHeight(drawnpages::drawPage(lines, style));
        style.skewDegrees = degrees;
        QImage damaged = drawnpages::drawPage(lines, style);
        drawnpages::addSpecks(damaged, specks, 5);
        drawnpages::addDarkBorder(damaged, border);
        drawnpages::addNoise(damaged, sigma, 9);
        // WHEN the line height is measured on both
        const int measured = measuredLineHeight(damaged);
        // THEN the damaged copy measures within 10 % of the clean one
        QVERIFY2(clean > 40 && clean < 70, qPrintable(QString::number(clean)));
        QVERIFY2(std::abs(measured - clean) * 10 <= clean,
                 qPrintable(QStringLiteral("clean %1, damaged %2").arg(clean).arg(measured)));
    }

    void transparentImageReadsAsOnWhite()
    {
        // GIVEN black text on a fully transparent black background
        const QStringList lines = {QStringLiteral("Seven green apples"), QStringLiteral("under the old bridge")};
        drawnpages::PageStyle style;
        style.width = 900;
        style.height = 300;
        const QByteArray source = path("transparent.png");
        QVERIFY(drawnpages::transparentCopy(drawnpages::drawPage(lines, style)).save(QFile::decodeName(source)));
        // WHEN it is normalised and recognised
        const TesseractResults results = recognise(source);
        // THEN the working image is white paper with the text on it
        const cv::Mat working = cv::imread(path("working.jpg").constData(), cv::IMREAD_GRAYSCALE);
        QVERIFY(working.at<uchar>(2, 2) > 240);
        QCOMPARE(visualLines(tesseract_results2lines(results, 5)), lines);
    }
};

QTEST_MAIN(TestRecognitionQuality)
#include "tst_recognitionquality.moc"
