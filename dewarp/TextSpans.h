#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace dewarp {

// One accepted contour of the text mask: a word or a run of close words.
struct TextBlob
{
    std::vector<cv::Point> contour; // outer contour, working-image pixels
    cv::Rect rect;                  // bounding rectangle of the contour
    cv::Mat mask;                   // CV_8U rect.height x rect.width, 1 inside, 0 outside
    cv::Point2d center;             // centroid of the contour
    cv::Point2d tangent;            // unit vector along the long axis, sign as decomposed
    double angle = 0;               // atan2(tangent.y, tangent.x)
    struct Range
    {
        double low = 0;
        double high = 0;
    } localRange;                   // extent along the tangent, measured from center
    cv::Point2d point0;             // center + tangent * localRange.low
    cv::Point2d point1;             // center + tangent * localRange.high
    TextBlob* pred = nullptr;       // linked neighbours, into the same blob list
    TextBlob* succ = nullptr;
    bool visited = false;

    double length() const { return localRange.high - localRange.low; }
};

// The blob list owns its blobs; links and spans point into it, so it must
// neither move nor be destroyed while they are in use.
using TextBlobList = std::vector<TextBlob>;

// A candidate link between two blobs; a lower score is better.
struct BlobLink
{
    double score;
    TextBlob* left;
    TextBlob* right;
};

// The blobs of one text line, first to last; it does not own them.
using TextSpan = std::vector<const TextBlob*>;

using PointList = std::vector<cv::Point2d>;

// 255 where the BGR working image has text (letters smeared into blobs), 0
// elsewhere.
cv::Mat makeTextMask(const cv::Mat& image);

// The accepted blobs of the working image's text mask, in contour order.
TextBlobList findTextBlobs(const cv::Mat& image);

// The same for a ready text mask (CV_8U, text non-zero).
TextBlobList findTextBlobsInMask(const cv::Mat& mask);

// Sorts the blobs by their top edge, links them left to right, and returns
// the chains that are long enough to be text lines.
std::vector<TextSpan> linkSpans(TextBlobList& blobs);

// Samples every span along its centre line; the points come back in the
// normalised coordinates of an image of cols x rows, one list per span.
std::vector<PointList> sampleSpans(int cols, int rows, const std::vector<TextSpan>& spans);

// Pixel points of a cols x rows image to normalised coordinates (centre at
// 0, the longer side from -1 to +1), and back.
PointList toNormalised(const PointList& points, int cols, int rows);
PointList toPixels(const PointList& points, int cols, int rows);

} // namespace dewarp
