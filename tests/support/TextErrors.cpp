/*
 * Normalises white space and scores recognised text against the drawn text by character edit
 * distance.
 */
#include "TextErrors.h"

namespace texterrors {

std::string normaliseSpaces(const std::string& text)
{
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // Runs of white space collapse to one blank, and leading and trailing ones vanish: "
            // a \n b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

double characterErrorRate(const std::string& read, const std::string& drawn)
{
    const std::string a = normaliseSpaces(read), b = normaliseSpaces(drawn);
    // The rate is per drawn character, so it can exceed 1 when more is read than was drawn.
    return b.empty() ? 0.0 : double(editDistance(a, b)) / double(b.size());
}

} // namespace texterrors
