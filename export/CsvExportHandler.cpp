/*
 * Writes list-mode items as comma-separated lines, one per item, through a text stream on a file.
 * openFile opens the file and picks the codec. writeItem turns each field into a cell and flushes
 * after each line. finishFile flushes, closes, and reports a failed write. After any failure,
 * writeItem does nothing.
 */
#include "CsvExportHandler.h"

#include "ExportPage.h"

#include <QTextCodec>

namespace {

// Example: a"b becomes "a""b", and x,y becomes "x,y".
QString csvCell(const QString& text)
{
    QString cell;
    cell.reserve(text.size() + 2);
    bool quote = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            cell += QLatin1String("\"\"");
            quote = true;
        } else {
            cell += c;
            // A carriage return alone does not need quotes here.
            if (c == QLatin1Char('\n') || c == QLatin1Char(','))
                quote = true;
        }
    }
    return quote ? QLatin1Char('"') + cell + QLatin1Char('"') : cell;
}

} // namespace

CsvExportHandler::CsvExportHandler(bool utf8)
    : m_utf8(utf8)
{
}

void CsvExportHandler::openFile(const QString& path)
{
    m_file.setFileName(path);
    // When the open fails, the file stays closed, so later writeItem calls return at once and
    // finishFile does nothing.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(m_file.errorString());
        return;
    }
    m_stream.setDevice(&m_file);
    m_stream.setGenerateByteOrderMark(false);
    m_stream.setCodec(m_utf8 ? QTextCodec::codecForName("UTF-8") : QTextCodec::codecForLocale());
}

QString CsvExportHandler::csvLine(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& text : cells)
        out << csvCell(text);
    return out.join(QLatin1Char(','));
}

void CsvExportHandler::writeItem(const ExportPage& page, int /*index*/)
{
    if (hasError() || !m_file.isOpen())
        return;
    QStringList cells;
    for (const OcrImgItemField& field : page.fields)
        cells << field.text;
    m_stream << csvLine(cells) << '\n';
    // Flushing after every line lets checkStream notice a failed write at the item that caused it.
    m_stream.flush();
    checkStream();
}

// A write that fails (a full disk) ends the export like any other write
// failure instead of leaving a short file behind a success message.
void CsvExportHandler::checkStream()
{
    // Only the first failure is recorded; a later one keeps the earlier message.
    if (!hasError() && (m_stream.status() != QTextStream::Ok || m_file.error() != QFileDevice::NoError))
        fail(m_file.errorString());
}

void CsvExportHandler::finishFile()
{
    if (!m_file.isOpen())
        return;
    m_stream.flush();
    checkStream();
    const bool flushed = m_file.flush();
    // The reason is read before close so the message describes the failed flush.
    const QString reason = m_file.errorString();
    m_file.close();
    if (!flushed && !hasError())
        fail(reason);
}
