// The curved-sheet model: keypoints, starting parameters, projection and
// the two error functions.

#include "SheetModel.h"

#include <QtTest>

#include <cmath>

#include <opencv2/calib3d.hpp>

using namespace dewarp;

namespace {

// Samples along a straight line in pixels of a cols x rows image, normalised.
PointList lineSamples(cv::Point2d from, cv::Point2d to, int count, int cols, int rows)
{
    PointList pixels;
    for (int i = 0; i < count; ++i)
        pixels.push_back(from + (to - from) * (double(i) / (count - 1)));
    return toNormalised(pixels, cols, rows);
}

bool near(const cv::Point2d& a, const cv::Point2d& b, double tol = 1e-9)
{
    return cv::norm(a - b) <= tol;
}

} // namespace

class TestSheetModel : public QObject
{
    Q_OBJECT

private slots:
    void cornersOfAnUnrotatedPage()
    {
        // GIVEN one horizontal span on a 1280 x 700 working image
        const std::vector<PointList> samples{lineSamples({100, 300}, {1100, 300}, 6, 1280, 700)};
        // WHEN the keypoints are derived
        const KeypointData k = keypointsFromSamples(1280, 700, pageOutline(1280, 700), samples);
        // THEN the page frame is the image itself
        QVERIFY(near(k.corners[0], {-1, -0.546875}));
        QVERIFY(near(k.corners[1], {1, -0.546875}));
        QVERIFY(near(k.corners[2], {1, 0.546875}));
        QVERIFY(near(k.corners[3], {-1, 0.546875}));
        QVERIFY(std::abs(k.spanY[0] - (300 - 350) / 640.0 - 0.546875) < 1e-9);
        QCOMPARE(k.spanX[0].size(), size_t(6));
        QVERIFY(std::abs(k.spanX[0][0] - 100 / 640.0) < 1e-9);
    }

    void singleSpanDirectionPointsRight()
    {
        // GIVEN one span rising to the right, its samples listed right to left
        const std::vector<PointList> samples{lineSamples({1000, 200}, {200, 400}, 9, 1280, 700)};
        // WHEN the keypoints are derived
        const KeypointData k = keypointsFromSamples(1280, 700, pageOutline(1280, 700), samples);
        // THEN the page's x direction is the span's, pointing right
        const cv::Point2d top = k.corners[1] - k.corners[0];
        const cv::Point2d expected = cv::Point2d(800, -200) / std::hypot(800.0, 200.0);
        QVERIFY(near(top / cv::norm(top), expected, 1e-9));
    }

    void longerSpansWeighMore()
    {
        // GIVEN a long level span and a short tilted one
        const std::vector<PointList> samples{lineSamples({100, 300}, {1100, 300}, 11, 1280, 700),
                                             lineSamples({100, 500}, {200, 520}, 3, 1280, 700)};
        const KeypointData k = keypointsFromSamples(1280, 700, pageOutline(1280, 700), samples);
        const cv::Point2d top = k.corners[1] - k.corners[0];
        // THEN the direction is the weighted mean: mostly the long span's
        const cv::Point2d shortDir = cv::Point2d(100, 20) / std::hypot(100.0, 20.0);
        const cv::Point2d mean = (cv::Point2d(1, 0) * 1000.0 + shortDir * std::hypot(100.0, 20.0))
                                 * (1.0 / (1000.0 + std::hypot(100.0, 20.0)));
        QVERIFY(near(top / cv::norm(top), mean / cv::norm(mean), 1e-9));
    }

