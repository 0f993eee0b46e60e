#include "PageWordLayout.h"

#include <QImageReader>

#include <cmath>

QRect pixelBox(const QRectF& box)
{
    const int left = int(std::floor(box.left()));
    const int top = int(std::floor(box.top()));
    const int right = std::max(left + 1, int(std::ceil(box.right())));
    const int bottom = std::max(top + 1, int(std::ceil(box.bottom())));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

PageLayout pageLayoutOf(const ExportPage& page)
{
    PageLayout layout;
    PageGeometry geometry;
    layout.words = pageWordsAsLeft(page, &geometry);
    layout.image = page.pageImage;
    if (geometry.known()) {
        layout.pageSize = QSize(geometry.pageWidth, geometry.pageHeight);
    } else {
        QImageReader reader(page.pageImage);
        layout.pageSize = reader.size();
    }
    layout.language = page.languages.section(QLatin1Char('+'), 0, 0);
    if (layout.language.isEmpty())
        layout.language = QStringLiteral("eng");
    const PageWord* previous = nullptr;
    for (const PageWord& w : layout.words) {
        if (w.box.isEmpty() || w.text.isEmpty())
            continue;
        const QRect box = pixelBox(w.box);
        if (!previous || previous->block != w.block) {
            layout.areas.emplace_back();
            layout.areas.back().box = box;
        }
        PageLayoutArea& area = layout.areas.back();
        if (!previous || previous->block != w.block || previous->line != w.line) {
            area.lines.emplace_back();
            area.lines.back().box = box;
        }
        area.box = area.box.united(box);
        area.lines.back().box = area.lines.back().box.united(box);
        area.lines.back().words.push_back(&w);
        previous = &w;
    }
    return layout;
}
