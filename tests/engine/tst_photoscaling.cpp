// Photographed pages and the working image's scale: a blurred photo of a
// page bent across its lines, whose curved lines measure two or three times
// taller than they are, is scaled by the height of its lines along their
// course instead, and reads through its working image at least as well as
// the engine reads the photo itself; the words of its curved lines keep the
// engine's order. Straight pages keep their measured line height.

#include "CurvedPage.h"
#include "DrawnPages.h"
#include "TextErrors.h"

#include "CurvedLineHeight.h"
#include "ImageNormalize.h"
#include "ReadingOrder.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

Q_DECLARE_METATYPE(cv::Mat)

namespace {

const char kTessdata[] = "/usr/share/tesseract-ocr/5/tessdata";

cv::Mat toMat(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// A page of 300-dpi print: lines of known words in the given font and size.
cv::Mat printedPage(const QString& family, int pixels, unsigned seed, QStringList* lines = nullptr)
{
    drawnpages::PageStyle style;
    style.width = 1700;
    style.height = 1300;
    style.margin = 120;
    style.family = family;
    style.pixelSize = pixels;
    const QStringList drawn = drawnpages::randomLines(8, 5, seed);
    if (lines)
        *lines = drawn;
    return toMat(drawnpages::drawPage(drawn, style));
}

cv::Mat jpegRoundTrip(const cv::Mat& page, int quality)
{
    std::vector<uchar> bytes;
    cv::imencode(".jpg", page, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
    return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// The page as a phone's lens and sensor give it: blurred, a little noisy.
cv::Mat photographed(const cv::Mat& page, double blur, unsigned seed)
{
    cv::Mat photo;
    cv::GaussianBlur(page, photo, cv::Size(), blur);
    cv::Mat noise(photo.size(), photo.type());
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    photo += noise;
    return jpegRoundTrip(photo, 85);
}

// The line height the normalisation measures on a page.
int measuredLineHeight(const cv::Mat& page)
{
    cv::Mat mask;
    remove_ruling_lines(page, mask);
    return median_textline_height(mask);
}

TesseractWord word(const std::string& text, int left, int top, int right, int bottom)
{
    TesseractWord w;
    w.text = text;
    w.left = left;
    w.top = top;
    w.right = right;
    w.bottom = bottom;
    return w;
}

std::string readWords(const QByteArray& path)
{
    std::string err;
    const TesseractResults results = tesseract_img2html(kTessdata, "eng", path.constData(), &err);
    std::string text;
    for (const auto& r : results)
        if (const auto* block = dynamic_cast<const TesseractBlockResult*>(r.get()))
            for (const TesseractWord& w : block->words)
                text += w.text + " ";
    return text;
}

} // namespace

class TestPhotoScaling : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray path(const char* name) const { return QFile::encodeName(m_dir.filePath(QString::fromLatin1(name))); }

private slots:
    void blurredCurvedPhotoReadsAsWellAsTheEngineAlone_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("beta");
        QTest::addColumn<double>("blur");
        QTest::newRow("bent") << false << "DejaVu Serif" << 44 << 0.6 << -0.5 << 2.0;
        QTest::newRow("A4 page strongly bent, steep at the spine") << true << "DejaVu Sans" << 46 << 1.4 << -1.1 << 1.6;
    }

    void blurredCurvedPhotoReadsAsWellAsTheEngineAlone()
    {
        QFETCH(bool, a4);
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(double, alpha);
        QFETCH(double, beta);
        QFETCH(double, blur);
        // GIVEN a blurred photo of a page of print bent across its lines,
        // whose curved lines measure two or three times taller than they are
        QStringList lines;
        const QByteArray photo = path("reads.jpg");
        if (a4) {
            drawnpages::PageStyle style;
            style.width = 2480;
            style.height = 3508;
            style.margin = 240;
            style.family = family;
            style.pixelSize = pixels;
            lines = drawnpages::randomLines(24, 6, 7062);
            cv::Mat bent =
                curvedpage::photograph(toMat(drawnpages::drawPage(lines, style)), {2920, 3700}, alpha, beta);
            cv::GaussianBlur(bent, bent, cv::Size(), blur);
            cv::Mat noise(bent.size(), bent.type());
            cv::RNG rng(902);
            rng.fill(noise, cv::RNG::NORMAL, 0, 5);
            bent += noise;
            QVERIFY(cv::imwrite(photo.constData(), bent, {cv::IMWRITE_JPEG_QUALITY, 85}));
        } else {
            const cv::Mat bent =
                curvedpage::photograph(printedPage(family, pixels, 10, &lines), {2000, 1500}, alpha, beta);
            QVERIFY(cv::imwrite(photo.constData(), photographed(bent, blur, 10)));
        }
        const std::string truth = lines.join(QLatin1Char(' ')).toStdString();
        // WHEN it is read through its working image, and by the tesseract
        // program on the photo
        const QByteArray work = path("reads-work.jpg");
        QVERIFY(make_working_image(photo, work, false, false, 1, nullptr));
        const double ours = texterrors::characterErrorRate(readWords(work), truth);
        QProcess program;
        program.start(QStringLiteral("tesseract"), {QFile::decodeName(photo), QStringLiteral("stdout"),
                                                    QStringLiteral("--psm"), QStringLiteral("6"),
                                                    QStringLiteral("-l"), QStringLiteral("eng")});
        QVERIFY(program.waitForFinished(-1) && program.exitCode() == 0);
        const std::string read = QString::fromUtf8(program.readAllStandardOutput()).simplified().toStdString();
        const double engine = texterrors::characterErrorRate(read, truth);
        // THEN the working image reads at least as well, within the point by
        // which the engine's reading of a curved page moves when the same
        // photo is merely encoded again
        qInfo("CER %.4f, the program on the photo %.4f", ours, engine);
        QVERIFY2(ours <= engine + 0.01, qPrintable(QStringLiteral("%1 against %2").arg(ours).arg(engine)));
    }

    void curvedLineKeepsTheEnginesOrder()
    {
        // GIVEN the words of one text line bent like a line of a curved
        // page (its middle 120 pixels below its ends, words 40 pixels high),
        // left to right as the engine gives them, and the line's straight
        // baseline from its first word to its last
        std::vector<TesseractWord> words;
        for (int i = 0; i < 10; ++i) {
            const double x = (i - 4.5) / 4.5;
            const int drop = int(120 * (1 - x * x));
            words.push_back(word(std::to_string(i), 100 + 160 * i, 400 + drop, 240 + 160 * i, 440 + drop));
        }
        TextLineSpan line;
        line.begin = 0;
        line.end = words.size();
        line.baselineX1 = 100;
        line.baselineY1 = words.front().bottom;
        line.baselineX2 = 1680;
        line.baselineY2 = words.back().bottom;
        // WHEN sorted within the line
        sortReadingOrderWithinLines(words, {line});
        // THEN the words keep the engine's order
        for (size_t i = 0; i < words.size(); ++i)
            QCOMPARE(words[i].text, std::to_string(i));
    }

    void straightLinesKeepTheirMeasure_data()
    {
        QTest::addColumn<cv::Mat>("page");
        drawnpages::PageStyle sans;
        sans.width = 2480;
        sans.height = 1800;
        sans.margin = 200;
        sans.pixelSize = 42;
        drawnpages::PageStyle serif = sans;
        serif.family = QStringLiteral("DejaVu Serif");
        serif.pixelSize = 50;
        drawnpages::PageStyle skewed = sans;
        skewed.skewDegrees = 2.5;
        drawnpages::PageStyle mono = sans;
        mono.family = QStringLiteral("DejaVu Sans Mono");
        mono.pixelSize = 38;
        const QStringList lines = drawnpages::randomLines(14, 7, 21);
        QImage noisy = drawnpages::drawPage(lines, sans);
        drawnpages::addSpecks(noisy, 600, 5, 3);
        drawnpages::addNoise(noisy, 9.0, 6);
        cv::Mat blurred = toMat(drawnpages::drawPage(lines, serif));
        cv::GaussianBlur(blurred, blurred, cv::Size(), 2.5);
        QTest::newRow("sans print") << toMat(drawnpages::drawPage(lines, sans));
        QTest::newRow("serif print") << toMat(drawnpages::drawPage(lines, serif));
        QTest::newRow("mono print") << toMat(drawnpages::drawPage(lines, mono));
        QTest::newRow("skewed 2.5 degrees") << toMat(drawnpages::drawPage(lines, skewed));
        QTest::newRow("noise and specks") << toMat(noisy);
        QTest::newRow("flat blurred photo") << jpegRoundTrip(blurred, 85);
        QTest::newRow("Hershey lines") << drawnpages::hersheyPage({"The quick brown fox jumps over", "the lazy dog"});
        QTest::newRow("bars") << drawnpages::barPage(2400, 1800, 61);
    }

    void straightLinesKeepTheirMeasure()
    {
        QFETCH(cv::Mat, page);
        // GIVEN a page of straight lines and its measured line height
        const int measured = measuredLineHeight(page);
        QVERIFY(measured > 0);
        // WHEN the height to scale it by is decided
        const CurvedLineHeight decided = curved_line_height(page, measured);
        // THEN its lines are not taken as curved, and the measure stands
        qInfo("measured %d, column height %d", measured, decided.columnHeight);
        QVERIFY(!decided.curved);
        QCOMPARE(decided.heightToScaleBy, measured);
    }

    void curvedPhotoIsScaledByItsLinesAlongTheirCourse()
    {
        // GIVEN a blurred photo of a page of 46-pixel print strongly bent
        // across its lines
        const cv::Mat bent = curvedpage::photograph(printedPage("DejaVu Sans", 46, 12), {2000, 1500}, 1.4, -1.1);
        const cv::Mat photo = photographed(bent, 1.6, 12);
        const int measured = measuredLineHeight(photo);
        // WHEN the height to scale it by is decided
        const CurvedLineHeight decided = curved_line_height(photo, measured);
        // THEN its lines are curved, and it is scaled by their height along
        // their course, which is that of the flat page's letters (not above
        // 46 pixels, far below the measure), never below 20
        qInfo("measured %d, column height %d", measured, decided.columnHeight);
        QVERIFY(decided.curved);
        QVERIFY(decided.heightToScaleBy >= 20);
        QVERIFY(decided.heightToScaleBy <= 46);
        QVERIFY(2 * decided.heightToScaleBy < measured);
    }
};

QTEST_MAIN(TestPhotoScaling)
#include "tst_photoscaling.moc"
