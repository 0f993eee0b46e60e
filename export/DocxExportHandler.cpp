#include "DocxExportHandler.h"

#include "ItemHtmlDom.h"
#include "OcrImgItem.h"

#include <QRegularExpression>

#include <cstring>
#include <map>
#include <utility>

namespace {

bool named(const QString& name, const char* other)
{
    return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0;
}

void appendXml(pugi::xml_node parent, const QByteArray& xml)
{
    parent.append_buffer(xml.constData(), static_cast<size_t>(xml.size()));
}

int twips(int percent)
{
    return percent * DocxExportHandler::kTableWidth / 100;
}

// Grid columns of an HTML table: the widest row, counting the positions that
// cells from rows above still cover.
int htmlTableColumns(const QDomElement& table)
{
    std::map<int, int> covered; // row -> columns covered from above
    int row = 0;
    int widest = 0;
    const QDomNodeList rows = table.elementsByTagName(QStringLiteral("tr"));
    for (int i = 0; i < rows.count(); ++i, ++row) {
        int columns = covered[row];
        for (QDomElement cell = rows.at(i).firstChildElement(); !cell.isNull();
             cell = cell.nextSiblingElement()) {
            if (!named(cell.tagName(), "td") && !named(cell.tagName(), "th"))
                continue;
            const int span = std::max(1, cell.attribute(QStringLiteral("colspan")).toInt());
            const int down = cell.attribute(QStringLiteral("rowspan")).toInt();
            for (int k = 1; k < down; ++k)
                covered[row + k] += span;
            columns += span;
        }
        widest = std::max(widest, columns);
    }
    return widest;
}

} // namespace

// Walks one item's HTML and builds its paragraphs and tables in the body.
class DocxItemConverter : public ItemHtmlVisitor
{
public:
    DocxItemConverter(DocxExportHandler& handler, const DocxExportHandler::TablePercents& percents)
        : h(handler)
        , m_percents(percents)
    {
    }

    void pageBreak()
    {
        if (pugi::xml_node p = ensureParagraph())
            appendXml(p, QByteArrayLiteral("<w:r><w:br w:type=\"page\"/></w:r>"));
    }

    void startElement(const QDomElement& element) override
    {
        const QString name = element.tagName();
        if (named(name, "div") || named(name, "p")) {
            flush();
            h.m_paragraph = pugi::xml_node();
            ensureParagraph();
        } else if (named(name, "br")) {
            m_pending += QLatin1Char('\n');
        } else if (named(name, "table")) {
            startTable(element);
        } else if (named(name, "tr")) {
            flush();
            m_row = openContainer("w:tr");
            emitMergeCells();
        } else if (named(name, "td")) {
            startCell(element);
        }
    }

    void endElement(const QDomElement& element) override
    {
        const QString name = element.tagName();
        if (named(name, "div") || named(name, "p")) {
            flush();
            h.m_paragraph = pugi::xml_node();
        } else if (named(name, "table")) {
            flush();
            closeContainer();
            ++m_tableIndex;
        } else if (named(name, "tr")) {
            flush();
            closeContainer();
            ++m_rowIndex;
            m_column = 0;
        } else if (named(name, "td")) {
            flush();
            if (!h.m_container.child("w:p"))
                h.m_container.append_child("w:p");
            closeContainer();
            ++m_column;
            emitMergeCells();
        }
    }

    void text(const QString& text) override
    {
        if (text.isEmpty())
            return;
        if (!m_pending.isEmpty() && !text.startsWith(QLatin1Char(' ')))
            m_pending += QLatin1Char(' ');
        m_pending += text;
    }

private:
    pugi::xml_node ensureParagraph()
    {
        if (!h.m_paragraph) {
            if (!h.m_container)
                h.m_paragraph = h.m_body.append_child("w:p");
            else if (std::strcmp(h.m_container.name(), "w:tc") == 0)
                h.m_paragraph = h.m_container.append_child("w:p");
        }
        return h.m_paragraph;
    }

    void flush()
    {
        const QString text = m_pending.trimmed();
        m_pending.clear();
        if (text.isEmpty())
            return;
        static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n\\r?"));
        QString run = QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(text.toHtmlEscaped());
        run.replace(lineBreak, QStringLiteral("</w:t></w:r><w:r><w:cr/></w:r><w:r><w:t>"));
        if (pugi::xml_node p = ensureParagraph())
            appendXml(p, run.toUtf8());
    }

    pugi::xml_node openContainer(const char* name)
    {
        pugi::xml_node parent = h.m_container ? h.m_container : h.m_body;
        h.m_container = parent.append_child(name);
        h.m_paragraph = pugi::xml_node();
        return h.m_container;
    }

