#include "DrawnPages.h"

#include "ImageNormalize.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdint>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

Q_DECLARE_METATYPE(cv::Mat)

// The working image that image normalisation writes is the same, byte for
// byte, as the one of the straightforward way: read the page as colour,
// keep one channel of a page without colour, measure its lines on the whole
// image, rescale it (lines above 30 pixels down to 30, lines below 20 up to
// 20), make it grey or black and white. Grey pages are read grey and very
// large pages are read twice to save memory; neither may change the result.

namespace {

// The straightforward way, step by step, with the library's own measuring
// functions.
cv::Mat straightforwardWorkingImage(const char* path, bool toGray, bool binarize)
{
    cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat mask;
    remove_ruling_lines(image, mask);
    const int lineHeight = median_textline_height(mask);
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    if (cv::countNonZero(channels[0] != channels[1]) == 0 && cv::countNonZero(channels[1] != channels[2]) == 0)
        image = channels[0];
    if (lineHeight != 0) {
        const int width0 = image.cols;
        const int height0 = image.rows;
        const float longSide = float(std::max(width0, height0));
        int target = int(longSide);
        if (lineHeight > 30)
            target = int(longSide * (30.0f / float(lineHeight)));
        else if (lineHeight < 20)
            target = int(longSide * (20.0f / float(lineHeight)));
        target = std::clamp(target, 1024, 6144);
        const cv::Size size = width0 > height0 ? cv::Size(target, int(int64_t(height0) * target / width0))
                                               : cv::Size(int(int64_t(width0) * target / height0), target);
        const bool grows = std::max(width0, height0) < target;
        cv::resize(image, image, size, 0, 0, grows ? cv::INTER_LANCZOS4 : cv::INTER_AREA);
    }
    if (image.channels() == 3 && (toGray || binarize))
        cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
    if (binarize)
        cv::threshold(image, image, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    return image;
}

// A page of text with specks of dust (which the line measure leaves out).
cv::Mat dustyTextPage()
{
    cv::Mat page = drawnpages::hersheyPage({"The quick brown fox jumps over", "the lazy dog, 42 times a day,",
                                         "and nobody counts the specks", "of dust on the glass plate."});
    cv::RNG rng(7);
    for (int i = 0; i < 400; ++i)
        cv::circle(page, cv::Point(rng.uniform(0, page.cols), rng.uniform(0, page.rows)), 1, cv::Scalar(0, 0, 0),
                   cv::FILLED);
    return page;
}

cv::Mat grey(const cv::Mat& colour)
{
    cv::Mat g;
    cv::cvtColor(colour, g, cv::COLOR_BGR2GRAY);
    return g;
}

cv::Mat tinted(const cv::Mat& page)
{
    cv::Mat t = page.clone();
    t.setTo(cv::Scalar(250, 235, 215), grey(page) > 128);
    return t;
}

} // namespace

class TestWorkingImage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray path(const QString& name) const { return QFile::encodeName(m_dir.filePath(name)); }

    static QByteArray contents(const QByteArray& path)
    {
        QFile f(QFile::decodeName(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void sameAsStraightforward_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<cv::Mat>("page");
        QTest::addColumn<bool>("toGray");
        QTest::addColumn<bool>("binarize");

        const cv::Mat bigLines = drawnpages::barPage(2400, 1800, 61); // shrinks
        const cv::Mat smallLines = drawnpages::barPage(900, 1200, 11); // grows
        const cv::Mat dusty = dustyTextPage();
        const cv::Mat blank(1000, 800, CV_8UC3, cv::Scalar(255, 255, 255)); // no lines: kept
        // Over the size from which the page is read twice.
        const cv::Mat huge = drawnpages::barPage(4300, 4100, 90);
        struct Case { const char* name; const char* file; cv::Mat page; };
        const Case cases[] = {
            {"grey png, lines shrink", "a.png", grey(bigLines)},
            {"grey png, lines grow", "b.png", grey(smallLines)},
            {"grey png, dusty text", "c.png", grey(dusty)},
            {"grey png, blank", "d.png", grey(blank)},
            {"colour png, dusty text", "e.png", tinted(dusty)},
            {"colour jpeg, lines shrink", "f.jpg", tinted(bigLines)},
            {"grey jpeg, lines grow", "g.jpg", grey(smallLines)},
        };
        for (const Case& c : cases) {
            QTest::addRow("%s, colour", c.name) << c.file << c.page << false << false;
            QTest::addRow("%s, grey", c.name) << c.file << c.page << true << false;
        }
        QTest::addRow("grey png, lines shrink, black and white") << "a.png" << grey(bigLines) << false << true;
        QTest::addRow("very large grey png, colour") << "h.png" << grey(huge) << false << false;
        QTest::addRow("very large colour png, grey") << "i.png" << tinted(huge) << true << false;
    }

    void sameAsStraightforward()
    {
        QFETCH(QString, file);
        QFETCH(cv::Mat, page);
        QFETCH(bool, toGray);
        QFETCH(bool, binarize);
        // GIVEN a page file
        const QByteArray src = path(file);
        QVERIFY(cv::imwrite(src.constData(), page));

        // WHEN it is normalised
        const QByteArray dst = path("working.jpg");
        std::string err;
        QVERIFY2(tesseract_transimg(src.constData(), dst.constData(), toGray, binarize, &err), err.c_str());

        // THEN the working image file is the straightforward one, byte for byte
        const QByteArray expected = path("expected.jpg");
        QVERIFY(cv::imwrite(expected.constData(), straightforwardWorkingImage(src.constData(), toGray, binarize),
                            {cv::IMWRITE_JPEG_QUALITY, 100}));
        const QByteArray written = contents(dst);
        QVERIFY(!written.isEmpty());
        QVERIFY(written == contents(expected));
    }
};

QTEST_GUILESS_MAIN(TestWorkingImage)
#include "tst_workingimage.moc"
