#pragma once

// Photographs of curved book pages, made up: lines of text drawn flat on a
// page, the page bent across its lines by a cubic sheet and seen through a
// pinhole camera straight above it.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace curvedpage {

// Twelve lines of a novel's opening.
std::vector<std::string> bookLines();

// Black text on a white page, width pixels wide; letters about 30 pixels high
// at scale 1.
cv::Mat flatPage(const std::vector<std::string>& lines, int width, double scale = 1.0);

// Height of the bent sheet above the flat page at x in [0, 1] (page widths).
double bend(double x, double alpha, double beta);

// The flat page bent with slopes alpha and beta and photographed into an
// image of the given size; the page fills about 85% of the image's width.
cv::Mat photograph(const cv::Mat& page, cv::Size image, double alpha, double beta);

// The book lines on a 1100-pixel page, bent with slopes 0.9 and -0.8 and
// photographed into 1200 x 1500 pixels: the page the dewarp tests straighten.
cv::Mat bookPhoto();

// The lines, each ended by a line feed.
std::string joinLines(const std::vector<std::string>& lines);

} // namespace curvedpage
