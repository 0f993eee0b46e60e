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
    // A dewarped page shows its dewarped image (made again for the export):
    // that is the image its words were read on.
    const PreparedPage prepared = preparePage(page);
    const QSizeF pageSize = prepared.geometry.known() ? QSizeF(prepared.pageSize) : QSizeF();
    if (!m_writer->addPage(prepared.image, prepared.imageTurns, pageSize, prepared.words))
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
