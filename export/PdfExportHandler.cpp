#include "PdfExportHandler.h"

#include "ExportPage.h"

void PdfExportHandler::openFile(const QString& path)
{
    m_writer = std::make_unique<PdfWriter>();
    if (!m_writer->open(path))
        fail(m_writer->errorText());
}

void PdfExportHandler::writeItem(const ExportPage& page, int index)
{
    Q_UNUSED(index);
    if (!m_writer || hasError())
        return;
    PageGeometry geometry;
    const std::vector<PageWord> words = pageWordsAsLeft(page, &geometry);
    const QSizeF pageSize = geometry.known() ? QSizeF(geometry.pageWidth, geometry.pageHeight) : QSizeF();
    if (!m_writer->addPage(page.pageImage, geometry.quarterTurns, pageSize, words))
        fail(m_writer->errorText());
}

void PdfExportHandler::finishFile()
{
    if (!m_writer)
        return;
    if (!m_writer->finish() && !hasError())
        fail(m_writer->errorText());
    m_writer.reset();
}
