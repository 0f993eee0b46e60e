// Text mask, blobs, links, spans and samples on small drawn masks and
// hand-made blobs whose sizes sit exactly on the limits.

#include "TextSpans.h"

#include <QtTest>

#include <cmath>

#include <opencv2/imgproc.hpp>

using namespace dewarp;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A straight blob from (x0, y0) to (x1, y1) with the given tangent sign.
TextBlob lineBlob(double x0, double y0, double x1, double y1, bool reversed = false)
{
    TextBlob b;
    const cv::Point2d p0(x0, y0), p1(x1, y1);
    const double len = cv::norm(p1 - p0);
    b.center = (p0 + p1) * 0.5;
    b.tangent = (p1 - p0) / len;
    if (reversed)
        b.tangent = -b.tangent;
    b.angle = std::atan2(b.tangent.y, b.tangent.x);
    b.localRange = {-len / 2, len / 2};
    b.point0 = b.center + b.tangent * b.localRange.low;
    b.point1 = b.center + b.tangent * b.localRange.high;
    b.rect = cv::Rect(int(std::min(x0, x1)), int(std::min(y0, y1)), int(std::abs(x1 - x0)) + 1, 1);
    return b;
}

// Index of the blob at the given left edge in the sorted list.
const TextBlob* blobAt(const TextBlobList& blobs, double x0)
{
    for (const TextBlob& b : blobs)
        if (std::abs(std::min(b.point0.x, b.point1.x) - x0) < 1e-9)
            return &b;
    return nullptr;
}

} // namespace

class TestTextSpans : public QObject
{
    Q_OBJECT

private slots:
    void blankPageHasNoBlobs()
    {
        const cv::Mat white(300, 400, CV_8UC3, cv::Scalar::all(255));
        QCOMPARE(cv::countNonZero(makeTextMask(white)), 0);
        TextBlobList blobs = findTextBlobs(white);
        QVERIFY(blobs.empty());
        QVERIFY(linkSpans(blobs).empty());
    }

    void maskJoinsLettersAndDropsThinMarks()
    {
        // GIVEN two dark letters 6 pixels apart and a one-row hairline
        cv::Mat page(120, 200, CV_8UC3, cv::Scalar::all(255));
        cv::rectangle(page, cv::Rect(40, 40, 10, 12), cv::Scalar::all(0), cv::FILLED);
        cv::rectangle(page, cv::Rect(56, 40, 10, 12), cv::Scalar::all(0), cv::FILLED);
        cv::line(page, {40, 90}, {160, 90}, cv::Scalar::all(0), 1);
        // WHEN the mask is made
        const cv::Mat mask = makeTextMask(page);
        // THEN the letters are one blob and the hairline is gone
        QCOMPARE(mask.at<uchar>(46, 53), uchar(255));
        QCOMPARE(cv::countNonZero(mask.row(90)), 0);
    }

