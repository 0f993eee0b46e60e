#pragma once

#include "AbsTesseractResult.h"
#include "TesseractHandles.h"

#include <atomic>
#include <string>
#include <vector>

// Recognises the whole working image at imagePath as one text block.
// tdataPath is the folder of the ".traineddata" files and imagePath a path in
// the local 8-bit encoding; langs is a "+"-joined list of language keys
// ("eng+deu"). Each thread keeps one engine between calls (loading the
// language data costs about a fifth of a page), emptied after each page and
// loaded again when other data or languages are asked for; calls may run on
// several threads at once, and a page reads as on a fresh engine.
// Returns exactly one TesseractBlockResult (possibly without words), or an
// empty vector with *err set to "tesseract_img2html failed. " and the reason.
// Never throws; err is left alone on success. When cancel is given and
// raised while the page is recognised, the call stops soon after and fails
// with "tesseract_img2html failed. cancelled".
TesseractResults tesseract_img2html(const char* tdataPath, const char* langs,
                                    const char* imagePath, std::string* err = nullptr,
                                    const std::atomic<bool>* cancel = nullptr);

// tesseract_img2html for a page already in memory, as pixRead makes it of
// an image file (make_working_image hands such a page over): the same
// result as tesseract_img2html on that file, without decoding it. The page
// is only read. Failures begin "tesseract_pix2html failed. ".
TesseractResults tesseract_pix2html(const char* tdataPath, const char* langs, Pix* page,
                                    std::string* err = nullptr, const std::atomic<bool>* cancel = nullptr);

// Runs recognition on an initialised engine that has an image (and maybe a
// rectangle) set and appends the words found to words in reading order:
// Tesseract's text lines in the order it reads them, the words of each line
// sorted left to right (sortReadingOrderWithinLines). A failure part-way
// keeps the words gathered so far, unsorted.
void tesseract_collectwords(tesseract::TessBaseAPI& engine, std::vector<TesseractWord>& words);

// Creates and initialises an engine the way every recognition call does
// (engine mode 3, no configuration files, no variables). Throws
// std::runtime_error("TessBaseAPI init failed.") when Init fails.
TessBaseApiPtr initTessEngine(const char* tdataPath, const char* langs);

// Lends the calling thread's kept engine for tdataPath and langs for one
// page (the one tesseract_img2html uses; started when the thread has none,
// or one loaded from other data or languages). Given back emptied when the
// caller calls giveBack() after the page went through, dropped otherwise.
// The borrower sets images and rectangles only, never variables or the page
// mode, so that the next page reads as on a fresh engine. Throws as
// initTessEngine does.
class TessEngineLoan
{
public:
    TessEngineLoan(const char* tdataPath, const char* langs);
    ~TessEngineLoan();
    TessEngineLoan(const TessEngineLoan&) = delete;
    TessEngineLoan& operator=(const TessEngineLoan&) = delete;

    tesseract::TessBaseAPI& operator*() const { return *m_engine; }
    tesseract::TessBaseAPI* operator->() const { return m_engine.get(); }
    void giveBack() { m_giveBack = true; }

private:
    TessBaseApiPtr m_engine;
    std::string m_key;
    bool m_giveBack = false;
};
