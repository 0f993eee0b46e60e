#include "CurvedLineHeight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

// Lines up to this height are not scaled down, so they need no look.
constexpr int kTargetLineHeight = 30;
// Lines below this height are not scaled up; a curved page is never grown.
constexpr int kMinLineHeight = 20;
// The smear that joins the letters of a line, in page pixels (the line
// measure's own).
constexpr int kSmear = 35;
// The column height is measured on a copy reduced so that the measured
// lines are about this high.
constexpr int kReducedLineHeight = 24;
// Lines whose extent is at least this many times their column height are
// curved. Straight lines measure 1.5 to 1.9 times it (the extent reaches
// from the highest ascender to the lowest descender of the line, a column
// mostly holds a letter's body); lines of photographed pages bent by a
// book's spine measure 2.3 to 3.1 times it.
constexpr double kCurvedRatio = 2.2;

// The median length of the runs of set pixels down the columns of a mask,
// leaving out runs shorter than minRun (specks, the dots of letters); 0 when
// there is none.
int medianColumnRun(const cv::Mat& mask, int minRun)
{
    std::vector<int> runStart(size_t(mask.cols), -1);
    std::vector<int> runs;
    for (int y = 0; y <= mask.rows; ++y) {
        const uchar* row = y < mask.rows ? mask.ptr<uchar>(y) : nullptr;
        for (int x = 0; x < mask.cols; ++x) {
            const bool set = row && row[x];
            int& start = runStart[size_t(x)];
            if (set && start < 0) {
                start = y;
            } else if (!set && start >= 0) {
                if (y - start >= minRun)
                    runs.push_back(y - start);
                start = -1;
            }
        }
    }
    if (runs.empty())
        return 0;
    const auto middle = runs.begin() + std::ptrdiff_t(runs.size() / 2);
    std::nth_element(runs.begin(), middle, runs.end());
    return *middle;
}

} // namespace

CurvedLineHeight curved_line_height(const cv::Mat& page, int measured)
{
    CurvedLineHeight out;
    out.measured = measured;
    out.heightToScaleBy = measured;
    if (measured <= kTargetLineHeight || page.empty() || page.depth() != CV_8U)
        return out;
    try {
        cv::Mat grey;
        if (page.channels() == 3)
            cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        else if (page.channels() == 1)
            grey = page;
        else
            return out;
        const int reduceBy = std::max(1, measured / kReducedLineHeight);
        cv::Mat small;
        if (reduceBy > 1)
            cv::resize(grey, small, cv::Size(grey.cols / reduceBy, grey.rows / reduceBy), 0, 0, cv::INTER_AREA);
        else
            small = grey;
        cv::Mat mask;
        cv::threshold(small, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        const int smear = std::max(3, kSmear / reduceBy);
        cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(smear, 1)));
        const int minRun = std::max(2, measured / (8 * reduceBy));
        out.columnHeight = medianColumnRun(mask, minRun) * reduceBy;
    } catch (...) {
        return out;
    }
    out.curved = out.columnHeight > 0 && measured >= kCurvedRatio * out.columnHeight;
    // A curved page is scaled by its lines' height along their course: it
    // keeps its size unless that is above 30 pixels. The engine reads such
    // blurred, bent letters at least as well at the photo's size as smaller
    // (measured on drawn photos, where the scale that reads best changed from
    // page to page and shrinking by the bend lost up to ten points of error).
    if (out.curved)
        out.heightToScaleBy = std::clamp(out.columnHeight, kMinLineHeight, measured);
    return out;
}
