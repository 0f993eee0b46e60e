#pragma once

#include <memory>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

// Owning handles for the C and C++ objects of Tesseract and Leptonica, so
// that every path out of a recognition call, the failing ones included, ends
// the engine and frees the image.

struct TessBaseApiDeleter
{
    void operator()(tesseract::TessBaseAPI* api) const
    {
        api->End();
        delete api;
    }
};
using TessBaseApiPtr = std::unique_ptr<tesseract::TessBaseAPI, TessBaseApiDeleter>;

struct PixDeleter
{
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

using ResultIteratorPtr = std::unique_ptr<tesseract::ResultIterator>;

// Text that Tesseract allocates with new[] for the caller.
using TessTextPtr = std::unique_ptr<char[]>;
