#include "DocxExportHandler.h"

#include "ExportPage.h"
#include "ItemHtmlDom.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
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

// Widths are whole or fractional percent of the table; twips are whole.
int twips(double percent)
{
    return static_cast<int>(std::floor(percent * DocxExportHandler::kTableWidth / 100 + 1e-6));
}

bool isTableSection(const QString& name)
{
    return named(name, "thead") || named(name, "tbody") || named(name, "tfoot");
}

// The rows of table itself (inside thead, tbody or tfoot too), not those of
// a table nested in one of its cells.
QList<QDomElement> tableRows(const QDomElement& table)
{
    QList<QDomElement> rows;
    for (QDomElement child = table.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (named(child.tagName(), "tr"))
            rows << child;
        else if (isTableSection(child.tagName()))
            rows << tableRows(child);
    }
    return rows;
}

// A width attribute in percent ("25%", "33.3333%"); none for a missing one
// or a length in pixels, which says nothing about the share of the table.
std::optional<double> percentOf(const QDomElement& cell)
{
    QString text = cell.attribute(QStringLiteral("width")).trimmed();
    if (!text.endsWith(QLatin1Char('%')))
        return std::nullopt;
    text.chop(1);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value >= 0 ? std::optional<double>(value) : std::nullopt;
}

// The grid column widths of an HTML table, in percent, read from the table
// itself. The engine writes every cell's width (a spanning cell has the sum
// of its columns); the editor's HTML (QTextDocument) keeps one width per
// column, on its first cell that covers that column alone. A column is
// known from such a cell, or from a spanning cell whose other columns are
// known; the columns still unknown share what is left of the width equally.
// Cells are laid out as the conversion lays them out: a row's cells take the
// next columns that no cell from a row above covers.
std::vector<double> columnPercentsOf(const QDomElement& table)
{
    struct Span
    {
        int column;
        int count;
        std::optional<double> percent;
    };
    std::vector<Span> spans;
    std::map<int, std::map<int, int>> covered; // row -> (column -> column count)
    int columns = 0;
    const QList<QDomElement> rows = tableRows(table);
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        auto skipCovered = [&] {
            const auto r = covered.find(row);
            if (r == covered.end())
                return;
            for (auto c = r->second.find(column); c != r->second.end(); c = r->second.find(column))
                column += c->second;
        };
        skipCovered();
        for (QDomElement cell = rows[row].firstChildElement(); !cell.isNull(); cell = cell.nextSiblingElement()) {
            if (!named(cell.tagName(), "td"))
                continue;
            const int span = std::max(1, cell.attribute(QStringLiteral("colspan")).toInt());
            const int down = cell.attribute(QStringLiteral("rowspan")).toInt();
            spans.push_back({column, span, percentOf(cell)});
            for (int k = 1; k < down; ++k)
                covered[row + k][column] = span;
            column += span;
            columns = std::max(columns, column);
            skipCovered();
        }
        columns = std::max(columns, column);
    }

    std::vector<std::optional<double>> known(static_cast<size_t>(columns));
    for (bool progress = true; progress;) {
        progress = false;
        for (const Span& s : spans) {
            if (!s.percent)
                continue;
            double sum = 0;
            int unknown = -1;
            int unknownCount = 0;
            for (int c = s.column; c < s.column + s.count; ++c) {
                if (known[static_cast<size_t>(c)])
                    sum += *known[static_cast<size_t>(c)];
                else {
                    unknown = c;
                    ++unknownCount;
                }
            }
            if (unknownCount == 1) {
                known[static_cast<size_t>(unknown)] = std::max(0.0, *s.percent - sum);
                progress = true;
            }
        }
    }
    // A table the engine found no column bounds for has "0%" everywhere:
    // that says nothing either.
    if (std::all_of(known.begin(), known.end(), [](const std::optional<double>& p) { return !p || *p <= 0; }))
        std::fill(known.begin(), known.end(), std::nullopt);
    double left = 100;
    int unknownColumns = 0;
    for (const std::optional<double>& p : known) {
        if (p)
            left -= *p;
        else
            ++unknownColumns;
    }
    std::vector<double> percents;
    percents.reserve(known.size());
    for (const std::optional<double>& p : known) {
        if (p)
            percents.push_back(*p);
        else
            percents.push_back(std::max(0.0, std::floor(left / unknownColumns)));
    }
    return percents;
}

} // namespace

// Walks one item's HTML and builds its paragraphs and tables in the body.
class DocxItemConverter : public ItemHtmlVisitor
{
public:
    explicit DocxItemConverter(DocxExportHandler& handler)
        : h(handler)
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
        // NOTE: the widths come from the table's own HTML, never from the
        // recognition results: after an edit the HTML may hold more, fewer
        // or other tables than the results. Word's schema requires a grid
        // and readers lay the cells out by it, so a table without widths
        // (the user's own) gets one whose columns share the width.
        m_columnPercents = columnPercentsOf(element);
        if (m_columnPercents.empty())
            return;
        QByteArray grid = "<w:tblGrid>";
        for (const double p : m_columnPercents)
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
        double percent = 0;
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
    QString m_pending;
    int m_tableIndex = 0;
    int m_rowIndex = 0;
    int m_column = 0;
    std::vector<double> m_columnPercents;
    pugi::xml_node m_row;
    // row -> (column -> (column count, width in twips))
    std::map<int, std::map<int, std::pair<int, QByteArray>>> m_merges;
};

void DocxExportHandler::openFile(const QString& path)
{
    m_path = path;
    // A package that cannot be created fails the first page (or the finish).
    m_openFailed = !m_writer.begin(path);
}

void DocxExportHandler::appendHtml(const QString& html, int index)
{
    DocxItemConverter converter(*this);
    if (index > 0)
        converter.pageBreak();
    const QDomDocument document = parseItemHtml(html);
    if (!document.isNull())
        walkItemHtml(document, converter);
}

void DocxExportHandler::writeItem(const ExportPage& page, int index)
{
    if (m_openFailed) {
        fail(QStringLiteral("Write docx file failed."));
        return;
    }
    appendHtml(page.html, index);
    // The page's part goes to the file now; only the paragraph the next
    // page's break may go into stays in the tree.
    if (m_writer.isWriting() && !m_container) {
        if (!m_writer.flushBody(&m_paragraph))
            fail(QStringLiteral("Write docx file failed."));
        m_body = m_writer.body();
    }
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
    const bool written = m_writer.isWriting() ? m_writer.end() : !m_openFailed && m_writer.write(m_path);
    if (!written)
        fail(QStringLiteral("Write docx file failed."));
}
