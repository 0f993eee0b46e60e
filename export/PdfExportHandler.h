#pragma once

#include "AbsExportHandler.h"
#include "PdfWriter.h"

#include <memory>

// Writes a searchable PDF: one page per item, the page image the user sees
// with the item's text as the user left it as an invisible layer on its
// words (PdfWriter).
class PdfExportHandler : public AbsExportHandler
{
public:
    PdfExportHandler() = default;

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

private:
    std::unique_ptr<PdfWriter> m_writer;
};
