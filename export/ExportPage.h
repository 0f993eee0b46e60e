#pragma once

#include "OcrImgItemField.h"
#include "PageGeometry.h"
#include "PageWords.h"

#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QTemporaryDir;

class OcrImgItem;

// What the export needs of one image, copied on the main thread when an
// export starts: its source, the file the user added (the PDF for a PDF
// page), its HTML (the engine's or the user's edited version, which also
// carries the table widths) and its list-mode fields. The export works on
// these values only, so the list may change or go away while it runs. A
// page that was not recognised carries the reason in noTextReason.
struct ExportPage
{
    QString src;
    QString orgSrc;
    QString html;
    QList<OcrImgItemField> fields;
    // Why the page has no text to export ("recognition failed", "not
    // recognised"); empty for a recognised page. The export writes no file
    // and no section for such a page and names it in its outcome.
    QString noTextReason;
    // For the page formats (PDF, hOCR, ALTO): the local path of the page
    // image the user sees, the recognised words in working-image pixels
    // (PageWords::recognisedWords), how the page relates to the working
    // image (unknown for results stored before it was kept) and the
    // "+"-joined recognition languages.
    QString pageImage;
    std::vector<PageWord> workWords;
    PageGeometry geometry;
    QString languages;
    // How the item was recognised, so that a dewarped page can be made again:
    // dewarping was on, tables were looked for (the working image was then
    // grey), and the clockwise quarter turns that showed the page upright.
    bool pageDewarp = false;
    bool detectTables = false;
    int turn = 0;
    // The item's HTML, words and geometry were left in the open project
    // (html, workWords and geometry are empty here): withStoredContent
    // reads them on the export's thread, one page at a time.
    bool contentInProject = false;
    // The same for the languages and turn of an item whose details were not
    // read yet.
    bool languagesInProject = false;
};

// A page as the page formats write it: the words as the user left them, in
// the pixels of the upright page (pageSize), and the image they are on.
struct PreparedPage
{
    std::vector<PageWord> words;
    // The geometry the words were placed by (found again for results stored
    // before it was kept).
    PageGeometry geometry;
    // The upright page's size in pixels; empty when the image cannot be read.
    QSize pageSize;
    // The page image: the source, or for a dewarped page its dewarped image
    // made again into a temporary file (dewarped true), which lives as long
    // as this value (or a copy of it).
    QString image;
    bool dewarped = false;
    // Clockwise quarter turns that show image upright, on top of the turn
    // its own metadata (a JPEG's EXIF orientation) asks for.
    int imageTurns = 0;
    // The same turns counted from the pixels as the file stores them (its
    // metadata's turn included), for formats that name the file.
    int storedTurns = 0;
    // The image as the file stores it (before any turn).
    QSize storedSize;
    std::shared_ptr<QTemporaryDir> temporary;
};

// The page ready for the page formats: pageWordsAsLeft, and the image the
// words are on. A dewarped page's dewarped image is made again from its
// source (PageWords::remakeDewarpedPage); when that fails the source is
// used, and the failure is logged. Called on the export's thread.
PreparedPage preparePage(const ExportPage& page);

// A box of the upright page (pageSize, which the stored image shows after
// storedTurns clockwise quarter turns) in the pixels of the stored image.
QRectF boxInStoredImage(const QRectF& uprightBox, const QSize& pageSize, int storedTurns);

// The page with its HTML, words and geometry read from the open project
// when they were left there; the page itself otherwise. Any thread.
ExportPage withStoredContent(const ExportPage& page);

// The words of a page as the user left them, in page pixels: the recognised
// words mapped onto the page (an unknown geometry is found again from the
// page image, see PageWords::geometryOfOldResults) and, when the HTML is the
// editor's, the edited text aligned to them. geometry (optional) receives
// the geometry used. Called by the page formats' handlers on the export's
// thread.
std::vector<PageWord> pageWordsAsLeft(const ExportPage& page, PageGeometry* geometry = nullptr);

// The pages of items, in list order. Call on the thread that owns the items
// (the main thread); nothing of the items is kept. With deferStored, an
// item whose content is in the project gives a page marked
// contentInProject instead of reading it here.
QList<ExportPage> exportPagesOf(const QList<OcrImgItem*>& items, bool deferStored = false);
