/*
 * Finds text lines in a page image and samples their centre lines. makeTextMask smears letters
 * into word blobs, and findTextBlobsInMask keeps contours whose size and thickness pass the
 * settings and measures each blob's axis and extent. linkSpans sorts the blobs and greedily chains
 * the cheapest compatible neighbour pairs through pred and succ pointers into the blob list.
 * sampleSpans then reads each span's mean row at regular columns and returns normalised points.
 * Because of those pointers, the blob list must not be reordered or reallocated after linking.
 */
#include "TextSpans.h"

#include "DewarpSettings.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace dewarp {

namespace {

using S = DewarpSettings;

bool acceptedBox(const cv::Rect& rect)
{
    if (rect.width < S::minBlobWidth)
        return false;
    if (rect.height < S::minBlobHeight)
        return false;
    // Rejects blobs that are too narrow or too short, and those whose height times minBlobAspect
    // exceeds their width, which are too tall for their width to be a word.
    return !(double(rect.height) * S::minBlobAspect > double(rect.width));
}

cv::Mat filledContourMask(const std::vector<cv::Point>& contour, const cv::Rect& rect)
{
    cv::Mat mask = cv::Mat::zeros(rect.height, rect.width, CV_8U);
    const std::vector<std::vector<cv::Point>> one{contour};
    // The offset moves the contour into rect-local coordinates. The value 1 lets column sums count
    // pixels directly.
    cv::drawContours(mask, one, 0, cv::Scalar(1), cv::FILLED, cv::LINE_8, cv::noArray(), INT_MAX,
                     cv::Point(-rect.x, -rect.y));
    return mask;
}

double thickestColumn(const cv::Mat& mask)
{
    cv::Mat sums;
    // Sums each column into one row; the largest sum is the blob's thickest vertical extent in
    // pixels.
    cv::reduce(mask, sums, 0, cv::REDUCE_SUM, CV_64F);
    double maxSum = 0;
    cv::minMaxLoc(sums, nullptr, &maxSum);
    return maxSum;
}

void measureBlob(TextBlob& blob)
{
    const cv::Moments m = cv::moments(blob.contour);
    blob.center = cv::Point2d(m.m10 / m.m00, m.m01 / m.m00);
    const cv::Matx22d second(m.mu20, m.mu11, m.mu11, m.mu02);
    cv::Mat w, u, vt;
    // SVDecomp returns singular values in decreasing order, so the first column of u is the axis
    // of largest spread, the blob's long axis.
    cv::SVDecomp(second, w, u, vt, 0);
    blob.tangent = cv::Point2d(u.at<double>(0, 0), u.at<double>(1, 0));
    blob.angle = std::atan2(blob.tangent.y, blob.tangent.x);
    double low = 0, high = 0;
    bool first = true;
    // The extremes of the contour's projections on the tangent give the blob's extent along its
    // axis, relative to the centroid.
    for (const cv::Point& p : blob.contour) {
        const double along = (cv::Point2d(p) - blob.center).dot(blob.tangent);
        low = first ? along : std::min(low, along);
        high = first ? along : std::max(high, along);
        first = false;
    }
    blob.localRange = {low, high};
    blob.point0 = blob.center + blob.tangent * low;
    blob.point1 = blob.center + blob.tangent * high;
}

double projectOn(const TextBlob& axis, const cv::Point2d& p)
{
    return (p - axis.center).dot(axis.tangent);
}

// How far b reaches into a along a's axis: positive overlaps, negative gaps.
double overlapAlong(const TextBlob& a, const TextBlob& b)
{
    // Worked example: if a spans [-10, 10] and b projects to [5, 20], the result is 10 - 5 = 5
    // (overlap); if b projects to [15, 20], it is 10 - 15 = -5 (gap).
    return std::min(projectOn(a, b.point1), a.localRange.high)
           - std::max(projectOn(a, b.point0), a.localRange.low);
}

double angleDifference(double angle, double overall)
{
    // Wraps into [-pi, pi] before taking the size. For example, 3.0 against -3.0 gives 6.0, then
    // 6.0 - 2pi, about 0.28.
    double diff = angle - overall;
    while (diff > CV_PI)
        diff -= 2 * CV_PI;
    while (diff < -CV_PI)
        diff += 2 * CV_PI;
    return std::abs(diff);
}

// The link from a to b (a the left one), or a link without blobs when the
// pair cannot be part of one text line.
BlobLink candidateLink(TextBlob* a, TextBlob* b)
{
    // Orders the pair so that a does not start to the right of b's end.
    if (a->point0.x > b->point1.x)
        std::swap(a, b);
    const double overlapA = overlapAlong(*a, *b);
    const double overlapB = overlapAlong(*b, *a);
    // The pair's direction is computed in single precision, as the link
    // rules were tuned with it.
    const double overall = double(std::atan2(float(b->center.y - a->center.y),
                                             float(b->center.x - a->center.x)));
    const double delta = std::max(angleDifference(a->angle, overall),
                                  angleDifference(b->angle, overall)) * 180.0 / CV_PI;
    const double overlap = std::max(overlapA, overlapB);
    const double distance = cv::norm(b->point0 - a->point1);
    // A pair is dropped when it is too far apart, overlaps too much along either axis, or differs
    // too much in angle (in degrees) from the line joining the centres.
    if (distance > S::maxLinkDistance || overlap > S::maxLinkOverlap || delta > S::maxLinkAngle)
        return {0, nullptr, nullptr};
    return {distance + delta * S::linkAngleWeight, a, b};
}

std::vector<double> meanRows(const cv::Mat& mask)
{
    std::vector<double> means(mask.cols, 0.0);
    for (int c = 0; c < mask.cols; ++c) {
        double weighted = 0, count = 0;
        for (int r = 0; r < mask.rows; ++r) {
            // Mask values are 0 or 1, so this is the mean row of the column's set pixels; an empty
            // column gets row 0.
            const double v = mask.at<uchar>(r, c);
            weighted += r * v;
            count += v;
        }
        means[c] = count > 0 ? weighted / count : 0.0;
    }
    return means;
}

} // namespace

