#include "TesseractTableResult.h"

#include "FormatString.h"

#include <algorithm>
#include <map>

void TesseractTableResult::appendLines(std::vector<TesseractLine>& lines, int32_t gapFactor) const
{
    for (const auto& row : rows) {
        for (const TesseractTableCell& cell : row)
            cell.block.appendLines(lines, gapFactor);
    }
}

std::vector<int32_t> TesseractTableResult::columnPercents() const
{
    std::vector<int32_t> percents;
    const size_t n = colBounds.size();
    if (n < 2)
        return percents;
    const int64_t total = int64_t(colBounds[n - 1]) - colBounds[0];
    if (total == 0)
        return percents;
    percents.reserve(n - 1);
    for (size_t i = 0; i + 1 < n; ++i)
        percents.push_back(int32_t((int64_t(colBounds[i + 1]) - colBounds[i]) * 100 / total));
    return percents;
}

namespace {

// Which grid columns of each row are covered by cells from rows above:
// row -> (start column -> column count).
class Occupancy
{
public:
    explicit Occupancy(size_t rowCount) : m_rows(rowCount) {}

    void cover(size_t row, int64_t column, int64_t count)
    {
        // Rows past the table are never laid out, so a huge rowspan (from a
        // damaged project file) records nothing there.
        if (row < m_rows.size())
            m_rows[row][column] = count;
    }

    // The first column at or after column that no cell from above covers.
    int64_t skipCovered(size_t row, int64_t column) const
    {
        const auto& covered = m_rows[row];
        for (auto it = covered.find(column); it != covered.end(); it = covered.find(column)) {
            // A count below 1 can come only from a damaged file; stepping one
            // column keeps the walk finite.
            column += std::max<int64_t>(it->second, 1);
        }
        return column;
    }

private:
    std::vector<std::map<int64_t, int64_t>> m_rows;
};

int32_t spanPercent(const std::vector<int32_t>& percents, int64_t column, int64_t colspan)
{
    int64_t width = 0;
    const int64_t last = std::min<int64_t>(column + colspan, int64_t(percents.size()));
    for (int64_t i = std::max<int64_t>(column, 0); i < last; ++i)
        width += percents[size_t(i)];
    return int32_t(width);
}

} // namespace

std::string TesseractTableResult::toHtml(const LineRenderer& renderer, int32_t gapFactor) const
{
    const std::vector<int32_t> percents = columnPercents();
    Occupancy occupancy(rows.size());

    std::string out = "<table border=\"1\" cellspacing=\"0\" style=\"width:100%\">\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        out += "<tr>\n";
        int64_t column = occupancy.skipCovered(i, 0);
        for (const TesseractTableCell& cell : rows[i]) {
            const int32_t width = spanPercent(percents, column, cell.colspan);
            out += formatString("<td colspan=\"%d\" rowspan=\"%d\" width=\"%d%%\">",
                                cell.colspan, cell.rowspan, width);
            out += cell.block.toHtml(renderer, gapFactor);
            out += "</td>\n";
            for (int64_t k = 1; k < cell.rowspan && i + size_t(k) < rows.size(); ++k)
                occupancy.cover(i + size_t(k), column, cell.colspan);
            column = occupancy.skipCovered(i, column + cell.colspan);
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
    return out;
}
