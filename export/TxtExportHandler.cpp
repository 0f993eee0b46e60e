#include "TxtExportHandler.h"

#include "OcrImgItem.h"

#include <QTextDocument>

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
    out += plainText(item->htmlResult()).toUtf8();
    writeBytes(out);
}
