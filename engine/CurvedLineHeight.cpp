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
// The column height is measured on a copy reduced by a whole factor, at
// least 2, so that the measured lines are 16 to 31 pixels high there.
constexpr int kReducedLineHeight = 16;
// Lines whose extent is at least this many times their column height are
// curved. Straight lines measure 1.4 to 1.9 times it (the extent reaches
// from the highest ascender to the lowest descender of the line, a column
// mostly holds a letter's body); lines of photographed pages bent by a
// book's spine measure 2.3 to 3.2 times it.
constexpr double kCurvedRatio = 2.2;

// The median length of the runs of set pixels down the columns of a mask,
// leaving out runs shorter than minRun (specks, the dots of letters); 0 when
// there is none. The columns are read as the rows of the turned mask, every
// second one (neighbouring columns hold the same lines).
int medianColumnRun(const cv::Mat& mask, int minRun)
{
    cv::Mat columns;
    cv::transpose(mask, columns);
    std::vector<int> runs;
    for (int y = 0; y < columns.rows; y += 2) {
        const uchar* p = columns.ptr<uchar>(y);
        const int n = columns.cols;
        int x = 0;
        while (x < n) {
            while (x < n && !p[x])
                ++x;
            const int start = x;
            while (x < n && p[x])
                ++x;
            if (x - start >= minRun)
                runs.push_back(x - start);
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
        const int reduceBy = std::max(2, measured / kReducedLineHeight);
        if (grey.cols < 2 * reduceBy || grey.rows < 2 * reduceBy)
            return out;
        // Cut to whole multiples of the factor, for which the area
        // reduction takes its fast path.
        const cv::Mat whole = grey(cv::Rect(0, 0, grey.cols - grey.cols % reduceBy, grey.rows - grey.rows % reduceBy));
        cv::Mat small;
        cv::resize(whole, small, cv::Size(whole.cols / reduceBy, whole.rows / reduceBy), 0, 0, cv::INTER_AREA);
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
