#include "DrawnPages.h"
#include "TablePages.h"
#include "TextErrors.h"

#include "ImageNormalize.h"
#include "PageUpright.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Pages turned by quarter turns or laid crooked are made upright and straight
// before they are measured and recognised, and then read as their upright,
// clean original does; upright, straight pages of every kind are left
// exactly as they were. Every page is drawn here.

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";

QStringList pageLines()
{
    return drawnpages::randomLines(14, 7, 2604);
}

QImage textPage(double skew = 0.0)
{
    drawnpages::PageStyle style = drawnpages::printedLetterStyle();
    style.skewDegrees = skew;
    return drawnpages::drawPage(pageLines(), style);
}

// The same text at 100 dpi: 10-point letters 14 pixels high (or at another
// resolution, the letters of 10-point print at it).
QImage lowResolutionPage(int dpi = 100)
{
    drawnpages::PageStyle style;
    style.width = 2480 * dpi / 300;
    style.height = 3508 * dpi / 300;
    style.pixelSize = 42 * dpi / 300;
    style.lineSpacing = 25.0 / 14.0;
    style.margin = 240 * dpi / 300;
    style.dotsPerInch = dpi;
    return drawnpages::drawPage(pageLines(), style);
}

// The same text in 7-point print at 300 dpi (letters 29 pixels high).
QImage smallPrintPage()
{
    drawnpages::PageStyle style = drawnpages::printedLetterStyle();
    style.pixelSize = 29;
    return drawnpages::drawPage(pageLines(), style);
}

// A4 with a few words here and there.
QImage sparsePage()
{
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    p.setFont(font);
    p.drawText(240, 400, QStringLiteral("Invoice number 2024 of March"));
    p.drawText(1400, 1500, QStringLiteral("Total amount due"));
    p.drawText(240, 3100, QStringLiteral("Thank you for your order"));
    return page;
}

QImage oneLinePage()
{
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    p.setFont(font);
    p.drawText(240, 600, QStringLiteral("The quarterly report was sent to every member of the board"));
    return page;
}

// Something like a photograph: soft shading, shapes and grain, no text.
QImage photoPage()
{
    cv::Mat photo(1200, 1600, CV_8UC1);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            photo.at<uchar>(y, x) = uchar(60 + (x * 120) / photo.cols + (y * 50) / photo.rows);
    cv::RNG rng(11);
    for (int i = 0; i < 25; ++i)
        cv::ellipse(photo, cv::Point(rng.uniform(0, 1600), rng.uniform(0, 1200)),
                    cv::Size(rng.uniform(20, 300), rng.uniform(20, 200)), rng.uniform(0, 180), 0, 360,
                    cv::Scalar(rng.uniform(0, 255)), cv::FILLED);
    cv::Mat grain(photo.size(), CV_8SC1);
    rng.fill(grain, cv::RNG::NORMAL, 0, 12);
    cv::add(photo, grain, photo, cv::noArray(), CV_8U);
    cv::GaussianBlur(photo, photo, cv::Size(5, 5), 0);
    QImage page(photo.cols, photo.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < photo.rows; ++y)
        std::memcpy(page.scanLine(y), photo.ptr(y), size_t(photo.cols));
    return page;
}

QImage emptyPage()
{
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(255);
    return page;
}

// A4 of capitals, words parted by commas, in a script font whose capitals
// swash below the line: its lines hold more ink below their middle band
// than above it, as upside-down lowercase text does.
QImage capitalsPage()
{
    drawnpages::PageStyle style = drawnpages::printedLetterStyle();
    style.family = QStringLiteral("Z003");
    QStringList lines = drawnpages::randomLines(20, 7, 512);
    for (QString& line : lines)
        line = line.toUpper().replace(QLatin1Char(' '), QStringLiteral(", "));
    return drawnpages::drawPage(lines, style);
}

// A4 of figures with thousands commas, as a price list or a statement has.
QImage figuresPage()
{
    QStringList lines;
    unsigned k = 12345;
    for (int i = 0; i < 20; ++i) {
        QString line;
        for (int w = 0; w < 6; ++w) {
            k = k * 1103515245u + 12345u;
            line += QStringLiteral("%1,%2.%3  ").arg((k >> 8) % 999 + 1).arg((k >> 4) % 900 + 100).arg((k >> 12) % 90 + 10);
        }
        lines << line;
    }
    return drawnpages::drawPage(lines, drawnpages::printedLetterStyle());
}

QImage tablePage()
{
    return tablepages::draw(tablepages::paragraphTableParagraph()).convertToFormat(QImage::Format_Grayscale8);
}

