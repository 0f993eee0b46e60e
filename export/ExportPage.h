#pragma once

#include "OcrImgItemField.h"

#include <QList>
#include <QString>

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
};

// The pages of items, in list order. Call on the thread that owns the items
// (the main thread); nothing of the items is kept.
QList<ExportPage> exportPagesOf(const QList<OcrImgItem*>& items);