    void closeContainer()
    {
        pugi::xml_node parent = h.m_container.parent();
        h.m_container = parent == h.m_body ? pugi::xml_node() : parent;
        h.m_paragraph = pugi::xml_node();
    }

    void startTable(const QDomElement& element)
    {
        flush();
        pugi::xml_node table = openContainer("w:tbl");
        appendXml(table, QByteArrayLiteral("<w:tblPr><w:tblStyle w:val=\"a3\"/>"
                                           "<w:tblW w:w=\"0\" w:type=\"auto\"/>"
                                           "<w:tblLook w:val=\"04A0\"/></w:tblPr>"));
        m_rowIndex = 0;
        m_column = 0;
        m_merges.clear();
        m_columnPercents = m_percents ? m_percents(m_tableIndex) : std::vector<int32_t>();
        if (m_columnPercents.empty()) {
            // NOTE: a table without its recognition result (the user's own
            // HTML) still needs a grid: Word's schema requires one and
            // readers lay the cells out by it. Its columns share the width.
            const int columns = htmlTableColumns(element);
            if (columns > 0)
                m_columnPercents.assign(static_cast<size_t>(columns), 100 / columns);
        }
        if (m_columnPercents.empty())
            return;
        QByteArray grid = "<w:tblGrid>";
        for (const int32_t p : m_columnPercents)
            grid += QByteArray("<w:gridCol w:w=\"") + QByteArray::number(twips(p)) + "\"/>";
        grid += "</w:tblGrid>";
        appendXml(table, grid);
    }

    void startCell(const QDomElement& element)
    {
        flush();
        pugi::xml_node cell = openContainer("w:tc");
        const int span = std::max(1, element.attribute(QStringLiteral("colspan")).toInt());
        const int down = element.attribute(QStringLiteral("rowspan")).toInt();
        int percent = 0;
        for (int i = m_column; i < m_column + span; ++i) {
            if (i >= 0 && i < static_cast<int>(m_columnPercents.size()))
                percent += m_columnPercents[static_cast<size_t>(i)];
        }
        const QByteArray width = QByteArray::number(twips(percent));
        QByteArray props = "<w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/>";
        if (span > 1)
            props += "<w:gridSpan w:val=\"" + QByteArray::number(span) + "\"/>";
        if (down > 1)
            props += "<w:vMerge w:val=\"restart\"/>";
        props += "</w:tcPr>";
        appendXml(cell, props);
        for (int r = m_rowIndex + 1; r <= m_rowIndex + down - 1; ++r)
            m_merges[r][m_column] = {span, width};
        m_column += span - 1;
    }

    void emitMergeCells()
    {
        const auto row = m_merges.find(m_rowIndex);
        if (row == m_merges.end() || !m_row)
            return;
        for (auto cell = row->second.find(m_column); cell != row->second.end();
             cell = row->second.find(m_column)) {
            const auto& [span, width] = cell->second;
            appendXml(m_row, "<w:tc><w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/>"
                                 "<w:gridSpan w:val=\"" + QByteArray::number(span) + "\"/>"
                                 "<w:vMerge/></w:tcPr><w:p/></w:tc>");
            m_column += span;
        }
    }

    DocxExportHandler& h;
    const DocxExportHandler::TablePercents& m_percents;
    QString m_pending;
    int m_tableIndex = 0;
    int m_rowIndex = 0;
    int m_column = 0;
    std::vector<int32_t> m_columnPercents;
    pugi::xml_node m_row;
    // row -> (column -> (column count, width in twips))
    std::map<int, std::map<int, std::pair<int, QByteArray>>> m_merges;
};

void DocxExportHandler::openFile(const QString& path)
{
    m_path = path;
}

void DocxExportHandler::appendHtml(const QString& html, int index, const TablePercents& percents)
{
    DocxItemConverter converter(*this, percents);
    if (index > 0)
        converter.pageBreak();
    const QDomDocument document = parseItemHtml(html);
    if (!document.isNull())
        walkItemHtml(document, converter);
}

void DocxExportHandler::writeItem(OcrImgItem* item, int index)
{
    appendHtml(item->htmlResult(), index,
               [item](int k) { return item->tableColumnPercents(k); });
}

void DocxExportHandler::finishFile()
{
    appendXml(m_body, QByteArrayLiteral(
                          "<w:sectPr w:rsidR=\"00B50790\" w:rsidSect=\"00B50790\">"
                          "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                          "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\""
                          " w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
                          "<w:cols w:space=\"425\"/>"
                          "<w:docGrid w:type=\"lines\" w:linePitch=\"312\"/>"
                          "</w:sectPr>"));
    if (!m_writer.write(m_path))
        fail(QStringLiteral("Write docx file failed."));
}
