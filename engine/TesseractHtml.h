#pragma once

#include "AbsTesseractResult.h"

#include <string>
#include <vector>

// The recognition HTML of one image is one "<div>…</div>" per result, in
// page order: block text with "&nbsp;" between words and segments, "<br/>"
// at new lines, low-confidence words on a pale yellow background, and tables
// as HTML tables with colspan, rowspan and width. Only "&amp;", "&lt;",
// "&gt;" and "&nbsp;" appear as character references.

// Words below this confidence are highlighted.
inline constexpr float kHighlightBelowConfidence = 90.0f;

// Gap factor the recognition run renders with.
inline constexpr int32_t kDefaultGapFactor = 5;

// Trims CR, LF, tab and space at both ends, escapes "&", "<" and ">" (in that
// order) and turns every line break (CRLF or LF) into "<br/>" and a line feed.
std::string escapeWordHtml(const std::string& text);

// The default segment renderer: escaped words joined by "&nbsp;", each word
// of confidence below 90 wrapped in the highlight span.
std::string renderLineHtml(const TesseractLine& line);

// The plain text of a segment: the words' texts joined by one space.
std::string lineText(const TesseractLine& line);

// The HTML of a whole image: "<div>" + toHtml + "</div>" for every result.
std::string tesseract_results2html(const TesseractResults& results,
                                   int32_t gapFactor = kDefaultGapFactor,
                                   const LineRenderer& renderer = LineRenderer());

// All line segments of a whole image, every result's in order.
std::vector<TesseractLine> tesseract_results2lines(const TesseractResults& results,
                                                   int32_t gapFactor = kDefaultGapFactor);
