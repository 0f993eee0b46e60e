/*
 * Renders a Page to an RGB image. Free text lines are drawn at their baselines. Each table cell
 * then gets a box spanning its rows and columns, with its text vertically centred and padded from
 * the sides, and a ruling drawn around the box. paragraphTableParagraph builds one fixed sample
 * page for draw().
 */
#include "TablePages.h"

#include <QFont>
#include <QPainter>

namespace tablepages {

QImage draw(const Page& page)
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
    // Half a letter of room between the text and the side rulings: 20 pixels at the default
    // 40-pixel size.
    const int pad = page.fontPx / 2;
    for (const Table& t : page.tables) {
        for (const Cell& c : t.cells) {
            // The box runs from the cell's first grid line to the line after its last spanned row
            // and column. With left 120 and widths 520, 380 and 380, a column-0 cell spanning 3
            // runs from x 120 to 1400.
            const QRect box(QPoint(t.x(c.col), t.y(c.row)),
                            QPoint(t.x(c.col + c.colspan), t.y(c.row + c.rowspan)));
            p.setPen(Qt::black);
            p.drawText(box.adjusted(pad, 0, -pad, 0),
                       Qt::AlignVCenter | (c.alignRight ? Qt::AlignRight : Qt::AlignLeft), c.text);
            // The ruling pen is set per cell after the text pen. Edges shared by neighbouring
            // cells are therefore drawn twice, in the same place.
            p.setPen(QPen(Qt::black, page.rulingWidth, Qt::SolidLine, Qt::SquareCap));
            p.drawRect(box);
        }
    }
    p.end();
    return image;
}

Page paragraphTableParagraph()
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
    // Each entry is {row, col, rowspan, colspan, text, alignRight}. The first spans all three
    // columns of row 0.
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
    // These lines go below the table, which ends at y 300 + 4 × 110 = 740.
    page.lines.push_back({80, 1000, QStringLiteral("Signed by the station manager")});
    page.lines.push_back({80, 1060, QStringLiteral("on a yellow summer morning")});
    return page;
}

} // namespace tablepages
