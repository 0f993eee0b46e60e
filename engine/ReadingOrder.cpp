#include "ReadingOrder.h"

#include <cstdint>
#include <cstdlib>

// Integer arithmetic truncating toward zero, in 64 bits so that no box can
// overflow it.
bool readingOrderLess(const TesseractWord& a, const TesseractWord& b)
{
    const int64_t centerYA = (int64_t(a.top) + a.bottom) / 2;
    const int64_t centerYB = (int64_t(b.top) + b.bottom) / 2;
    const int64_t heightA = int64_t(a.bottom) - a.top;
    const int64_t heightB = int64_t(b.bottom) - b.top;
    if ((heightA + heightB) / 2 >= std::llabs(centerYA - centerYB)) {
        const int64_t centerXA = (int64_t(a.left) + a.right) / 2;
        const int64_t centerXB = (int64_t(b.left) + b.right) / 2;
        return centerXA < centerXB;
    }
    return centerYA < centerYB;
}

void sortReadingOrder(std::vector<TesseractWord>& words)
{
    safeMergeSort(words, readingOrderLess);
}

namespace {

// How far the baseline has risen or fallen at the word's centre since the
// line's start; 0 on a level baseline.
int64_t baselineDrift(const TesseractWord& word, const TextLineSpan& line)
{
    const int64_t run = int64_t(line.baselineX2) - line.baselineX1;
    if (run == 0)
        return 0;
    const int64_t centerX = (int64_t(word.left) + word.right) / 2;
    return (centerX - line.baselineX1) * (int64_t(line.baselineY2) - line.baselineY1) / run;
}

// Whether readingOrderLess takes the two words as standing on one line.
bool onOneLine(const TesseractWord& a, const TesseractWord& b)
{
    const int64_t heights = (int64_t(a.bottom) - a.top + int64_t(b.bottom) - b.top) / 2;
    return heights >= std::llabs((int64_t(a.top) + a.bottom) / 2 - (int64_t(b.top) + b.bottom) / 2);
}

void sortOneLine(std::vector<TesseractWord>& words, const TextLineSpan& line)
{
    // Sort levelled copies together with the index of their original.
    std::vector<std::pair<TesseractWord, size_t>> levelled;
    levelled.reserve(line.end - line.begin);
    for (size_t i = line.begin; i < line.end; ++i) {
        TesseractWord copy;
        const int64_t drift = baselineDrift(words[i], line);
        copy.left = words[i].left;
        copy.right = words[i].right;
        copy.top = int32_t(words[i].top - drift);
        copy.bottom = int32_t(words[i].bottom - drift);
        levelled.emplace_back(std::move(copy), i);
    }
    // A line some of whose words stand off its straight baseline by more
    // than their height (a curved line of a photographed page) keeps the
    // engine's order, which follows the curve: sorting would put the raised
    // ends of the line first.
    for (size_t i = 0; i < levelled.size(); ++i) {
        for (size_t j = i + 1; j < levelled.size(); ++j) {
            if (!onOneLine(levelled[i].first, levelled[j].first))
                return;
        }
    }
    safeMergeSort(levelled, [](const auto& a, const auto& b) { return readingOrderLess(a.first, b.first); });
    std::vector<TesseractWord> ordered;
    ordered.reserve(levelled.size());
    for (const auto& entry : levelled)
        ordered.push_back(std::move(words[entry.second]));
    std::move(ordered.begin(), ordered.end(), words.begin() + std::ptrdiff_t(line.begin));
}

} // namespace

void sortReadingOrderWithinLines(std::vector<TesseractWord>& words, const std::vector<TextLineSpan>& lines)
{
    for (const TextLineSpan& line : lines) {
        if (line.begin < line.end && line.end <= words.size())
            sortOneLine(words, line);
    }
}
