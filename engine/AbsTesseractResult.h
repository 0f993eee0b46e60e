#pragma once

#include "TesseractWord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Turns one line segment into HTML. An empty function stands for the default
// renderer, renderLineHtml().
using LineRenderer = std::function<std::string(const TesseractLine&)>;

// One recognised region of a page: a text block or a table. Results are held
// and deleted through a base pointer.
class AbsTesseractResult
{
public:
    virtual ~AbsTesseractResult() = default;

    // Appends the result's line segments to lines. A word gap of at least
    // gapFactor running line heights splits a visual line into segments.
    virtual void appendLines(std::vector<TesseractLine>& lines, int32_t gapFactor) const = 0;

    // The result's recognition HTML (UTF-8).
    virtual std::string toHtml(const LineRenderer& renderer, int32_t gapFactor) const = 0;

protected:
    AbsTesseractResult() = default;
    AbsTesseractResult(const AbsTesseractResult&) = default;
    AbsTesseractResult(AbsTesseractResult&&) = default;
    AbsTesseractResult& operator=(const AbsTesseractResult&) = default;
    AbsTesseractResult& operator=(AbsTesseractResult&&) = default;
};

// The results of one image, in page order; each pointer owns its result.
using TesseractResults = std::vector<std::unique_ptr<AbsTesseractResult>>;