// The page turned clockwise by quarter turns.
QImage turned(const QImage& page, int quarterTurns)
{
    return page.transformed(QTransform().rotate(90.0 * quarterTurns));
}

std::string textOf(const TesseractResults& results)
{
    std::string text;
    for (const auto& result : results) {
        if (const auto* block = dynamic_cast<const TesseractBlockResult*>(result.get())) {
            for (const TesseractWord& w : block->words)
                text += w.text + " ";
        }
    }
    return text;
}

} // namespace

class TestPageUpright : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray save(const QImage& page, const QString& name)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".png"));
        page.save(path);
        return QFile::encodeName(path);
    }

    static UprightRequest detectAll()
    {
        UprightRequest request;
        request.detectTurn = true;
        request.straighten = true;
        request.tdataPath = kSystemTessdata;
        return request;
    }

    // Makes the working image as the recognition run does and reads it.
    std::string read(const QByteArray& source, WorkingImageReport* report)
    {
        const QByteArray working = QFile::encodeName(m_dir.filePath(QStringLiteral("working.jpg")));
        const UprightRequest request = detectAll();
        if (!make_working_image(source, working, false, false, 1, report, &request))
            return "(no working image)";
        std::string err;
        const TesseractResults results = tesseract_img2html(kSystemTessdata, "eng", working, &err);
        return textOf(results);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // GIVEN a turned or crooked copy of a drawn page, WHEN its working image
    // is made and recognised, THEN it is turned upright by the expected
    // quarter turns, straightened by about its skew, never scaled beyond the
    // working size of the upright page, and it reads as the original does.
    void readsAsUprightOriginal_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<int>("turns");
        QTest::addColumn<double>("skew");
        // The least the long side is scaled by: 0 for pages scaled as the
        // upright original is (their size is the original's). Pages of low
        // lines grow to lines of 20 pixels, and no further.
        QTest::addColumn<double>("grows");

        const QImage upright = textPage();
        QTest::newRow("turned 90 clockwise") << turned(upright, 1) << 3 << 0.0 << 0.0;
        QTest::newRow("turned 180") << turned(upright, 2) << 2 << 0.0 << 0.0;
        QTest::newRow("turned 270 clockwise") << turned(upright, 3) << 1 << 0.0 << 0.0;
        QTest::newRow("skewed 4 degrees") << textPage(4.0) << 0 << 4.0 << 0.0;
        QTest::newRow("skewed -8 degrees") << textPage(-8.0) << 0 << -8.0 << 0.0;
        QTest::newRow("skewed 12 degrees") << textPage(12.0) << 0 << 12.0 << 0.0;
        QTest::newRow("100 dpi") << lowResolutionPage() << 0 << 0.0 << 1.3;
        QTest::newRow("100 dpi turned 180") << turned(lowResolutionPage(), 2) << 2 << 0.0 << 1.3;
        QTest::newRow("150 dpi") << lowResolutionPage(150) << 0 << 0.0 << 1.0;
        QTest::newRow("200 dpi") << lowResolutionPage(200) << 0 << 0.0 << 1.0;
        QTest::newRow("7-point print") << smallPrintPage() << 0 << 0.0 << 1.0;
    }

    void readsAsUprightOriginal()
    {
        QFETCH(QImage, page);
        QFETCH(int, turns);
        QFETCH(double, skew);
        QFETCH(double, grows);

        // GIVEN the upright original's reading
        WorkingImageReport original;
        const std::string truth = pageLines().join(QLatin1Char(' ')).toStdString();
        const double originalCer = texterrors::characterErrorRate(read(save(textPage(), "original"), &original), truth);

        // WHEN the damaged copy is made upright and read
        WorkingImageReport report;
        const std::string text = read(save(page, QString::fromLatin1(QTest::currentDataTag())), &report);
        const double cer = texterrors::characterErrorRate(text, truth);
        qInfo("turn %d (confidence %.2f, %.0f ms), skew %.2f measured %.2f (%.0f ms), working %dx%d, CER %.2f %% "
              "(original %.2f %%)",
              report.upright.quarterTurns, double(report.upright.orientation.confidence),
              report.upright.orientationMs, report.upright.skewDegrees, report.upright.measuredSkew,
              report.upright.skewMs, report.width, report.height, 100 * cer, 100 * originalCer);

        // THEN
        QCOMPARE(report.upright.quarterTurns, turns);
        QCOMPARE(report.geometry.quarterTurns, turns);
        if (skew == 0.0) {
            QCOMPARE(report.upright.skewDegrees, 0.0);
        } else {
            QVERIFY2(std::abs(report.upright.skewDegrees - skew) < 0.3,
                     qPrintable(QString::number(report.upright.skewDegrees)));
        }
        QCOMPARE(report.geometry.skewDegrees, report.upright.skewDegrees);
        // The page is scaled as its upright original is: neither blown up
        // while it lay sideways nor shrunk for its crooked lines. A page of
        // low lines grows, but never beyond 30-pixel lines.
        const double longSide = std::max(report.width, report.height);
        const double originalLongSide = std::max(original.width, original.height);
        if (grows == 0.0) {
            QVERIFY2(std::abs(longSide - originalLongSide) <= 0.06 * originalLongSide,
                     qPrintable(QStringLiteral("%1 against %2").arg(longSide).arg(originalLongSide)));
        } else {
            const double pageLongSide = std::max(page.width(), page.height());
            QVERIFY2(longSide >= grows * pageLongSide && longSide <= std::max(pageLongSide, originalLongSide),
                     qPrintable(QStringLiteral("%1 from %2").arg(longSide).arg(pageLongSide)));
        }
        // It reads as well as the upright 300-dpi original does.
        QVERIFY2(cer <= originalCer + 0.01, qPrintable(QString::number(100 * cer)));
    }

    // GIVEN an upright, straight page of any kind, WHEN its working image is
    // made with detection on, THEN nothing is turned or straightened and the
    // working image is the very one made without detection.
    void leavesUprightPagesAlone_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::newRow("text") << textPage();
        QTest::newRow("table") << tablePage();
        QTest::newRow("sparse") << sparsePage();
        QTest::newRow("one line") << oneLinePage();
        QTest::newRow("photo") << photoPage();
        QTest::newRow("empty") << emptyPage();
        QTest::newRow("100 dpi") << lowResolutionPage();
        QTest::newRow("capitals with commas") << capitalsPage();
        QTest::newRow("figures") << figuresPage();
    }

    void leavesUprightPagesAlone()
    {
        QFETCH(QImage, page);
        const QByteArray source = save(page, QStringLiteral("upright"));
        const QByteArray plain = QFile::encodeName(m_dir.filePath(QStringLiteral("plain.jpg")));
        const QByteArray detected = QFile::encodeName(m_dir.filePath(QStringLiteral("detected.jpg")));

        WorkingImageReport before;
        QVERIFY(make_working_image(source, plain, false, false, 1, &before));
        WorkingImageReport after;
        const UprightRequest request = detectAll();
        QVERIFY(make_working_image(source, detected, false, false, 1, &after, &request));
        qInfo("orientation %d measured %d confidence %.2f (%.0f ms), skew measured %.2f (%.0f ms)",
              after.upright.orientation.quarterTurns, int(after.upright.orientation.measured),
              double(after.upright.orientation.confidence), after.upright.orientationMs,
              after.upright.measuredSkew, after.upright.skewMs);

        QCOMPARE(after.upright.quarterTurns, 0);
        QCOMPARE(after.upright.skewDegrees, 0.0);
        QCOMPARE(after.geometry.pageWidth, page.width());
        QCOMPARE(after.geometry.pageHeight, page.height());
        QCOMPARE(after.geometry.workWidth, before.width);
        QCOMPARE(after.geometry.workHeight, before.height);
        QFile a(QString::fromLocal8Bit(plain));
        QFile b(QString::fromLocal8Bit(detected));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
    }

    // GIVEN pages whose level lines show how they stand, WHEN their working
    // image is made, THEN the orientation detection is not asked, or asked
    // on little of the page: upright lines (also steeply sloping ones) are
    // left upright without it; lines upside down are turned once it agrees
    // on a few of them; a page of one line gives it that line alone.
    void asksTheDetectionLittle_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<int>("turns");
        // The most pixels the detection may be given; 0: it is not asked.
        QTest::addColumn<qint64>("pixels");

        QTest::newRow("upright") << textPage() << 0 << qint64(0);
        QTest::newRow("skewed -8 degrees") << textPage(-8.0) << 0 << qint64(0);
        QTest::newRow("upside down") << turned(textPage(), 2) << 2 << qint64(260 * 1000);
        QTest::newRow("upside down, skewed 4 degrees") << turned(textPage(4.0), 2) << 2 << qint64(260 * 1000);
        QTest::newRow("one line") << oneLinePage() << 0 << qint64(100 * 1000);
    }

    void asksTheDetectionLittle()
    {
        QFETCH(QImage, page);
        QFETCH(int, turns);
        QFETCH(qint64, pixels);
        cv::Mat grey(page.height(), page.width(), CV_8UC1);
        const QImage g = page.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < g.height(); ++y)
            std::memcpy(grey.ptr(y), g.constScanLine(y), size_t(g.width()));

        const UprightOutcome outcome = make_page_upright(grey, detectAll());
        qInfo("turned %d, lines upright %d, upside down %d, detection %d (confidence %.2f) on %lld pixels",
              outcome.quarterTurns, int(outcome.linesReadUpright), int(outcome.linesReadUpsideDown),
              outcome.orientation.quarterTurns, double(outcome.orientation.confidence),
              static_cast<long long>(outcome.orientation.pixels));

        QCOMPARE(outcome.quarterTurns, turns);
        if (pixels == 0) {
            QVERIFY(outcome.linesReadUpright);
            QVERIFY(!outcome.orientation.measured);
            QCOMPARE(outcome.orientation.pixels, int64_t(0));
        } else {
            QVERIFY(outcome.orientation.measured);
            QVERIFY2(outcome.orientation.pixels <= pixels, qPrintable(QString::number(outcome.orientation.pixels)));
        }
    }

    // GIVEN short pages of a few lines turned upside down (words with many
    // descenders among them), WHEN their working image is made, THEN they
    // are turned upright.
    void turnsShortPagesUpsideDown_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("report") << QStringList{
            QStringLiteral("The quarterly report was sent to every member"),
            QStringLiteral("of the board before the meeting in the autumn,"),
            QStringLiteral("and nobody asked for the figures of the harbour"),
            QStringLiteral("because the budget had already been published."),
            QStringLiteral("Dinner was served at the long table by the window.")};
        QTest::newRow("descenders") << QStringList{
            QStringLiteral("Happy puppies jumping gaily graze quietly"),
            QStringLiteral("a grumpy pygmy gypsy yoga group enjoying syrup"),
            QStringLiteral("query your supply of spicy peppers by July")};
        QTest::newRow("random words") << drawnpages::randomLines(6, 7, 77);
    }

    void turnsShortPagesUpsideDown()
    {
        QFETCH(QStringList, lines);
        QImage page(1600, 1200, QImage::Format_Grayscale8);
        page.fill(255);
        {
            QPainter p(&page);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(40);
            p.setFont(font);
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(100, 150 + 90 * i, lines.at(i));
        }
        for (int turns : {0, 2}) {
            const QByteArray source = save(turned(page, turns), QStringLiteral("short"));
            const QByteArray working = QFile::encodeName(m_dir.filePath(QStringLiteral("short.jpg")));
            const UprightRequest request = detectAll();
            WorkingImageReport report;
            QVERIFY(make_working_image(source, working, false, false, 1, &report, &request));
            qInfo("drawn turned %d: read upright %d, detected %d (confidence %.2f), turned %d", turns,
                  int(report.upright.linesReadUpright), report.upright.orientation.quarterTurns,
                  double(report.upright.orientation.confidence), report.upright.quarterTurns);
            QCOMPARE(report.upright.quarterTurns, (4 - turns) % 4);
        }
    }

    // GIVEN a turn set by hand, WHEN the working image is made, THEN that
    // turn is applied without detection and the geometry names it.
    void appliesAGivenTurn()
    {
        const QImage page = textPage();
        const QByteArray source = save(page, QStringLiteral("given"));
        const QByteArray working = QFile::encodeName(m_dir.filePath(QStringLiteral("given.jpg")));
        UprightRequest request;
        request.quarterTurns = 1;
        WorkingImageReport report;
        QVERIFY(make_working_image(source, working, false, false, 1, &report, &request));
        QCOMPARE(report.upright.quarterTurns, 1);
        QVERIFY(!report.upright.orientation.measured);
        QCOMPARE(report.geometry.pageWidth, page.height());
        QCOMPARE(report.geometry.pageHeight, page.width());
        QVERIFY(report.width > report.height);
    }

    // GIVEN an image turned by the library, WHEN turned back, THEN it is the
    // image it was.
    void turnsByQuarters()
    {
        cv::Mat image(3, 5, CV_8UC1);
        for (int i = 0; i < 15; ++i)
            image.data[i] = uchar(i);
        cv::Mat copy = image.clone();
        turn_quarters(copy, 1);
        QCOMPARE(copy.cols, 3);
        QCOMPARE(int(copy.at<uchar>(0, 2)), 0); // the top left corner went to the top right
        turn_quarters(copy, 3);
        QVERIFY(cv::countNonZero(copy != image) == 0);
    }
};

QTEST_MAIN(TestPageUpright)
#include "tst_pageupright.moc"
