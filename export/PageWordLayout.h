#pragma once

#include "ExportPage.h"

#include <QRect>

#include <vector>

// The words of one page grouped as the page formats write them: areas (runs
// of words of one block: a text block or a table cell) holding lines (runs of
// words of one line), each with the box around its words in whole pixels.
struct PageLayoutLine
{
    QRect box;
    std::vector<const PageWord*> words;
};

struct PageLayoutArea
{
    QRect box;
    std::vector<PageLayoutLine> lines;
};

struct PageLayout
{
    // The page image's size in pixels (the upright page the boxes are in).
    QSize pageSize;
    // The path of the page image.
    QString image;
    std::vector<PageWord> words;
    std::vector<PageLayoutArea> areas;
    // The main recognition language ("eng" when none is known).
    QString language;
};

// A word box in whole pixels, at least one pixel wide and high.
QRect pixelBox(const QRectF& box);

// The page's words as the user left them, grouped (words without a box are
// left out).
PageLayout pageLayoutOf(const ExportPage& page);
