#include "DewarpPage.h"

#include "DewarpLog.h"
#include "DewarpSettings.h"
#include "SheetModel.h"
#include "TextSpans.h"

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
    return value % S::gridStep == 0 ? value : value + S::gridStep - value % S::gridStep;
}

// count values from first to last, accumulated by repeated addition.
std::vector<double> steps(double first, double last, int count)
{
    std::vector<double> values(count);
    const double step = count > 1 ? (last - first) / (count - 1) : 0.0;
    double v = first;
    for (int i = 0; i < count; ++i, v += step)
        values[i] = v;
    return values;
}

cv::Mat remapPage(const cv::Mat& full, const cv::Point2d& pageSize, const SheetParams& params)
{
    const cv::Size out = outputSize(pageSize.x, pageSize.y, full.rows);
    const int gridW = out.width / S::gridStep, gridH = out.height / S::gridStep;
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
        mapX.at<double>(i / gridW, i % gridW) = image[i].x;
        mapY.at<double>(i / gridW, i % gridW) = image[i].y;
    }
    // One map at a time, so that only one full-size double map exists at once.
    for (cv::Mat* map : {&mapX, &mapY}) {
        cv::Mat large;
        cv::resize(*map, large, out, 0, 0, cv::INTER_CUBIC);
        large.convertTo(*map, CV_32F);
    }
    cv::Mat flat, grey, binary;
    cv::remap(full, flat, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE, cv::Scalar());
    cv::cvtColor(flat, grey, cv::COLOR_BGR2GRAY);
    cv::adaptiveThreshold(grey, binary, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                          S::adaptiveBlock, S::outputOffset);
    return binary;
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
    if (spans.empty()) {
        qCInfo(lcDewarp, "skipping  because only %d spans", int(spans.size()));
        return false;
    }
    const std::vector<PointList> samples = sampleSpans(work.cols, work.rows, spans);
    const KeypointData keypoints = keypointsFromSamples(work.cols, work.rows, outline, samples);
    SheetParams params;
    cv::Point2d pageSize = defaultSheetParams(keypoints, params);
    PointList destination = destinationPoints(keypoints, samples);
    if (options.timings) {
        options.timings->parameters = params.nparams;
        options.timings->spanCount = params.nspans;
    }
    clock.mark(&DewarpTimings::spans);

    PraxisOptions fitOptions = options.fit;
    if (fitOptions.maxEvaluations == 0)
        fitOptions.maxEvaluations = S::maxEvaluationsPerUnknown * params.nparams;
    praxis(S::fitTolerance, S::fitStep, params.nparams, 0, params.values.data(), &destination,
           &params, sheetError, fitOptions, options.fitStats);
    clock.mark(&DewarpTimings::fit);

    PointList corner{keypoints.corners[2]};
    double size[2] = {pageSize.x, pageSize.y};
    PraxisOptions cornerOptions = options.fit;
    cornerOptions.maxEvaluations = S::maxEvaluationsPerUnknown * 2;
    praxis(S::fitTolerance, S::fitStep, 2, 0, size, &corner, &params, cornerError, cornerOptions);
    pageSize = cv::Point2d(size[0], size[1]);
    clock.mark(&DewarpTimings::measure);

    const cv::Mat flat = remapPage(full, pageSize, params);
    clock.mark(&DewarpTimings::remap);
    const bool written = cv::imwrite(targetPath, flat);
    clock.mark(&DewarpTimings::write);
    return written;
}

} // namespace

int workingScale(int cols, int rows)
{
    return int(std::ceil(std::max(cols / double(S::maxWorkWidth), rows / double(S::maxWorkHeight))));
}

cv::Size outputSize(double pageWidth, double pageHeight, int rows)
{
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
