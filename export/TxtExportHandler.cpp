#include "TxtExportHandler.h"

#include "ExportPage.h"

QString TxtExportHandler::plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

void TxtExportHandler::writeItem(const ExportPage& page, int index)
{
    QByteArray out;
    if (index > 0)
        out += "\n\n";
    m_document.setHtml(page.html);
    out += m_document.toPlainText().toUtf8();
    writeBytes(out);
}
