#pragma once

// How far a recognised text is from the text that was drawn.

#include <algorithm>
#include <string>
#include <vector>

namespace texterrors {

// Levenshtein distance between two sequences (characters of a string, words
// of a list): insertions, deletions and substitutions, each costing one.
template <typename Seq>
int editDistance(const Seq& a, const Seq& b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (int j = 0; j <= int(b.size()); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= int(a.size()); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= int(b.size()); ++j) {
            const int above = row[size_t(j)];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// Words separated by single blanks, no other white space.
std::string normaliseSpaces(const std::string& text);

// Edit distance between what was read and what was drawn, white space
// normalised, per drawn character; 0 when nothing was drawn.
double characterErrorRate(const std::string& read, const std::string& drawn);

} // namespace texterrors