    void parameterLayout()
    {
        // GIVEN two spans of 4 and 7 samples
        const std::vector<PointList> samples{lineSamples({100, 200}, {700, 200}, 4, 1280, 700),
                                             lineSamples({100, 400}, {1000, 400}, 7, 1280, 700)};
        const KeypointData k = keypointsFromSamples(1280, 700, pageOutline(1280, 700), samples);
        SheetParams p;
        // WHEN the starting parameters are made
        const cv::Point2d rough = defaultSheetParams(k, p);
        // THEN there are 8 + spans + samples of them, and npts + 1 targets
        QCOMPARE(p.nspans, 2);
        QCOMPARE(p.npts, 11);
        QCOMPARE(p.nparams, 8 + 2 + 11);
        QCOMPARE(int(p.values.size()), p.nparams);
        QCOMPARE(p.spanCounts, (std::vector<int>{4, 7}));
        QCOMPARE(destinationPoints(k, samples).size(), size_t(12));
        QCOMPARE(p.values[6], 0.0);
        QCOMPARE(p.values[7], 0.0);
        QCOMPARE(p.values[8], k.spanY[0]);
        QCOMPARE(p.values[10], k.spanX[0][0]);
        QVERIFY(std::abs(rough.x - 2) < 1e-9);
        QVERIFY(std::abs(rough.y - 1.09375) < 1e-9);
        // and the flat start reproduces the page frame's corners
        const PointList c = projectSheetPoints({0, rough.x, rough.x, 0}, {0, 0, rough.y, rough.y},
                                               p.values.data());
        for (int i = 0; i < 4; ++i)
            QVERIFY(near(c[i], k.corners[i], 1e-6));
    }

    void flatSheetIsAPlainPerspective()
    {
        // GIVEN a tilted, shifted flat sheet (alpha = beta = 0)
        const double params[8] = {0.1, -0.2, 0.05, -0.5, -0.4, 2.0, 0, 0};
        const std::vector<double> xs{0, 0.3, 1, 0.7}, ys{0, 0.2, 0.9, 0.5};
        // WHEN it is projected
        const PointList got = projectSheetPoints(xs, ys, params);
        // THEN every point is the pinhole projection of (x, y, 0)
        cv::Matx33d r;
        cv::Rodrigues(cv::Vec3d(params[0], params[1], params[2]), r);
        for (size_t i = 0; i < xs.size(); ++i) {
            const cv::Vec3d c = r * cv::Vec3d(xs[i], ys[i], 0) + cv::Vec3d(params[3], params[4], params[5]);
            QVERIFY(near(got[i], {1.2 * c[0] / c[2], 1.2 * c[1] / c[2]}, 1e-12));
        }
    }

    void curvedSheetFollowsTheCubic()
    {
        // GIVEN no rotation, the sheet 2 units away, alpha 0.3 and beta -0.2
        const double params[8] = {0, 0, 0, 0, 0, 2.0, 0.3, -0.2};
        const PointList got = projectSheetPoints({0.5}, {0.4}, params);
        const double z = 0.1 * 0.125 + (-0.4) * 0.25 + 0.3 * 0.5;
        QVERIFY(near(got[0], {1.2 * 0.5 / (2 + z), 1.2 * 0.4 / (2 + z)}, 1e-12));
    }

    void errorFunctionsMatchTheProjection()
    {
        // GIVEN a model with curvature and two spans
        SheetParams p;
        p.nspans = 2;
        p.npts = 3;
        p.nparams = 13;
        p.spanCounts = {2, 1};
        p.values = {0.05, 0.1, -0.02, -0.6, -0.5, 1.8, 0.2, -0.1, 0.3, 0.7, 0.1, 0.5, 0.9};
        const PointList targets{{-0.3, -0.2}, {0.1, 0.0}, {0.3, 0.05}, {0.2, 0.4}};
        // WHEN the errors are computed
        const double err = sheetError(p.values.data(), p.nparams, const_cast<PointList*>(&targets), &p);
        // THEN they equal the sums of squares of the projected keypoints
        const PointList proj = projectSheetPoints({0, 0.1, 0.5, 0.9}, {0, 0.3, 0.3, 0.7}, p.values.data());
        double expected = 0;
        for (int i = 0; i < 4; ++i)
            expected += (proj[i] - targets[i]).dot(proj[i] - targets[i]);
        QVERIFY(std::abs(err - expected) < 1e-12);

        const double size[2] = {1.3, 0.8};
        const PointList corner{{0.5, 0.5}};
        const PointList pc = projectSheetPoints({1.3}, {0.8}, p.values.data());
        const double cerr = cornerError(size, 2, const_cast<PointList*>(&corner), &p);
        QVERIFY(std::abs(cerr - (pc[0] - corner[0]).dot(pc[0] - corner[0])) < 1e-12);
    }
};

QTEST_APPLESS_MAIN(TestSheetModel)
#include "tst_sheetmodel.moc"
