#pragma once

// Generated pages with ruled tables for the table tests and the table
// benchmark: text and table cells drawn with QPainter in DejaVu Sans, every
// cell framed by its own rulings, so that a merged cell has no ruling inside.

#include <QImage>
#include <QString>

#include <vector>

namespace tablepages {

struct Cell
{
    int row = 0;
    int col = 0;
    int rowspan = 1;
    int colspan = 1;
    QString text;
    bool alignRight = false;
};

struct Table
{
    int left = 0;
    int top = 0;
    std::vector<int> colWidths;
    std::vector<int> rowHeights;
    std::vector<Cell> cells; // must cover every grid position once

    int width() const
    {
        int w = 0;
        for (int c : colWidths)
            w += c;
        return w;
    }
    int height() const
    {
        int h = 0;
        for (int r : rowHeights)
            h += r;
        return h;
    }
    int x(int col) const
    {
        int v = left;
        for (int i = 0; i < col; ++i)
            v += colWidths[size_t(i)];
        return v;
    }
    int y(int row) const
    {
        int v = top;
        for (int i = 0; i < row; ++i)
            v += rowHeights[size_t(i)];
        return v;
    }
};

struct TextLine
{
    int x = 0;
    int baseline = 0;
    QString text;
};

struct Page
{
    int width = 1600;
    int height = 1200;
    int fontPx = 40;
    int rulingWidth = 3;
    std::vector<TextLine> lines;
    std::vector<Table> tables;
};

// The page: its lines, and every table cell's text framed by its own rulings.
QImage draw(const Page& page);

// A paragraph, a table of four rows and three columns whose header spans the
// whole width and whose numbers are right-aligned, and a paragraph below.
Page paragraphTableParagraph();

} // namespace tablepages
