#include "HtmlExportHandler.h"

#include "ExportPage.h"
#include "ItemHtmlDom.h"

#include <QDomNamedNodeMap>

namespace {

bool sameName(const QString& name, const char* other)
{
    return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
}

QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

// NOTE: an attribute value comes from the parser unescaped; written back as
// it is, an edited value holding a double quote or "<" would end the
// attribute or the tag and let the rest pass as markup.
QString escapeAttribute(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

class Reducer : public ItemHtmlVisitor
{
public:
    QString out;

    void startElement(const QDomElement& element) override
    {
        const QString name = element.tagName();
        if (sameName(name, "br")) {
            out += QLatin1String("<br/>");
            return;
        }
        out += QLatin1Char('<') + name;
        if (sameName(name, "table") || sameName(name, "tr") || sameName(name, "td")) {
            const QDomNamedNodeMap attributes = element.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr attr = attributes.item(i).toAttr();
                out += QStringLiteral(" %1=\"%2\"").arg(attr.name(), escapeAttribute(attr.value()));
            }
        }
        out += QLatin1Char('>');
    }

    void endElement(const QDomElement& element) override
    {
        if (!sameName(element.tagName(), "br"))
            out += QLatin1String("</") + element.tagName() + QLatin1Char('>');
    }

    void text(const QString& text) override
    {
        out += QLatin1Char(' ') + escapeText(text);
    }
};

} // namespace

void HtmlExportHandler::openFile(const QString& path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(m_file.errorString());
}

QByteArray HtmlExportHandler::reduceHtml(const QString& html)
{
    const QDomDocument document = parseItemHtml(html);
    if (document.isNull())
        return QByteArray();
    Reducer reducer;
    walkItemHtml(document, reducer);
    return reducer.out.toUtf8();
}

void HtmlExportHandler::writeItem(const ExportPage& page, int index)
{
    // One write per item: the file buffers anyway, and a failure is then
    // one failure of the whole item.
    QByteArray out;
    if (index > 0)
        out += QByteArrayLiteral("<br/><br/><div style=\"page-break-after: always\"></div>");
    out += reduceHtml(page.html);
    writeBytes(out);
}

void HtmlExportHandler::writeBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || hasError())
        return;
    if (m_file.write(bytes) != bytes.size())
        fail(m_file.errorString());
}

void HtmlExportHandler::finishFile()
{
    if (!m_file.isOpen())
        return;
    // NOTE: QFile buffers what it is given; a full disk shows only when the
    // buffer goes out, so the flush is checked before the file is closed
    // (close() reports nothing).
    const bool flushed = m_file.flush();
    const QString reason = m_file.errorString();
    m_file.close();
    if (!flushed && !hasError())
        fail(reason);
}
