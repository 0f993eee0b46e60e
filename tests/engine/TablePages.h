#pragma once

// Generated pages with ruled tables for the table tests and the table
// benchmark: text and table cells drawn with QPainter in DejaVu Sans, every
// cell framed by its own rulings, so that a merged cell has no ruling inside.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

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

inline QImage draw(const Page& page)
{
    QImage image(page.width, page.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(page.fontPx);
    p.setFont(font);
    p.setPen(Qt::black);
    for (const TextLine& line : page.lines)
        p.drawText(line.x, line.baseline, line.text);
    const int pad = page.fontPx / 2;
    for (const Table& t : page.tables) {
        for (const Cell& c : t.cells) {
            const QRect box(QPoint(t.x(c.col), t.y(c.row)),
                            QPoint(t.x(c.col + c.colspan), t.y(c.row + c.rowspan)));
            p.setPen(Qt::black);
            p.drawText(box.adjusted(pad, 0, -pad, 0),
                       Qt::AlignVCenter | (c.alignRight ? Qt::AlignRight : Qt::AlignLeft), c.text);
            p.setPen(QPen(Qt::black, page.rulingWidth, Qt::SolidLine, Qt::SquareCap));
            p.drawRect(box);
        }
    }
    p.end();
    return image;
}

// "col:colspan x rowspan" of every cell, rows joined by " / ", the layout
// column being the first one of its row not covered from above.
inline QString structureOf(const Table& t)
{
    QStringList rows;
    for (size_t r = 0; r < t.rowHeights.size(); ++r) {
        QStringList cells;
        for (int col = 0; col < int(t.colWidths.size()); ++col) {
            for (const Cell& c : t.cells) {
                if (c.row == int(r) && c.col == col)
                    cells << QStringLiteral("%1:%2x%3").arg(c.col).arg(c.colspan).arg(c.rowspan);
            }
        }
        rows << cells.join(' ');
    }
    return rows.join(QStringLiteral(" / "));
}

// A paragraph, a table of four rows and three columns whose header spans the
// whole width and whose numbers are right-aligned, and a paragraph below.
inline Page paragraphTableParagraph()
{
    Page page;
    page.width = 1600;
    page.height = 1400;
    page.lines = {{80, 120, QStringLiteral("Quarterly report of the river office")},
                  {80, 180, QStringLiteral("prepared for the village meeting")}};
    Table t;
    t.left = 120;
    t.top = 300;
    t.colWidths = {520, 380, 380};
    t.rowHeights = {110, 110, 110, 110};
    t.cells = {{0, 0, 1, 3, QStringLiteral("Summer deliveries")},
               {1, 0, 1, 1, QStringLiteral("Coffee")},
               {1, 1, 1, 1, QStringLiteral("120"), true},
               {1, 2, 1, 1, QStringLiteral("4500"), true},
               {2, 0, 1, 1, QStringLiteral("Paper")},
               {2, 1, 1, 1, QStringLiteral("75"), true},
               {2, 2, 1, 1, QStringLiteral("980"), true},
               {3, 0, 1, 1, QStringLiteral("Water")},
               {3, 1, 1, 1, QStringLiteral("300"), true},
               {3, 2, 1, 1, QStringLiteral("2210"), true}};
    page.tables = {t};
    page.lines.push_back({80, 1000, QStringLiteral("Signed by the station manager")});
    page.lines.push_back({80, 1060, QStringLiteral("on a yellow summer morning")});
    return page;
}

} // namespace tablepages
