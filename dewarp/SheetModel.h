#pragma once

#include "TextSpans.h"

#include <array>
#include <vector>

#include <opencv2/core.hpp>

namespace dewarp {

// The pinhole camera of the sheet model, in normalised image units:
// focal length 1.2, principal point at the image centre, no distortion.
const cv::Matx33d& cameraMatrix();

// The working image's corners in pixels: (0,0), (0,rows), (cols,rows), (cols,0).
PointList pageOutline(int cols, int rows);

// What the sheet model must reproduce: the page frame's corners (top-left,
// top-right, bottom-right, bottom-left) in normalised image coordinates,
// each span's offset down the page and each sample's offset along it.
struct KeypointData
{
    std::array<cv::Point2d, 4> corners;
    std::vector<double> spanY;
    std::vector<std::vector<double>> spanX;
};

// The parameter vector and its layout: rotation (3), translation (3), the
// two cubic slopes, one y offset per span, one x offset per sample.
struct SheetParams
{
    std::vector<double> values;
    int rvecCount = 3;
    int tvecCount = 3;
    int cubicCount = 2;
    int nspans = 0;
    int npts = 0;
    int nparams = 0;
    std::vector<int> spanCounts;
};

KeypointData keypointsFromSamples(int cols, int rows, const PointList& outline,
                                  const std::vector<PointList>& samples);

// Fills params from the keypoints and returns the rough page size (width, height).
cv::Point2d defaultSheetParams(const KeypointData& keypoints, SheetParams& params);

// The points corners[0] followed by every sample, the fit's targets.
PointList destinationPoints(const KeypointData& keypoints, const std::vector<PointList>& samples);

// Projects the sheet points (xs[i], ys[i]) with the model of params
// (entries 0 to 7) into normalised image coordinates.
PointList projectSheetPoints(const std::vector<double>& xs, const std::vector<double>& ys,
                             const double* params);

// Sum of squared distances between the projected keypoints and the
// destination points (data: a PointList; context: the SheetParams layout).
double sheetError(const double* params, int n, void* data, void* context);

// Squared distance between the projection of the sheet point (size[0],
// size[1]) and the one target point (data: a PointList; context: the
// SheetParams holding the fitted vector).
double cornerError(const double* size, int n, void* data, void* context);

} // namespace dewarp
