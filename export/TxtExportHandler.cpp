#include "TxtExportHandler.h"

#include "OcrImgItem.h"

QString TxtExportHandler::plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

void TxtExportHandler::writeItem(OcrImgItem* item, int index)
{
    QByteArray out;
    if (index > 0)
        out += "\n\n";
    m_document.setHtml(item->htmlResult());
    out += m_document.toPlainText().toUtf8();
    writeBytes(out);
}
