#pragma once

#include "AbsTesseractResult.h"

// The words Tesseract found in one region, in reading order (the recognition
// calls sort them before storing; the line segmentation relies on it).
class TesseractBlockResult : public AbsTesseractResult
{
public:
    std::vector<TesseractWord> words;

    TesseractBlockResult() = default;
    explicit TesseractBlockResult(std::vector<TesseractWord> w) : words(std::move(w)) {}

    void appendLines(std::vector<TesseractLine>& lines, int32_t gapFactor) const override;
    std::string toHtml(const LineRenderer& renderer, int32_t gapFactor) const override;
};
