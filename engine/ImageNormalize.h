#pragma once

#include <string>

#include <opencv2/core.hpp>

// Normalises the image at srcPath into a working JPEG at dstPath (quality
// 100) whose text lines are about 30 pixels high (an image with an alpha
// channel is put on white first): the longer side is scaled
// to max(W, H) * 30 / measured line height, kept within 1024 to 6144; a page
// without measurable lines keeps its size. toGray makes it grey, binarize grey
// and then black and white (Otsu). Paths are in the local 8-bit encoding.
// Returns true when the working image was written. On failure *err becomes
// "tesseract_transimg failed." followed by the reason. *info receives the
// size change, "(W0,H0)->(W,H)". Never throws.
bool tesseract_transimg(const char* srcPath, const char* dstPath, bool toGray, bool binarize,
                        std::string* err = nullptr, std::string* info = nullptr);

// Text mask of a BGR image (text white on black) with table rulings removed,
// so that they do not count as text lines. Returns false if a step failed;
// textMask then holds what the steps before the failure left in it.
bool remove_ruling_lines(const cv::Mat& image, cv::Mat& textMask);

// Median height of the text lines of a text mask (lines merged into blobs by
// a 35 x 1 dilation; only blobs at least five times wider than high, not
// counting the 34 pixels the dilation adds, count), or 0 when there is none.
// Specks smaller than a third of the letter height are left out first, and
// the lines of a page skewed by up to 3 degrees are measured at their own
// slope; a level page without marks that small measures exactly as the
// plain rule says.
int median_textline_height(const cv::Mat& mask);
