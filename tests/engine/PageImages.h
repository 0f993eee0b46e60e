#pragma once

// Generated page images for the engine's tests and benchmark: pages of text
// drawn with OpenCV's own font, and pages of "text lines" made of short
// dashes whose height is exactly controlled.

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace pageimages {

// White page with dashed bars: every bar is barHeight pixel rows high, made
// of 40-pixel dashes 12 pixels apart (a 35-pixel dilation merges them into
// one line, and no dash is long enough to pass for a table ruling). The text
// mask measures each bar as barHeight - 1 high.
inline cv::Mat barPage(int width, int height, int barHeight, const cv::Scalar& ink = cv::Scalar(0, 0, 0))
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    const int margin = width / 10;
    for (int y = margin; y + barHeight < height - margin; y += 3 * barHeight) {
        for (int x = margin; x + 40 < width - margin; x += 52)
            cv::rectangle(page, cv::Rect(x, y, 40, barHeight), ink, cv::FILLED);
    }
    return page;
}

// White page with one line of text per entry, drawn in OpenCV's Hershey
// simplex font with letters about 34 pixels high.
inline cv::Mat textPage(const std::vector<std::string>& lines, int width = 1400, int lineStep = 90)
{
    const int height = int(lines.size()) * lineStep + 120;
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    for (size_t i = 0; i < lines.size(); ++i) {
        cv::putText(page, lines[i], cv::Point(60, 90 + int(i) * lineStep), cv::FONT_HERSHEY_SIMPLEX, 1.4,
                    cv::Scalar(0, 0, 0), 3, cv::LINE_AA);
    }
    return page;
}

} // namespace pageimages
