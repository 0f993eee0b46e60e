// Photographed pages and the working image's scale: a blurred photo of a
// page bent across its lines, whose curved lines measure taller than they
// are, reads through its working image at least as well as the engine reads
// the photo itself (measured on such photos: shrinking blurred letters to
// the scaled lines reads better than keeping their size, or than scaling by
// the height of the lines' columns).

#include "CurvedPage.h"
#include "DrawnPages.h"
#include "TextErrors.h"

#include "ImageNormalize.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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
    void blurredCurvedPhotoReadsAsWellAsTheEngineAlone()
    {
        // GIVEN a blurred photo of a page of 44-pixel print bent across its
        // lines, whose curved lines measure far taller than they are
        QStringList lines;
        const QByteArray photo = path("reads.jpg");
        const cv::Mat bent = curvedpage::photograph(printedPage("DejaVu Serif", 44, 10, &lines), {2000, 1500}, 0.6, -0.5);
        QVERIFY(cv::imwrite(photo.constData(), photographed(bent, 2.0, 10)));
        const std::string truth = lines.join(QLatin1Char(' ')).toStdString();
        // WHEN it is read through its working image, and by the engine alone
        const QByteArray work = path("reads-work.jpg");
        QVERIFY(make_working_image(photo, work, false, false, 1, nullptr));
        const double ours = texterrors::characterErrorRate(readWords(work), truth);
        const double engine = texterrors::characterErrorRate(readWords(photo), truth);
        // THEN the working image reads at least as well
        qInfo("CER %.4f, engine alone %.4f", ours, engine);
        QVERIFY2(ours <= engine + 0.005, qPrintable(QStringLiteral("%1 against %2").arg(ours).arg(engine)));
    }
};

QTEST_MAIN(TestPhotoScaling)
#include "tst_photoscaling.moc"
