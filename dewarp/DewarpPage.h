#pragma once

#include "Praxis.h"

#include <opencv2/core.hpp>

namespace dewarp {

// Seconds per stage of one dewarp, and the size of its model fit.
struct DewarpTimings
{
    double read = 0;    // reading the image, making the working copy
    double spans = 0;   // text mask, blobs, spans and samples
    double fit = 0;     // fitting the sheet model
    double measure = 0; // measuring the page
    double remap = 0;   // remapping at full size
    double write = 0;   // writing the output
    int parameters = 0; // unknowns of the model fit
    int spanCount = 0;
};

// Optional limits and measurements for one dewarp; the defaults are what
// the program uses.
struct DewarpOptions
{
    PraxisOptions fit;                 // evaluation limit 0: derived from the unknowns
    PraxisStats* fitStats = nullptr;   // filled with what the model fit did, when given
    DewarpTimings* timings = nullptr;  // filled with the stage times, when given
};

// Reads the image at sourcePath, straightens its curved text lines and
// writes the result, in grey, to targetPath (the engine binarises it as it
// does every page: a fixed local threshold here ate the thin strokes of
// blurred photos). Both paths are in
// the local 8-bit encoding. Returns true when the target was written; on
// every failure (unreadable source, no text line, a fit that does not
// converge, an OpenCV error, a write error) it returns false and leaves the
// source untouched. Never throws; safe to call on several threads at once.
bool dewarpPage(const char* sourcePath, const char* targetPath);
bool dewarpPage(const char* sourcePath, const char* targetPath, const DewarpOptions& options);

// Whole-number reduction factor from a full image to the working image.
int workingScale(int cols, int rows);

// Output size (width, height) for a fitted page size and the full image's
// row count: both multiples of the grid step.
cv::Size outputSize(double pageWidth, double pageHeight, int rows);

} // namespace dewarp
