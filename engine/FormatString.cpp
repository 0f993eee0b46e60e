/*
 * Formats into a 256-byte stack buffer first; only when the output does not fit does it format
 * again, straight into the string.
 */
#include "FormatString.h"

#include <cstdarg>
#include <cstdio>

std::string formatString(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf uses up a va_list, so a copy is kept for the second pass.
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (needed < 0) {
        va_end(again);
        return out;
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        out.assign(small, static_cast<size_t>(needed));
    } else {
        out.resize(static_cast<size_t>(needed));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}
