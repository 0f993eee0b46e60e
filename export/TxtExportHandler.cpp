#include "TxtExportHandler.h"

#include "ExportPage.h"

#include <QRegularExpression>

namespace {

// The engine joins the words of a line with non-breaking spaces and starts
// every line after a break with one more; the window shows no space at the
// start of a line, and the plain text follows the window.
QString withoutLineStartSpaces(const QString& html)
{
    static const QRegularExpression lineStart(
        QStringLiteral("(<br\\s*/?>\\s*)(?:&nbsp;|\\x{00a0})"), QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    out.replace(lineStart, QStringLiteral("\\1"));
    return out;
}

} // namespace

QString TxtExportHandler::plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(withoutLineStartSpaces(html));
    return document.toPlainText();
}

void TxtExportHandler::writeItem(const ExportPage& page, int index)
{
    QByteArray out;
    if (index > 0)
        out += "\n\n";
    m_document.setHtml(withoutLineStartSpaces(page.html));
    out += m_document.toPlainText().toUtf8();
    writeBytes(out);
}
