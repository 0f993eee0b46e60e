#pragma once

#include "HtmlExportHandler.h"

#include <QTextDocument>

// Writes the plain text of each item's recognition HTML as the window shows
// it: laid out by the rich-text engine (table cells on lines of their own,
// non-breaking spaces as spaces), without the space the engine's HTML puts
// at the start of every line after a break; UTF-8 without a byte-order
// mark, one empty line between items.
class TxtExportHandler : public HtmlExportHandler
{
public:
    TxtExportHandler() = default;

    void writeItem(const ExportPage& page, int index) override;

    static QString plainText(const QString& html);

private:
    // One document for every item: setHtml() replaces its content, and
    // building a new document per item costs a third more.
    QTextDocument m_document;
};
