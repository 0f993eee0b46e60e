/*
 * Turns recognised words into HTML and plain text. escapeWordHtml trims and escapes one word's
 * text, and renderLineHtml builds a segment from escaped words, highlighting those of low
 * confidence. The two whole-image functions walk the results in page order and hand each non-null
 * result to its own toHtml or appendLines.
 */
#include "TesseractHtml.h"

namespace {

bool isTrimmed(char c)
{
    return c == '\r' || c == '\n' || c == '\t' || c == ' ';
}

// The span opening and closing that wrap a low-confidence word.
constexpr char kHighlightOpen[] = "<span style=\"background-color:#FFFFAB\">";
constexpr char kHighlightClose[] = "</span>";

} // namespace

std::string escapeWordHtml(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Text that is empty or only whitespace trims to nothing and gives an empty string.
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;

    // One pass gives the same text as the replacements in turn ("&" first,
    // then "<", ">", and the line breaks): none of them produces a character
    // that a later one would match again.
    std::string out;
    out.reserve(end - begin + 8);
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r':
            // Only a CR directly followed by LF becomes a break, and ++i skips that LF; a lone CR
            // is copied unchanged.
            if (i + 1 < end && text[i + 1] == '\n') {
                out += "<br/>\n";
                ++i;
            } else {
                out += c;
            }
            break;
        case '\n': out += "<br/>\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string renderLineHtml(const TesseractLine& line)
{
    std::string out;
    for (const TesseractWord& word : line.words) {
        // The separator depends on output so far, so a leading word that escapes to nothing,
        // without highlight, adds no "&nbsp;" before the next word.
        if (!out.empty())
            out += "&nbsp;";
        // The comparison is strict: 89.9 is highlighted, 90 is not.
        if (word.confidence < kHighlightBelowConfidence) {
            out += kHighlightOpen;
            out += escapeWordHtml(word.text);
            out += kHighlightClose;
        } else {
            out += escapeWordHtml(word.text);
        }
    }
    return out;
}

std::string lineText(const TesseractLine& line)
{
    std::string out;
    for (size_t i = 0; i < line.words.size(); ++i) {
        if (i > 0)
            out += ' ';
        // The raw text is used, neither trimmed nor escaped.
        out += line.words[i].text;
    }
    return out;
}

std::string tesseract_results2html(const TesseractResults& results, int32_t gapFactor,
                                   const LineRenderer& renderer)
{
    std::string out;
    for (const auto& result : results) {
        out += "<div>";
        // A null result still yields an empty "<div></div>", keeping one div per entry.
        if (result)
            out += result->toHtml(renderer, gapFactor);
        out += "</div>";
    }
    return out;
}

std::vector<TesseractLine> tesseract_results2lines(const TesseractResults& results,
                                                   int32_t gapFactor)
{
    std::vector<TesseractLine> lines;
    for (const auto& result : results) {
        // Each result numbers its lines from 0, so line numbers repeat across results.
        if (result)
            result->appendLines(lines, gapFactor);
    }
    return lines;
}
