#pragma once

// Photographs of curved book pages, made up: lines of text drawn flat on a
// page, the page bent across its lines by a cubic sheet and seen through a
// pinhole camera straight above it. Also the character error rate used to
// compare what recognition reads with what was drawn.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace curvedpage {

inline std::vector<std::string> bookLines()
{
    return {"It was the best of times and the worst",
            "of times; the age of wisdom and of folly,",
            "the season of light and of darkness, the",
            "spring of hope and the winter of despair.",
            "We had everything before us, we had",
            "nothing before us, we were all going",
            "direct to heaven, we were all going the",
            "other way. In short, the period was so",
            "far like the present one, that some of",
            "its noisiest authorities insisted on its",
            "being received, for good or for evil,",
            "in the superlative degree of comparison."};
}

// Black text on a white page, width pixels wide; letters about 30 pixels high
// at scale 1.
inline cv::Mat flatPage(const std::vector<std::string>& lines, int width, double scale = 1.0)
{
    const int lineStep = int(60 * scale);
    const int height = std::max(int(width * 1.35), lineStep * (int(lines.size()) + 3));
    cv::Mat page(height, width, CV_8UC3, cv::Scalar::all(255));
    const int top = std::max(int(80 * scale), (height - lineStep * int(lines.size())) / 2);
    for (size_t i = 0; i < lines.size(); ++i)
        cv::putText(page, lines[i], {int(50 * scale), top + lineStep * int(i)},
                    cv::FONT_HERSHEY_DUPLEX, 1.0 * scale, cv::Scalar::all(0),
                    std::max(1, int(std::lround(2 * scale))), cv::LINE_AA);
    return page;
}

// Height of the bent sheet above the flat page at x in [0, 1] (page widths).
inline double bend(double x, double alpha, double beta)
{
    return (((alpha + beta) * x - 2 * alpha - beta) * x + alpha) * x;
}

// The flat page bent with slopes alpha and beta and photographed into an
// image of the given size; the page fills about 85% of the image's width.
inline cv::Mat photograph(const cv::Mat& page, cv::Size image, double alpha, double beta)
{
    const double f = 1.2 * std::max(image.width, image.height) / 2.0;
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    const double pageHeight = double(page.rows) / page.cols; // in page widths
    const double depth = f / (0.85 * image.width);
    cv::Mat mapX(image, CV_32F), mapY(image, CV_32F);
    for (int u = 0; u < image.width; ++u) {
        // The camera ray through column u meets the sheet where
        // x - 0.5 = a * (depth + bend(x)); Newton's method finds x.
        const double a = (u - cx) / f;
        double x = 0.5 + a * depth;
        for (int it = 0; it < 20; ++it) {
            const double g = x - 0.5 - a * (depth + bend(x, alpha, beta));
            const double slope = 3 * (alpha + beta) * x * x - 2 * (2 * alpha + beta) * x + alpha;
            x -= g / (1 - a * slope);
        }
        const double z = depth + bend(x, alpha, beta);
        for (int v = 0; v < image.height; ++v) {
            const double y = (v - cy) / f * z + 0.5 * pageHeight;
            mapX.at<float>(v, u) = float(x * page.cols);
            mapY.at<float>(v, u) = float(y * page.cols);
        }
    }
    cv::Mat photo;
    cv::remap(page, photo, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    return photo;
}

// Words separated by single blanks, no other white space.
inline std::string normaliseSpaces(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Edit distance between what was read and what was drawn, per drawn character.
inline double characterErrorRate(const std::string& read, const std::string& drawn)
{
    const std::string a = normaliseSpaces(read), b = normaliseSpaces(drawn);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return b.empty() ? 0.0 : double(row[b.size()]) / double(b.size());
}

inline std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

} // namespace curvedpage
