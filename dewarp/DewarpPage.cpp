/*
 * Straightens a photographed page. The image is read and shrunk to a working copy, text spans are
 * found and sampled, and a sheet model is fitted to them with praxis minimising sheetError. The
 * page size is then measured by fitting the model's far corner to the outline corner, with two
 * fallbacks, and the full-size image is remapped through the fitted model to a grey page and
 * written. dewarpPage turns every exception into a false result. StageClock adds each stage's time
 * to an optional DewarpTimings.
 */
#include "DewarpPage.h"

#include "DewarpLog.h"
#include "DewarpSettings.h"
#include "SheetModel.h"
#include "TextSpans.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace dewarp {

namespace {

using S = DewarpSettings;

int roundUpToGrid(int value)
{
    // Rounds up to the next multiple of gridStep. With 16, 100 gives 100 + 16 - 4 = 112, while 112
    // stays 112.
    return value % S::gridStep == 0 ? value : value + S::gridStep - value % S::gridStep;
}

// count values from first to last, accumulated by repeated addition.
std::vector<double> steps(double first, double last, int count)
{
    std::vector<double> values(count);
    // One value gives just {first} and zero values give an empty vector. steps(0, 1, 3) gives 0,
    // 0.5, 1, the last one possibly off by the rounding that the repeated addition gathers.
    const double step = count > 1 ? (last - first) / (count - 1) : 0.0;
    double v = first;
    for (int i = 0; i < count; ++i, v += step)
        values[i] = v;
    return values;
}

// Projects a coarse grid of page coordinates, one point per gridStep output pixels, through the
// sheet model into the full image. It then enlarges the two coordinate maps to the output size and
// samples the photo there.
cv::Mat remapPage(const cv::Mat& full, const cv::Point2d& pageSize, const SheetParams& params)
{
    const cv::Size out = outputSize(pageSize.x, pageSize.y, full.rows);
    // The output dimensions are multiples of gridStep, so this division is exact. A 1008 x 1408
    // output gives a 63 x 88 grid.
    const int gridW = out.width / S::gridStep, gridH = out.height / S::gridStep;
    // Both ends are included, so the grid reaches the page's far edges.
    const std::vector<double> xs = steps(0, pageSize.x, gridW), ys = steps(0, pageSize.y, gridH);
    std::vector<double> gridX, gridY;
    gridX.reserve(size_t(gridW) * gridH);
    gridY.reserve(size_t(gridW) * gridH);
    for (int r = 0; r < gridH; ++r) {
        for (int c = 0; c < gridW; ++c) {
            gridX.push_back(xs[c]);
            gridY.push_back(ys[r]);
        }
    }
    const PointList image = toPixels(projectSheetPoints(gridX, gridY, params.values.data()),
                                     full.cols, full.rows);
    cv::Mat mapX(gridH, gridW, CV_64F), mapY(gridH, gridW, CV_64F);
    for (int i = 0; i < gridH * gridW; ++i) {
        // The row-major index i = r * gridW + c follows the order in which the loops above pushed
        // the points.
        mapX.at<double>(i / gridW, i % gridW) = image[i].x;
        mapY.at<double>(i / gridW, i % gridW) = image[i].y;
    }
    // One map at a time, so that only one full-size double map exists at once.
    for (cv::Mat* map : {&mapX, &mapY}) {
        cv::Mat large;
        cv::resize(*map, large, out, 0, 0, cv::INTER_CUBIC);
        // cv::remap takes its maps as CV_32F, so each enlarged double map is narrowed in place.
        large.convertTo(*map, CV_32F);
    }
    cv::Mat flat, grey;
    // BORDER_REPLICATE fills positions that fall outside the photo with its nearest edge pixels.
    cv::remap(full, flat, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE, cv::Scalar());
    // IMREAD_COLOR yields a three-channel BGR image, which is what COLOR_BGR2GRAY expects.
    cv::cvtColor(flat, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The page size whose far corner the sheet model projects onto target:
// Newton's method on the two coordinates with numeric derivatives, started
// from size. size changes only when the method settles on a finite,
// positive size.
bool solveCorner(const SheetParams& params, const cv::Point2d& target, cv::Point2d& size)
{
    const auto project = [&params](const cv::Point2d& s) {
        return projectSheetPoints({s.x}, {s.y}, params.values.data()).front();
    };
    cv::Point2d s = size;
    for (int iteration = 0; iteration < 50; ++iteration) {
        // The residual between the projected corner and the target. The loop stops once its
        // squared length drops below 1e-16.
        const cv::Point2d r = project(s) - target;
        if (r.dot(r) < 1e-16)
            break;
        constexpr double h = 1e-6;
        // Forward differences with step 1e-6 give the two Jacobian columns, the change of the
        // projection per unit of width and per unit of height.
        const cv::Point2d dx = (project(s + cv::Point2d(h, 0)) - project(s)) / h;
        const cv::Point2d dy = (project(s + cv::Point2d(0, h)) - project(s)) / h;
        const double det = dx.x * dy.y - dy.x * dx.y;
        if (!std::isfinite(det) || std::abs(det) < 1e-12)
            return false;
        // Solves J * step = r with the explicit 2 x 2 inverse, so that s moves to where the
        // linearised projection meets the target.
        const cv::Point2d step((dy.y * r.x - dy.x * r.y) / det, (-dx.y * r.x + dx.x * r.y) / det);
        s -= step;
        if (!std::isfinite(s.x) || !std::isfinite(s.y))
            return false;
        if (step.dot(step) < 1e-20)
            break;
    }
    const cv::Point2d r = project(s) - target;
    // The size is rechecked after the loop, which may also end at the 50-iteration cap. It must be
    // positive with a squared residual of at most 1e-8, or size is left as it was.
    if (!(s.x > 0 && s.y > 0) || r.dot(r) > 1e-8)
        return false;
    size = s;
    return true;
}

// The page size that holds every fitted text sample, with a margin of 6 %
// of the width to the right and below (size when there are none). The
// outline's own size reaches past the text where the fitted cubic no longer
// holds and folds the sheet back: mirrored text would fill that part.
cv::Point2d textExtent(const SheetParams& params, const cv::Point2d& size)
{
    // The parameter vector holds nspans per-span y offsets from spanIndex, followed by npts sample
    // x coordinates.
    const double* ys = params.values.data() + S::spanIndex;
    const double* xs = ys + params.nspans;
    double right = 0.0, bottom = 0.0;
    for (int i = 0; i < params.nspans; ++i)
        bottom = std::max(bottom, ys[i]);
    for (int i = 0; i < params.npts; ++i)
        right = std::max(right, xs[i]);
    if (right <= 0.0 || bottom <= 0.0)
        return size;
    // With right 1.0 and bottom 1.4 the margin is 0.06, giving a size of 1.06 x 1.46.
    const double margin = 0.06 * right;
    return {right + margin, bottom + margin};
}

// Adds the seconds since the last mark to a stage's time, when timing.
class StageClock
{
public:
    explicit StageClock(DewarpTimings* timings) : m_timings(timings) {}

    void mark(double DewarpTimings::*stage)
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_timings)
            m_timings->*stage += std::chrono::duration<double>(now - m_last).count();
        m_last = now;
    }

private:
    DewarpTimings* m_timings;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

bool dewarpOrThrow(const char* sourcePath, const char* targetPath, const DewarpOptions& options)
{
    StageClock clock(options.timings);
    const cv::Mat full = cv::imread(sourcePath, cv::IMREAD_COLOR);
    // A 3000 x 2000 photo gives max(2.34, 2.86), rounded up to 3, so it is shrunk to 1000 x 667.
    const int scale = workingScale(full.cols, full.rows);
    cv::Mat work;
    if (scale > 1)
        cv::resize(full, work, cv::Size(), 1.0 / scale, 1.0 / scale, cv::INTER_AREA);
    else
        work = full.clone();
    const PointList outline = pageOutline(work.cols, work.rows);
    clock.mark(&DewarpTimings::read);

    TextBlobList blobs = findTextBlobs(work);
    const std::vector<TextSpan> spans = linkSpans(blobs);
    // A page without a single text span is not dewarped, and the call returns false without an
    // exception.
    if (spans.empty()) {
        qCInfo(lcDewarp, "skipping  because only %d spans", int(spans.size()));
        return false;
    }
    const std::vector<PointList> samples = sampleSpans(work.cols, work.rows, spans);
    const KeypointData keypoints = keypointsFromSamples(work.cols, work.rows, outline, samples);
    SheetParams params;
    // Fills params with the starting model and returns the starting page size, which the corner
    // fit later refines.
    cv::Point2d pageSize = defaultSheetParams(keypoints, params);
    PointList destination = destinationPoints(keypoints, samples);
    if (options.timings) {
        options.timings->parameters = params.nparams;
        options.timings->spanCount = params.nspans;
    }
    clock.mark(&DewarpTimings::spans);

    PraxisOptions fitOptions = options.fit;
    // An evaluation limit of 0 means it is derived from the unknowns. With 100 unknowns it becomes
    // 1,000,000.
    if (fitOptions.maxEvaluations == 0)
        fitOptions.maxEvaluations = S::maxEvaluationsPerUnknown * params.nparams;
    // Fits params.values in place. A PraxisError here, such as the evaluation limit, is not caught
    // in this function and makes dewarpPage return false.
    praxis(S::fitTolerance, S::fitStep, params.nparams, 0, params.values.data(), &destination,
           &params, sheetError, fitOptions, options.fitStats);
    clock.mark(&DewarpTimings::fit);

    PointList corner{keypoints.corners[2]};
    double size[2] = {pageSize.x, pageSize.y};
    PraxisOptions cornerOptions = options.fit;
    // The corner fit has only two unknowns, width and height, so its limit is 20,000 evaluations
    // whatever options.fit says.
    cornerOptions.maxEvaluations = S::maxEvaluationsPerUnknown * 2;
    try {
        // Keeps the model fixed (context is params) and moves only size, so that the projected
        // corner lands on corners[2]. If this throws, size is discarded and the search starts
        // again from the starting pageSize.
        praxis(S::fitTolerance, S::fitStep, 2, 0, size, &corner, &params, cornerError, cornerOptions);
        pageSize = cv::Point2d(size[0], size[1]);
    } catch (const PraxisError& e) {
        // On a strongly bent page the minimiser can circle the corner without
        // ever settling; the corner is then solved for directly.
        qCInfo(lcDewarp, "measuring the page by its corner: %s", e.what());
        if (!solveCorner(params, keypoints.corners[2], pageSize)) {
            pageSize = textExtent(params, pageSize);
            qCInfo(lcDewarp, "the page is measured by its text: %.3f x %.3f", pageSize.x, pageSize.y);
        }
    }
    clock.mark(&DewarpTimings::measure);

    // The remap reads the full-size image, not the working copy, so the output keeps the photo's
    // resolution.
    const cv::Mat flat = remapPage(full, pageSize, params);
    clock.mark(&DewarpTimings::remap);
    const bool written = cv::imwrite(targetPath, flat);
    clock.mark(&DewarpTimings::write);
    return written;
}

} // namespace

int workingScale(int cols, int rows)
{
    // Uses the larger of the two reductions, rounded up, so the working copy fits within both
    // limits. A photo already within them gives 1.
    return int(std::ceil(std::max(cols / double(S::maxWorkWidth), rows / double(S::maxWorkHeight))));
}

cv::Size outputSize(double pageWidth, double pageHeight, int rows)
{
    // Page height 1.4 with 2000 rows gives 1400, rounded up to 1408. Width 1.0 then gives int(1408
    // / 1.4) = 1005, rounded up to 1008. The width is derived from the rounded height so the
    // page's proportions hold.
    const int height = roundUpToGrid(int(pageHeight * 0.5 * S::outputZoom * rows));
    const int width = roundUpToGrid(int(height * pageWidth / pageHeight));
    return {width, height};
}

bool dewarpPage(const char* sourcePath, const char* targetPath)
{
    return dewarpPage(sourcePath, targetPath, DewarpOptions());
}

bool dewarpPage(const char* sourcePath, const char* targetPath, const DewarpOptions& options)
{
    try {
        return dewarpOrThrow(sourcePath, targetPath, options);
    } catch (const PraxisError& e) {
        qCWarning(lcDewarp, "dewarp of %s failed: %s", sourcePath, e.what());
    } catch (const cv::Exception& e) {
        qCDebug(lcDewarp, "dewarp of %s failed: %s", sourcePath, e.what());
    } catch (const std::bad_alloc&) {
        qCDebug(lcDewarp, "dewarp of %s failed: out of memory", sourcePath);
    } catch (const std::exception& e) {
        qCDebug(lcDewarp, "dewarp of %s failed: %s", sourcePath, e.what());
    }
    return false;
}

} // namespace dewarp
