#include "ImageNormalize.h"

#include "FormatString.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr float kTargetLineHeight = 30.0f;
constexpr int kMinLongSide = 1024;
constexpr int kMaxLongSide = 6144;

void morphOpen(cv::Mat& image, const cv::Mat& kernel)
{
    const cv::Point anchor(-1, -1);
    const cv::Scalar border = cv::morphologyDefaultBorderValue();
    cv::erode(image, image, kernel, anchor, 1, cv::BORDER_CONSTANT, border);
    cv::dilate(image, image, kernel, anchor, 1, cv::BORDER_CONSTANT, border);
}

// Scales image in place so its text lines become about 30 pixels high.
void rescaleToLineHeight(cv::Mat& image, int lineHeight)
{
    const int width0 = image.cols;
    const int height0 = image.rows;
    const float longSide = float(std::max(width0, height0));
    int target = int(longSide * (kTargetLineHeight / float(lineHeight)));
    target = std::clamp(target, kMinLongSide, kMaxLongSide);
    cv::Size size;
    if (width0 > height0)
        size = cv::Size(target, int(int64_t(height0) * target / width0));
    else
        size = cv::Size(int(int64_t(width0) * target / height0), target);
    const bool grows = std::max(width0, height0) < target;
    cv::resize(image, image, size, 0, 0, grows ? cv::INTER_LANCZOS4 : cv::INTER_AREA);
}

} // namespace

bool remove_ruling_lines(const cv::Mat& image, cv::Mat& textMask)
{
    try {
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);

        cv::Mat bw;
        cv::adaptiveThreshold(~grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -2);

        // Both kernels are as long as a fifteenth of the image width.
        const int length = bw.cols / 15;
        cv::Mat horizontal = bw.clone();
        morphOpen(horizontal, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(length, 1)));
        cv::Mat vertical = bw.clone();
        morphOpen(vertical, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, length)));

        cv::threshold(grey, textMask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::Mat rulings;
        cv::add(vertical, horizontal, rulings); // saturating
        cv::subtract(textMask, rulings, textMask); // saturating
        return true;
    } catch (...) {
        return false;
    }
}

int median_textline_height(const cv::Mat& mask)
{
    // A mask left empty by a failed remove_ruling_lines (an image narrower
    // than 15 pixels has no ruling kernel) has no lines to measure.
    if (mask.empty())
        return 0;
    constexpr int kSmear = 35;
    cv::Mat merged;
    cv::dilate(mask, merged, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kSmear, 1)));

    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(merged, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);

    std::vector<int> heights;
    for (const auto& contour : contours) {
        if (contour.empty())
            continue;
        int minX = contour[0].x, maxX = minX, minY = contour[0].y, maxY = minY;
        for (const cv::Point& p : contour) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int w = maxX - minX;
        const int h = maxY - minY;
        // The smear widens every blob by kSmear - 1 pixels, which alone made
        // the dot of an i or j (or a full stop) "five times wider than high"
        // and outnumbered the real lines on ordinary text, so pages were
        // blown up to the size cap. The width must hold without the smear.
        if (h != 0 && w - (kSmear - 1) >= 5 * h)
            heights.push_back(h);
    }
    if (heights.empty())
        return 0;
    std::sort(heights.begin(), heights.end());
    const size_t n = heights.size();
    if (n % 2 == 1)
        return heights[n / 2];
    return (heights[n / 2 - 1] + heights[n / 2]) / 2;
}

bool tesseract_transimg(const char* srcPath, const char* dstPath, bool toGray, bool binarize,
                        std::string* err, std::string* info)
{
    try {
        if (!srcPath || !dstPath)
            throw std::invalid_argument("no path given.");
        cv::Mat image = cv::imread(srcPath, cv::IMREAD_COLOR);
        // imread reports an unreadable file with an empty image, not an
        // exception; fail here rather than in the first operation on it.
        if (image.empty())
            throw std::runtime_error("imread failed.");
        const int width0 = image.cols;
        const int height0 = image.rows;

        // The mask is measured on the unscaled colour image.
        cv::Mat textMask;
        remove_ruling_lines(image, textMask);
        const int lineHeight = median_textline_height(textMask);
        textMask.release();
        if (lineHeight != 0)
            rescaleToLineHeight(image, lineHeight);

        if (image.channels() >= 3 && (toGray || binarize))
            cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
        if (binarize)
            cv::threshold(image, image, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);

        if (!cv::imwrite(dstPath, image, {cv::IMWRITE_JPEG_QUALITY, 100}))
            throw std::runtime_error("imwrite failed.");
        if (info)
            *info = formatString("(%d,%d)->(%d,%d)", width0, height0, image.cols, image.rows);
        return true;
    } catch (const std::exception& e) {
        // cv::Exception derives from std::exception; its what() is the
        // library's full message.
        if (err)
            *err = std::string("tesseract_transimg failed.") + e.what();
    } catch (...) {
        if (err)
            *err = "tesseract_transimg failed.";
    }
    return false;
}
