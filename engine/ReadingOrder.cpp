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
