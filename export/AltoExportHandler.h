#pragma once

#include "HtmlExportHandler.h"

// Writes ALTO 4 (pixel units): a Description naming the page image, then a
// Page per item with a PrintSpace holding a TextBlock per area (a text block
// or a table cell), TextLines, and a String per word (HPOS, VPOS, WIDTH,
// HEIGHT, CONTENT, WC from 0 to 1) with an SP between words. The text is the
// user's. Pages of one file share one Description, which names the first
// page's image: the source file, with the boxes in its pixels as stored and
// the blocks' ROTATION (counter-clockwise degrees) when it is stored turned,
// or a dewarped page's image written beside the file (placePageImage).
class AltoExportHandler : public HtmlExportHandler
{
public:
    AltoExportHandler() = default;

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

private:
    QString m_path;
    bool m_headerWritten = false;
};
