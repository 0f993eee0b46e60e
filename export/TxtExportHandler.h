#pragma once

#include "HtmlExportHandler.h"

// Writes the plain text of each item's recognition HTML as the rich-text
// engine lays it out (table cells on lines of their own, non-breaking
// spaces as spaces), UTF-8 without a byte-order mark, one empty line
// between items.
class TxtExportHandler : public HtmlExportHandler
{
public:
    TxtExportHandler() = default;

    void writeItem(OcrImgItem* item, int index) override;

    static QString plainText(const QString& html);
};