cv::Mat makeTextMask(const cv::Mat& image)
{
    cv::Mat grey, mask;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // The inverted threshold makes dark text 255. The 1x9 dilation then joins letters along a row,
    // and the 3x1 erosion thins the result vertically.
    cv::adaptiveThreshold(grey, mask, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          S::adaptiveBlock, S::maskOffset);
    cv::dilate(mask, mask, cv::Mat::ones(1, 9, CV_8U));
    cv::erode(mask, mask, cv::Mat::ones(3, 1, CV_8U));
    return mask;
}

TextBlobList findTextBlobs(const cv::Mat& image)
{
    return findTextBlobsInMask(makeTextMask(image));
}

TextBlobList findTextBlobsInMask(const cv::Mat& mask)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    TextBlobList blobs;
    for (std::vector<cv::Point>& contour : contours) {
        const cv::Rect rect = cv::boundingRect(contour);
        if (!acceptedBox(rect))
            continue;
        cv::Mat blobMask = filledContourMask(contour, rect);
        if (thickestColumn(blobMask) > S::maxBlobThickness)
            continue;
        TextBlob blob;
        blob.contour = std::move(contour);
        blob.rect = rect;
        blob.mask = blobMask;
        measureBlob(blob);
        blobs.push_back(std::move(blob));
    }
    return blobs;
}

std::vector<TextSpan> linkSpans(TextBlobList& blobs)
{
    // Sorting must happen before any link is made, because links hold pointers to the blobs'
    // positions in the list.
    std::stable_sort(blobs.begin(), blobs.end(),
                     [](const TextBlob& a, const TextBlob& b) { return a.rect.y < b.rect.y; });

    std::vector<BlobLink> links;
    // Every unordered pair is tried once, so the cost is quadratic in the number of blobs.
    for (size_t i = 0; i < blobs.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const BlobLink link = candidateLink(&blobs[i], &blobs[j]);
            if (link.left)
                links.push_back(link);
        }
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const BlobLink& a, const BlobLink& b) { return a.score < b.score; });
    // Greedy from the best score: a link is kept only if neither end is already taken, so each
    // blob gets at most one successor and one predecessor.
    for (const BlobLink& link : links) {
        if (!link.left->succ && !link.right->pred) {
            link.left->succ = link.right;
            link.right->pred = link.left;
        }
    }

    std::vector<TextSpan> spans;
    for (TextBlob& blob : blobs) {
        // Each chain is walked from its head. The visited flag makes sure a chain reached again
        // from a later member yields nothing.
        TextBlob* current = &blob;
        while (current->pred)
            current = current->pred;
        TextSpan span;
        double width = 0;
        while (current && !current->visited) {
            span.push_back(current);
            current->visited = true;
            width += current->length();
            current = current->succ;
        }
        // Chains whose summed blob lengths do not exceed minSpanWidth are discarded, though their
        // blobs stay marked as visited.
        if (width > S::minSpanWidth)
            spans.push_back(std::move(span));
    }
    return spans;
}

std::vector<PointList> sampleSpans(int cols, int rows, const std::vector<TextSpan>& spans)
{
    std::vector<PointList> samples;
    samples.reserve(spans.size());
    for (const TextSpan& span : spans) {
        PointList points;
        for (const TextBlob* blob : span) {
            const std::vector<double> means = meanRows(blob->mask);
            const int width = blob->mask.cols;
            // Centres the sample grid in the blob. Example: width 20, step 8 gives start (19 % 8)
            // / 2 = 1, so samples fall at columns 1, 9 and 17.
            const int start = ((width - 1) % S::sampleStep) / 2;
            for (int c = start; c < width; c += S::sampleStep)
                points.emplace_back(blob->rect.x + c, blob->rect.y + means[c]);
        }
        samples.push_back(toNormalised(points, cols, rows));
    }
    return samples;
}

PointList toNormalised(const PointList& points, int cols, int rows)
{
    // Example: for 800 x 600 the scale is 2 / 800 = 0.0025, so pixel (800, 300) maps to (1, 0) and
    // the shorter side spans -0.75 to 0.75.
    const double scale = 2.0 / std::max(rows, cols);
    PointList out;
    out.reserve(points.size());
    for (const cv::Point2d& p : points)
        out.emplace_back((p.x - cols * 0.5) * scale, (p.y - rows * 0.5) * scale);
    return out;
}

PointList toPixels(const PointList& points, int cols, int rows)
{
    // Inverse of toNormalised: half the longer side scales back, and the image centre is added
    // again.
    const double half = std::max(rows, cols) * 0.5;
    PointList out;
    out.reserve(points.size());
    for (const cv::Point2d& p : points)
        out.emplace_back(p.x * half + cols * 0.5, p.y * half + rows * 0.5);
    return out;
}

} // namespace dewarp
