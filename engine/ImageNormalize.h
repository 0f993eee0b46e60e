#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "PageGeometry.h"
#include "PageUpright.h"
#include "TesseractHandles.h"

// Normalises the image at srcPath into a working JPEG at dstPath (quality
// 100) whose text lines are 20 to 30 pixels high (an image with an alpha
// channel is put on white first): lines above 30 pixels are scaled down to
// 30 (the longer side to max(W, H) * 30 / measured line height), lines below
// 20 up to 20 when the page's letters line up in text lines, lines between
// keep their size; the longer side is kept within 1024 to 6144, and a page
// without measurable lines keeps its size. A page without colour is written
// grey. toGray makes it grey, binarize grey and then black and white (Otsu).
// Paths are in the local 8-bit encoding.
// Returns true when the working image was written. On failure *err becomes
// "tesseract_transimg failed." followed by the reason. *info receives the
// size change, "(W0,H0)->(W,H)". Never throws.
bool tesseract_transimg(const char* srcPath, const char* dstPath, bool toGray, bool binarize,
                        std::string* err = nullptr, std::string* info = nullptr);

// What making a working image found out besides its outcome.
struct WorkingImageReport
{
    // Why no working image was written.
    enum Failure {
        NoFailure,
        Unreadable, // the file is no image the decoders can read
        NotWritten, // the working image could not be written
        Processing, // a step of the normalisation failed (the library's text is in detail)
    };
    Failure failure = NoFailure;
    // The library's own text for a failure, for the log; not for the user.
    std::string detail;
    // The source's size as stored, and the working image's.
    int width0 = 0;
    int height0 = 0;
    int width = 0;
    int height = 0;
    // The source was decoded at 1/reducedBy of its width and height.
    int reducedBy = 1;
    // The file ends before its image does; what it holds was used (the rest
    // of the page is white or, for JPEG, the decoder's grey).
    bool truncated = false;
    // The page is of one grey tone (within two levels): it holds nothing to
    // read, so it was neither measured nor scaled, and its recognition may
    // be skipped.
    bool blank = false;
    // The working image is the source file's page exactly as the engine
    // reads that file (an 8-bit PNG page without transparency, neither
    // turned, straightened nor scaled): the engine may read the source
    // instead of the working JPEG.
    bool sourceAsIs = false;
    // The page went to the caller in memory, as the engine reads the source
    // file, and no working image file was written (see make_working_image).
    bool handedOver = false;
    // What was done to make the page upright and straight (nothing unless
    // asked for), and how the page relates to the working image.
    UprightOutcome upright;
    PageGeometry geometry;
};

// tesseract_transimg with more to tell: the source is decoded at 1/reduceBy
// of its width and height (reduceBy >= 1; a JPEG file is decoded at that
// size directly, other files are scaled down right after decoding), and a
// PNG file cut short is decoded as far as it goes instead of failing.
// Returns true when the working image was written; report (optional) says
// what happened either way. With upright given, the page is first turned
// and straightened as it asks (make_page_upright), so that its lines are
// measured, and the page scaled, as they will be recognised.
// With asRead given, a page that is its source as is (sourceAsIs) is not
// written: *asRead receives it as the engine's image, exactly what pixRead
// makes of the source file (pixels, depth, resolution), which saves
// encoding the working image and decoding the page a second time; the
// report then says handedOver. Otherwise *asRead is left empty and the file
// is written. Never throws.
bool make_working_image(const char* srcPath, const char* dstPath, bool toGray, bool binarize, int reduceBy,
                        WorkingImageReport* report, const UprightRequest* upright = nullptr,
                        PixPtr* asRead = nullptr);

// The working image's size for the image at srcPath under the scaling its
// results were made with before low lines grew only to 20 pixels: any
// measured line height scaled to 30 pixels, the longer side kept within
// 1024 to 6144, and no turning or straightening. Results stored without
// their page geometry were made that way, so this maps their boxes back to
// the page. False when the image cannot be read. Never throws.
bool working_size_with_30_pixel_lines(const char* srcPath, int* width, int* height);

// True when the file is a JPEG file without its end-of-image marker or a PNG
// file without its closing chunk: it was cut short. Other files, and files
// that cannot be opened, give false.
bool image_file_truncated(const char* path);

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
