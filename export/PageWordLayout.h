#pragma once

#include "ExportPage.h"

#include <QRect>

#include <memory>
#include <vector>

// The words of one page grouped as the page formats write them: areas (runs
// of words of one block: a text block or a table cell) holding lines (runs of
// words of one line), each with the box around its words in whole pixels of
// the page image the format names.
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
    // The page image the format names and its size in pixels as the file
    // stores them: every box of the layout is in these pixels.
    QString image;
    QSize imageSize;
    // The page's number (from 1) in the document image names when the page
    // is one of a PDF or a TIFF of several pages; 0 when image is the page.
    int documentPage = 0;
    // The page image is a dewarped page made again for the export (a
    // temporary file, kept while temporary lives): the format writes it
    // beside its own file and names that copy.
    bool dewarped = false;
    std::shared_ptr<QTemporaryDir> temporary;
    // Counter-clockwise degrees (0, 90, 180 or 270) by which the text stands
    // turned in the image: a page scanned sideways or upside down, named as
    // stored, has its boxes on the turned text and says how it is turned.
    int textAngle = 0;
    // The upright page's size and the clockwise quarter turns that make the
    // stored image upright.
    QSize pageSize;
    int storedTurns = 0;
    // The words with their boxes on the upright page.
    std::vector<PageWord> words;
    std::vector<PageLayoutArea> areas;
    // The main recognition language ("eng" when none is known).
    QString language;
};

// A word box in whole pixels, at least one pixel wide and high.
QRect pixelBox(const QRectF& box);

// A box of the upright page in whole pixels of the layout's image.
QRect imageBox(const PageLayout& layout, const QRectF& uprightBox);

// The page's words as the user left them, grouped (words without a box are
// left out), with the image they are on (preparePage).
PageLayout pageLayoutOf(const ExportPage& page);

// The name under which a format whose file is at outputPath names the page
// image of page pageNo (from 1). A dewarped page's image is copied beside the
// output as "<output name without its extension>-page<pageNo>-dewarped.jpg"
// and named by that file name (relative to the output), which goes to
// *sideFile; any other page names its source's path. Empty (and *error set)
// when the copy cannot be written.
QString placePageImage(const PageLayout& layout, const QString& outputPath, int pageNo, QString* sideFile,
                       QString* error);
