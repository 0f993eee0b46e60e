#pragma once

#include "HtmlExportHandler.h"

// Writes hOCR 1.2: an XHTML document with one "ocr_page" per item (its
// image, bbox and ppageno), and in it "ocr_carea" / "ocr_par" /
// "ocr_line" / "ocrx_word" with their bbox and the words' x_wconf; every
// table cell is an area of its own. The text is the user's. The image is the
// source file, with the boxes in its pixels as stored and the lines'
// "textangle" (counter-clockwise degrees) when it is stored turned, or a
// dewarped page's image written beside the file (placePageImage).
class HocrExportHandler : public HtmlExportHandler
{
public:
    HocrExportHandler() = default;

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

private:
    QString m_path;
    bool m_headerWritten = false;
};
