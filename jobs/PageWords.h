#pragma once

#include "AbsTesseractResult.h"
#include "PageGeometry.h"

#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

// One word of an item on its page: its box in the pixels of the page image
// the user sees, its confidence (0 to 100) and its text. Words come in
// reading order; block numbers the region the word is in (a text block or
// one table cell) and line the line it is on, both counting from 0 over the
// whole page, so equal numbers always mean the same region or line.
struct PageWord
{
    QRectF box;
    double confidence = 0.0;
    QString text;
    int block = 0;
    int line = 0;
    // The user typed or changed this word (it then has confidence 100).
    bool edited = false;
};

namespace PageWords {

// The recognised words of results in reading order with their boxes as
// stored (working-image pixels): every text block and every table cell (rows
// in order, cells in order) is a block of its own, and every visual line a
// line (the lines the recognition HTML breaks at, so that they match the
// lines of the item's text).
std::vector<PageWord> recognisedWords(const TesseractResults& results);

// A box of the working image in page pixels: the working image is the upright
// page straightened by skewDegrees about its centre and scaled to the working
// size, so the box is scaled back and its centre turned back by the skew (the
// box keeps its scaled size). An unknown geometry leaves the box as it is.
QRectF mapToPage(const QRectF& workBox, const PageGeometry& geometry);

// The recognised words of results on the page (recognisedWords, mapped).
std::vector<PageWord> pageWords(const TesseractResults& results, const PageGeometry& geometry);

// The geometry of results stored before it was kept: the page's size from
// the image file, and the working size those results were made at (every
// line height scaled to 30 pixels, see working_size_with_30_pixel_lines),
// measured again on the image. Takes a fraction of a second for a 300-dpi
// page: call it off the GUI thread. When the lines cannot be measured the
// working size is taken to be the page's (a plain copy); an image that
// cannot be read gives an unknown geometry.
PageGeometry geometryOfOldResults(const QString& imagePath);

// Makes the dewarped page of a recognised item again into targetPath (a
// JPEG), for an export that shows the page the words are on: the dewarped
// image is not kept after recognition. The source at imagePath is turned by
// quarterTurns, straightened, normalised (grey when toGray, as a run with
// table detection does) and dewarped by the same steps recognition takes,
// all of them deterministic, in a private temporary folder that is removed.
// True only when the page was made and has the size expected (the dewarped
// page's size kept with the results), so that its pixels are the ones the
// boxes were measured in; otherwise nothing is left at targetPath. Takes as
// long as the dewarp (a second or a few): call it off the GUI thread.
bool remakeDewarpedPage(const QString& imagePath, int quarterTurns, bool toGray, const QSize& expected,
                        const QString& targetPath);

} // namespace PageWords
