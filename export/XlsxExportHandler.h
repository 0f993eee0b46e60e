#pragma once

#include "AbsExportHandler.h"

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;

// List mode as an Excel workbook: one worksheet without a header row, one
// row per item (the item's index in the file), one cell per list-mode
// field. libxlsxwriter assembles the file when the workbook is closed,
// which finishFile does so that a failure reaches the user.
class XlsxExportHandler : public AbsExportHandler
{
public:
    // The most characters a spreadsheet cell holds.
    static constexpr int kMaxCellChars = 32767;

    XlsxExportHandler() = default;
    ~XlsxExportHandler() override;

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

private:
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_worksheet = nullptr;
};
