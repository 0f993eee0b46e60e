/*
 * Makes photographs of a bent book page for the dewarp tests. flatPage draws the text flat, bend
 * gives the sheet's cubic height across the page, and photograph casts a camera ray through each
 * image column onto the bent sheet to build remap tables, which cv::remap applies to the flat
 * page. bookPhoto chains the three with fixed sizes and slopes.
 */
#include "CurvedPage.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace curvedpage {

std::vector<std::string> bookLines()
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

cv::Mat flatPage(const std::vector<std::string>& lines, int width, double scale)
{
    const int lineStep = int(60 * scale);
    // The page is at least 1.35 widths tall, or taller if the lines plus three spare steps need
    // it; for width 1100 at scale 1, max(1485, 60 * 15) = 1485.
    const int height = std::max(int(width * 1.35), lineStep * (int(lines.size()) + 3));
    cv::Mat page(height, width, CV_8UC3, cv::Scalar::all(255));
    // The text block is centred but never starts above 80 * scale; for the book page, top =
    // max(80, (1485 - 720) / 2) = 382.
    const int top = std::max(int(80 * scale), (height - lineStep * int(lines.size())) / 2);
    for (size_t i = 0; i < lines.size(); ++i)
        cv::putText(page, lines[i], {int(50 * scale), top + lineStep * int(i)},
                    cv::FONT_HERSHEY_DUPLEX, 1.0 * scale, cv::Scalar::all(0),
                    std::max(1, int(std::lround(2 * scale))), cv::LINE_AA);
    return page;
}

double bend(double x, double alpha, double beta)
{
    // Horner form of (alpha+beta)x^3 - (2alpha+beta)x^2 + alpha x. It is zero at x = 0 and x = 1,
    // with slope alpha at the left edge and beta at the right, so the page edges stay on the flat
    // plane.
    return (((alpha + beta) * x - 2 * alpha - beta) * x + alpha) * x;
}

cv::Mat photograph(const cv::Mat& page, cv::Size image, double alpha, double beta)
{
    // Focal length is 1.2 times half the longer image side: 900 pixels for 1200 x 1500.
    const double f = 1.2 * std::max(image.width, image.height) / 2.0;
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    const double pageHeight = double(page.rows) / page.cols; // in page widths
    // At this distance a unit page width projects to f / depth = 0.85 * image.width pixels, about
    // 0.882 page widths for the book photo.
    const double depth = f / (0.85 * image.width);
    cv::Mat mapX(image, CV_32F), mapY(image, CV_32F);
    for (int u = 0; u < image.width; ++u) {
        // The camera ray through column u meets the sheet where
        // x - 0.5 = a * (depth + bend(x)); Newton's method finds x.
        const double a = (u - cx) / f;
        // Starting guess: where the ray meets the flat page, with bend taken as 0.
        double x = 0.5 + a * depth;
        for (int it = 0; it < 20; ++it) {
            const double g = x - 0.5 - a * (depth + bend(x, alpha, beta));
            const double slope = 3 * (alpha + beta) * x * x - 2 * (2 * alpha + beta) * x + alpha;
            // Newton step: slope is the derivative of bend, so g's derivative is 1 - a * slope; 20
            // steps run with no convergence test.
            x -= g / (1 - a * slope);
        }
        const double z = depth + bend(x, alpha, beta);
        for (int v = 0; v < image.height; ++v) {
            // The sheet bends only along x, so every row in column u shares the depth z; y is the
            // ray's height at that depth, shifted so the image centre row falls on the page's
            // middle.
            const double y = (v - cy) / f * z + 0.5 * pageHeight;
            // Page coordinates are in page widths, so both are scaled by page.cols; rays landing
            // off the page sample outside it and get white from the constant border.
            mapX.at<float>(v, u) = float(x * page.cols);
            mapY.at<float>(v, u) = float(y * page.cols);
        }
    }
    cv::Mat photo;
    cv::remap(page, photo, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    return photo;
}

cv::Mat bookPhoto()
{
    return photograph(flatPage(bookLines(), 1100), {1200, 1500}, 0.9, -0.8);
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

} // namespace curvedpage
