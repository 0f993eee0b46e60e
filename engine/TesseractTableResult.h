#pragma once

#include "TesseractBlockResult.h"

// One cell of a table row. A row lists only the cells that begin in it; a
// grid position covered by a cell from a row above has no entry of its own.
struct TesseractTableCell
{
    int32_t colspan = 1;
    int32_t rowspan = 1;
    int32_t width = 0; // pixel width of the cell rectangle; kept, not rendered
    TesseractBlockResult block;
};

// A ruled table: the grid lines and the cells, row by row, left to right.
class TesseractTableResult : public AbsTesseractResult
{
public:
    std::vector<int32_t> rowBounds; // y of the horizontal grid lines, ascending
    std::vector<int32_t> colBounds; // x of the vertical grid lines, ascending
    std::vector<std::vector<TesseractTableCell>> rows;

    // The line segments of every cell, rows in order, cells in order; line
    // numbers restart at 0 in every cell.
    void appendLines(std::vector<TesseractLine>& lines, int32_t gapFactor) const override;
    std::string toHtml(const LineRenderer& renderer, int32_t gapFactor) const override;

    // Width of every grid column in whole percent of the table width
    // (truncated, so the values may add up to less than 100). Empty when
    // there are fewer than two column bounds or the table has no width.
    std::vector<int32_t> columnPercents() const;
};
