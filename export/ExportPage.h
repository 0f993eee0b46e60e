#pragma once

#include "OcrImgItemField.h"
#include "PageGeometry.h"
#include "PageWords.h"

#include <QList>
#include <QString>

#include <vector>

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
    // The item's HTML, words and geometry were left in the open project
    // (html, workWords and geometry are empty here): withStoredContent
    // reads them on the export's thread, one page at a time.
    bool contentInProject = false;
    // The same for languages of an item whose languages were not read yet.
    bool languagesInProject = false;
};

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
