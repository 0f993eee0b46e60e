#pragma once

#include "TesseractWord.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Reading order of two words: when their vertical centres are no further
// apart than their mean height they share a line and the one further left
// comes first; otherwise the higher one comes first. For skewed text this
// comparison is not a strict weak order (it can be cyclic), so std::sort,
// which relies on one, must not be used with it.
bool readingOrderLess(const TesseractWord& a, const TesseractWord& b);

// Sorts words into reading order with safeMergeSort().
void sortReadingOrder(std::vector<TesseractWord>& words);

// One text line as Tesseract found it: the words [begin, end) of a word
// vector and the line's baseline from (x1, y1) to (x2, y2).
struct TextLineSpan
{
    size_t begin = 0;
    size_t end = 0;
    int baselineX1 = 0;
    int baselineY1 = 0;
    int baselineX2 = 0;
    int baselineY2 = 0;
};

// Puts the words of every text line into reading order and keeps the lines
// in the order given (Tesseract's). Comparing words of the whole page lets the
// end of one skewed line pass for the same line as the start of the next, so
// words of neighbouring lines interleave; inside one line that cannot happen.
// Within a line the words are compared with readingOrderLess after the
// baseline's slope is taken out of their vertical positions, so a long
// skewed line still reads left to right; on a level baseline the order is
// exactly that of readingOrderLess. Words outside every span keep their place.
void sortReadingOrderWithinLines(std::vector<TesseractWord>& words,
                                 const std::vector<TextLineSpan>& lines);

// A stable bottom-up merge sort that only ever indexes inside the vector and
// makes a fixed number of passes, whatever less answers; the result is always
// a permutation of the input. For a comparison that is a strict weak order it
// is the ordinary stable sort.
template <typename T, typename Less>
void safeMergeSort(std::vector<T>& items, Less less)
{
    const size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer(n);
    std::vector<T>* from = &items;
    std::vector<T>* to = &buffer;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t i = lo;
            size_t j = mid;
            size_t k = lo;
            while (i < mid && j < hi) {
                // Take from the right run only when it is strictly first, so
                // equal words keep their order.
                if (less((*from)[j], (*from)[i]))
                    (*to)[k++] = std::move((*from)[j++]);
                else
                    (*to)[k++] = std::move((*from)[i++]);
            }
            while (i < mid)
                (*to)[k++] = std::move((*from)[i++]);
            while (j < hi)
                (*to)[k++] = std::move((*from)[j++]);
        }
        std::swap(from, to);
    }
    if (from != &items)
        items = std::move(*from);
}
