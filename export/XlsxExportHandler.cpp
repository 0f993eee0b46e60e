#include "XlsxExportHandler.h"

#include "ExportPage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <xlsxwriter.h>

namespace {

// How an item is named in a failure text: its number in the file and its
// image's file name.
QString itemName(const ExportPage& page, int index)
{
    const QUrl url(page.src);
    const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : page.src;
    return QStringLiteral("%1 (%2)").arg(index + 1).arg(name);
}

} // namespace

XlsxExportHandler::~XlsxExportHandler()
{
    // A workbook still open here belongs to an export that stopped early:
    // what was written so far goes to disk, as with the other formats.
    if (m_workbook)
        workbook_close(m_workbook);
}

void XlsxExportHandler::openFile(const QString& path)
{
    // libxlsxwriter opens the file with the C library; on this platform
    // file names are in the local 8-bit encoding.
    m_workbook = workbook_new(QFile::encodeName(path).constData());
    if (!m_workbook) {
        fail(QStringLiteral("workbook_new failed."));
        return;
    }
    m_worksheet = workbook_add_worksheet(m_workbook, nullptr);
    if (!m_worksheet)
        fail(QStringLiteral("workbook_add_worksheet failed."));
}

void XlsxExportHandler::writeItem(const ExportPage& page, int index)
{
    if (!m_worksheet)
        return;
    const QList<OcrImgItemField>& fields = page.fields;
    for (int column = 0; column < fields.size(); ++column) {
        const QString& text = fields.at(column).text;
        const lxw_error result = worksheet_write_string(
            m_worksheet, static_cast<lxw_row_t>(index), static_cast<lxw_col_t>(column),
            text.toUtf8().constData(), nullptr);
        if (result == LXW_NO_ERROR)
            continue;
        if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
            fail(QStringLiteral("Item %1: field %2 has %3 characters; a spreadsheet cell holds at most %4.")
                     .arg(itemName(page, index))
                     .arg(column + 1)
                     .arg(text.size())
                     .arg(kMaxCellChars));
        } else {
            fail(QStringLiteral("Item %1: field %2 could not be written.\n%3")
                     .arg(itemName(page, index))
                     .arg(column + 1)
                     .arg(QString::fromUtf8(lxw_strerror(result))));
        }
        return;
    }
}

void XlsxExportHandler::finishFile()
{
    if (!m_workbook)
        return;
    const lxw_error result = workbook_close(m_workbook);
    m_workbook = nullptr;
    m_worksheet = nullptr;
    if (result != LXW_NO_ERROR && !hasError())
        fail(QStringLiteral("Write xlsx file failed.\n%1").arg(QString::fromUtf8(lxw_strerror(result))));
}
