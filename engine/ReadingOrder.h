#pragma once

#include "TesseractWord.h"

#include <algorithm>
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