    void blobFilters_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("width 14") << 14 << 2 << false;
        QTest::newRow("width 15") << 15 << 2 << true;
        QTest::newRow("height 1") << 20 << 1 << false;
        QTest::newRow("height 2") << 20 << 2 << true;
        QTest::newRow("aspect exactly 1.5") << 15 << 10 << true;
        QTest::newRow("aspect below 1.5") << 16 << 11 << false;
        QTest::newRow("thickness 10") << 40 << 10 << true;
        QTest::newRow("thickness 11") << 40 << 11 << false;
    }
    void blobFilters()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, accepted);
        cv::Mat mask = cv::Mat::zeros(60, 80, CV_8U);
        cv::rectangle(mask, cv::Rect(10, 20, width, height), cv::Scalar(255), cv::FILLED);
        const TextBlobList blobs = findTextBlobsInMask(mask);
        QCOMPARE(blobs.size(), size_t(accepted ? 1 : 0));
        if (accepted) {
            QCOMPARE(blobs[0].rect, cv::Rect(10, 20, width, height));
            QCOMPARE(blobs[0].mask.size(), cv::Size(width, height));
            QCOMPARE(std::abs(blobs[0].tangent.y) < 1e-9, true);
            QVERIFY(std::abs(blobs[0].length() - (width - 1)) < 1e-9);
        }
    }

    void links_data()
    {
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("rise");     // vertical offset of the right blob
        QTest::addColumn<double>("angleDeg"); // tilt of both blobs
        QTest::addColumn<bool>("reversed");   // right blob's tangent points left
        QTest::addColumn<bool>("linked");
        QTest::newRow("gap 100.0") << 100.0 << 0.0 << 0.0 << false << true;
        QTest::newRow("gap 100.5") << 100.5 << 0.0 << 0.0 << false << false;
        QTest::newRow("overlap 1.0") << -1.0 << 0.0 << 0.0 << false << true;
        QTest::newRow("overlap 1.5") << -1.5 << 0.0 << 0.0 << false << false;
        QTest::newRow("angle 7.5") << 40.0 << 0.0 << 7.5 << false << true;
        QTest::newRow("angle 7.6") << 40.0 << 0.0 << 7.6 << false << false;
        QTest::newRow("opposite tangents") << 20.0 << 0.0 << 0.0 << true << false;
    }
    void links()
    {
        QFETCH(double, gap);
        QFETCH(double, rise);
        QFETCH(double, angleDeg);
        QFETCH(bool, reversed);
        QFETCH(bool, linked);
        // The right blob comes first: with equal tops the left one is then
        // blob i of the pair and keeps its place as the left blob even when
        // the two overlap.
        TextBlobList blobs;
        if (angleDeg == 0) {
            blobs.push_back(lineBlob(40 + gap, 50 + rise, 80 + gap, 50 + rise, reversed));
            blobs.push_back(lineBlob(0, 50, 40, 50));
        } else {
            // Both blobs tilted, their centres level: the pair's direction is 0.
            for (double x : {40.0 + gap, 0.0}) {
                TextBlob b = lineBlob(x, 50, x + 40, 50);
                b.angle = angleDeg * CV_PI / 180.0;
                blobs.push_back(b);
            }
        }
        const std::vector<TextSpan> spans = linkSpans(blobs);
        const TextBlob* left = blobAt(blobs, 0);
        QVERIFY(left);
        QCOMPARE(left->succ != nullptr, linked);
        QCOMPARE(spans.size(), size_t(linked ? 1 : 2));
    }

    void equalScoresKeepGenerationOrder()
    {
        // GIVEN a blob with two right neighbours at the same distance and
        // angle, one above its line and one below
        TextBlobList blobs;
        blobs.push_back(lineBlob(0, 50, 40, 50));
        blobs.push_back(lineBlob(60, 45, 100, 45));
        blobs.push_back(lineBlob(60, 55, 100, 55));
        // WHEN they are linked
        linkSpans(blobs);
        // THEN the link generated first (the upper neighbour, sorted before
        // the left blob) wins
        const TextBlob* left = blobAt(blobs, 0);
        QVERIFY(left->succ);
        QCOMPARE(left->succ->center.y, 45.0);
        QCOMPARE(blobs[0].center.y, 45.0);
        QVERIFY(!blobs[2].pred);
    }

    void spanWidth_data()
    {
        QTest::addColumn<std::vector<int>>("lengths");
        QTest::addColumn<int>("spans");
        QTest::newRow("one blob of 31") << std::vector<int>{31} << 1;
        QTest::newRow("one blob of 30") << std::vector<int>{30} << 0;
        QTest::newRow("chain of 15 + 15") << std::vector<int>{15, 15} << 0;
        QTest::newRow("chain of 15 + 16") << std::vector<int>{15, 16} << 1;
    }
    void spanWidth()
    {
        QFETCH(std::vector<int>, lengths);
        QFETCH(int, spans);
        TextBlobList blobs;
        double x = 0;
        for (int len : lengths) {
            blobs.push_back(lineBlob(x, 50, x + len, 50));
            x += len + 10;
        }
        QCOMPARE(int(linkSpans(blobs).size()), spans);
    }

    void sampleColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<std::vector<int>>("columns");
        QTest::newRow("15") << 15 << std::vector<int>{7};
        QTest::newRow("41") << 41 << std::vector<int>{0, 20, 40};
        QTest::newRow("42") << 42 << std::vector<int>{0, 20, 40};
    }
    void sampleColumns()
    {
        QFETCH(int, width);
        QFETCH(std::vector<int>, columns);
        // GIVEN a blob 4 rows high whose mask covers rows 1 and 2 of each column
        TextBlob blob;
        blob.rect = cv::Rect(100, 60, width, 4);
        blob.mask = cv::Mat::zeros(4, width, CV_8U);
        blob.mask.rowRange(1, 3).setTo(1);
        const std::vector<TextSpan> spans{{&blob}};
        // WHEN it is sampled on a 400 x 300 image
        const std::vector<PointList> samples = sampleSpans(400, 300, spans);
        // THEN the samples sit at the expected columns, on the mean row 1.5
        QCOMPARE(samples.size(), size_t(1));
        const PointList pixels = toPixels(samples[0], 400, 300);
        QCOMPARE(pixels.size(), columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            QVERIFY(std::abs(pixels[i].x - (100 + columns[i])) < 1e-9);
            QVERIFY(std::abs(pixels[i].y - 61.5) < 1e-9);
        }
    }

    void normalisedCoordinates()
    {
        const PointList corners{{0, 0}, {1280, 700}, {640, 350}};
        const PointList n = toNormalised(corners, 1280, 700);
        QCOMPARE(n[0], cv::Point2d(-1, -0.546875));
        QCOMPARE(n[1], cv::Point2d(1, 0.546875));
        QCOMPARE(n[2], cv::Point2d(0, 0));
        // toPixels may target another size of the same shape
        const PointList back = toPixels(n, 2560, 1400);
        QCOMPARE(back[1], cv::Point2d(2560, 1400));
    }

    void drawnLinesBecomeSpansTopToBottom()
    {
        // GIVEN three lines of words drawn on a page
        // (small letters, as on a reduced working image)
        cv::Mat page(200, 300, CV_8UC3, cv::Scalar::all(255));
        for (int i = 0; i < 3; ++i)
            cv::putText(page, "several words on a line", {30, 40 + 50 * i},
                        cv::FONT_HERSHEY_SIMPLEX, 0.4, cv::Scalar::all(0), 1);
        // WHEN blobs are found and linked
        TextBlobList blobs = findTextBlobs(page);
        const std::vector<TextSpan> spans = linkSpans(blobs);
        // THEN each line is one span, in page order, sampled on its line
        QCOMPARE(spans.size(), size_t(3));
        const std::vector<PointList> samples = sampleSpans(page.cols, page.rows, spans);
        for (int i = 0; i < 3; ++i) {
            const PointList px = toPixels(samples[i], page.cols, page.rows);
            QVERIFY(px.size() >= 10);
            for (const cv::Point2d& p : px)
                QVERIFY2(std::abs(p.y - (37 + 50 * i)) < 4, qPrintable(QString::number(p.y)));
        }
    }
};

QTEST_APPLESS_MAIN(TestTextSpans)
#include "tst_textspans.moc"
