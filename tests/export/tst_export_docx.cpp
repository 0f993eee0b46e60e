// The DOCX writer: paragraphs, page breaks, tables with their grid, spans,
// vertical merges and empty cells, line breaks and the package itself,
// checked on the XML and read back by python3-docx and LibreOffice.

#include "ExportTestKit.h"

#include "DocxExportHandler.h"
#include "DocxWriter.h"

#include <QTextDocument>

using namespace exporttest;

namespace {

// Builds a one-by-one (or spanning) table cell whose block holds a single word at (10, 10); an
// empty text leaves the block with no words, which is how the tables below get a cell with nothing
// in it.
TesseractTableCell cell(const std::string& text, int colspan = 1, int rowspan = 1)
{
    TesseractTableCell c;
    c.colspan = colspan;
    c.rowspan = rowspan;
    if (!text.empty())
        c.block.words.push_back(word(text, 10, 10));
    return c;
}

// A table of three columns of 25, 25 and 50 percent: "wide" spans the first
// two, the second row has an empty last cell.
OcrImgItem* spanTableItem()
{
    // Column bounds 0, 250, 500 and 1000 give columns of 250, 250 and 500, that is 25, 25 and 50
    // percent of the table; the tests expect them as 2130, 2130 and 4261 out of the 8522 a
    // full-width cell gets (2130.5 comes out as 2130).
    auto table = std::make_unique<TesseractTableResult>();
    table->colBounds = {0, 250, 500, 1000};
    table->rowBounds = {0, 50, 100};
    // The first row has two cells covering three grid columns ("wide" takes two); the second row
    // has one cell per column, the last one empty.
    table->rows = {{cell("wide", 2), cell("c0")}, {cell("a1"), cell("b1"), cell("")}};
    TesseractResults results;
    // A text block ahead of the table, so the document has a "Title" paragraph before the table
    // that later tests look for.
    results.push_back(std::make_unique<TesseractBlockResult>(std::vector<TesseractWord>{word("Title", 10, 10)}));
    results.push_back(std::move(table));
    // The item starts with empty HTML; setResults then replaces it with the engine's HTML of these
    // results.
    OcrImgItem* item = makeItem("/in/span.png", "");
    setResults(item, std::move(results));
    return item;
}

// Two columns; "tall" in column 0 spans three rows.
OcrImgItem* rowspanTableItem()
{
    auto table = std::make_unique<TesseractTableResult>();
    table->colBounds = {0, 500, 1000};
    table->rowBounds = {0, 50, 100, 150};
    // Because "tall" spans all three rows of column 0, rows two and three list only their column-1
    // cell; the writer has to add the continuation cells itself.
    table->rows = {{cell("tall", 1, 3), cell("r0")}, {cell("r1")}, {cell("r2")}};
    TesseractResults results;
    results.push_back(std::move(table));
    OcrImgItem* item = makeItem("/in/tall.png", "");
    setResults(item, std::move(results));
    return item;
}

// One value per XPath match, in document order; a match without the attribute gives an empty
// string, so counts still line up.
QStringList attributeValues(const pugi::xml_document& doc, const char* xpath, const char* attr)
{
    QStringList out;
    for (const pugi::xpath_node& n : doc.select_nodes(xpath))
        out << QString::fromUtf8(n.node().attribute(attr).value());
    return out;
}

// Element names of the direct children in order, used to compare a node's whole structure at once.
QStringList childNames(const pugi::xml_node& node)
{
    QStringList out;
    for (const pugi::xml_node& child : node.children())
        out << QString::fromUtf8(child.name());
    return out;
}

// Joins every w:t below the node with nothing between them, so a line break (w:cr) adds no
// character to the result.
QString textOf(const pugi::xml_node& node)
{
    QString out;
    for (const pugi::xpath_node& t : node.select_nodes(".//w:t"))
        out += QString::fromUtf8(t.node().child_value());
    return out;
}

// Reads a document with python-docx and prints JSON; for tables it walks each row's own w:tc
// elements, so a spanning cell appears once, reporting its gridSpan (1 when absent) and its vMerge
// ("continue" when the element has no value, empty when there is no element).
const char kReadBack[] = R"PY(
import docx, json, sys
d = docx.Document(sys.argv[1])
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
out = {'paragraphs': [p.text for p in d.paragraphs], 'tables': []}
for t in d.tables:
    rows = []
    for r in t.rows:
        cells = []
        for tc in r._tr.tc_lst:
            span = tc.find(W + 'tcPr/' + W + 'gridSpan')
            vm = tc.find(W + 'tcPr/' + W + 'vMerge')
            cells.append({'text': ''.join(x.text or '' for x in tc.iter(W + 't')),
                          'span': int(span.get(W + 'val')) if span is not None else 1,
                          'vmerge': (vm.get(W + 'val') or 'continue') if vm is not None else ''})
        rows.append(cells)
    out['tables'].append({'columns': len(t.columns), 'rows': rows,
                          'cell00': t.cell(0, 0).text})
print(json.dumps(out))
)PY";

// Lists every zip entry in stored order with its date, whether it is deflated (method 8), and the
// text of docProps/core.xml only.
const char kPackage[] = R"PY(
import zipfile, json, sys
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps([{'name': i.filename, 'date': list(i.date_time), 'deflated': i.compress_type == 8,
                   'text': z.read(i.filename).decode('utf-8') if i.filename == 'docProps/core.xml' else ''}
                  for i in z.infolist()]))
)PY";

} // namespace

// Checks DocxExportHandler and DocxWriter both on the generated XML and on files read back by
// external tools.
class TestExportDocx : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole test case; its home folder holds every written .docx and
    // LibreOffice's profile and output folders.
    std::unique_ptr<TestProfile> profile;
    // Counts written files so each writeDocx call gets a new name: d1.docx, d2.docx, and so on.
    int fileCount = 0;

    // The main document part after the items went in, as a tree.
    static void convert(pugi::xml_document& doc, const QList<OcrImgItem*>& items)
    {
        // The items are deleted as soon as their pages are taken, so callers hand over items they
        // made for this call and must not use them again.
        DocxExportHandler handler;
        const QList<ExportPage> pages = exportPagesOf(items);
        qDeleteAll(items);
        for (int i = 0; i < pages.size(); ++i)
            handler.writeItem(pages[i], i);
        // Taken without openFile or finishFile, so the body holds only what writeItem produced,
        // with no section properties.
        const QByteArray xml = handler.documentXml();
        QVERIFY(doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    }

    QString writeDocx(const QList<OcrImgItem*>& items)
    {
        const QString path = profile->homePath() + QStringLiteral("/d%1.docx").arg(++fileCount);
        DocxExportHandler handler;
        // A bad path is not reported here; the error only shows through hasError after finishFile,
        // and an empty path is returned then.
        handler.openFile(path);
        const QList<ExportPage> pages = exportPagesOf(items);
        qDeleteAll(items);
        for (int i = 0; i < pages.size(); ++i)
            handler.writeItem(pages[i], i);
        handler.finishFile();
        return handler.hasError() ? QString() : path;
    }

private slots:
    // The profile gives the tests their own home folder, which is released again once the last
    // test has run.
    void initTestCase() { profile.reset(new TestProfile(QStringLiteral("docx"))); }
    void cleanupTestCase() { profile.reset(); }

    void oneItemIsOneParagraph()
    {
        pugi::xml_document doc;
        // The &nbsp; must turn into a plain space, and the span's background colour must be
        // dropped.
        convert(doc, {makeItem("/a.png", "<div>Hello&nbsp;<span style=\"background-color:#FFFFAB\">world</span></div>")});
        const pugi::xml_node body = doc.child("w:document").child("w:body");
        // no section properties before the file is finished
        QCOMPARE(childNames(body), QStringList{"w:p"});
        QCOMPARE(textOf(body.child("w:p")), QStringLiteral("Hello world"));
        // the highlight is not carried into the document
        QVERIFY(!doc.select_node("//w:shd") && !doc.select_node("//w:highlight"));
    }

    // Beyond the body, the package itself is checked: which parts it has and in what order, how
    // they are stored, and the core timestamps.
    void sectionPropertiesEndTheBody()
    {
        const QString path = writeDocx({makeItem("/a.png", "<div>Hello</div>")});
        QVERIFY(!path.isEmpty());
        const QByteArray json = runPython(kPackage, {path});
        QVERIFY(!json.isNull());
        const QJsonArray entries = QJsonDocument::fromJson(json).array();
        QStringList names;
        for (const QJsonValue& e : entries) {
            names << e[QLatin1String("name")].toString();
            QVERIFY(e[QLatin1String("deflated")].toBool());
            // Every entry carries the year 1980, the earliest year a zip (DOS) timestamp can hold.
            QCOMPARE(e[QLatin1String("date")].toArray().at(0).toInt(), 1980);
        }
        // An exact order: word/document.xml comes last in the archive.
        QCOMPARE(names, (QStringList{"docProps/core.xml", "_rels/.rels", "docProps/app.xml",
                                     "word/_rels/document.xml.rels", "word/theme/theme1.xml",
                                     "word/fontTable.xml", "word/settings.xml", "word/styles.xml",
                                     "word/webSettings.xml", "[Content_Types].xml", "word/document.xml"}));
        // Entry 0 is docProps/core.xml, given the order just checked.
        const QString core = entries.at(0)[QLatin1String("text")].toString();
        const QRegularExpressionMatch created = QRegularExpression(
            QStringLiteral("<dcterms:created xsi:type=\"dcterms:W3CDTF\">(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)</dcterms:created>"))
                                                    .match(core);
        QVERIFY2(created.hasMatch(), qPrintable(core));
        // Created and modified must hold the same stamp.
        QVERIFY(core.contains(QStringLiteral("<dcterms:modified xsi:type=\"dcterms:W3CDTF\">%1</dcterms:modified>")
                                  .arg(created.captured(1))));
        const QDateTime stamp = QDateTime::fromString(created.captured(1), Qt::ISODate);
        // The stamp must be the current time in UTC; an hour of slack allows for slow runs but not
        // for a local time zone written as UTC.
        QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    }

    void coreTimesInUtc()
    {
        // 14:03:05 at one hour east of UTC is 13:03:05 in UTC, which is what both stamps must
        // show.
        const QDateTime local(QDate(2024, 3, 1), QTime(14, 3, 5), Qt::OffsetFromUTC, 3600);
        const QString core = QString::fromUtf8(DocxWriter::coreProperties(local));
        QVERIFY(core.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")));
        QVERIFY(core.contains(QLatin1String(">2024-03-01T13:03:05Z</dcterms:created>")));
        QVERIFY(core.contains(QLatin1String(">2024-03-01T13:03:05Z</dcterms:modified>")));
        // The creator element is checked with its exact indentation and line breaks.
        QVERIFY(core.contains(QLatin1String("\n    <dc:creator>User</dc:creator>\n")));
    }

    void threeItemsTwoPageBreaks()
    {
        pugi::xml_document doc;
        // Three pages give two page breaks, each in its own paragraph between the pages' text.
        convert(doc, {makeItem("/a.png", "<div>a</div>"), makeItem("/b.png", "<div>b</div>"),
                      makeItem("/c.png", "<div>c</div>")});
        const pugi::xml_node body = doc.child("w:document").child("w:body");
        QCOMPARE(doc.select_nodes("//w:br[@w:type='page']").size(), size_t(2));
        QStringList shown;
        for (const pugi::xml_node& p : body.children("w:p"))
            shown << (p.select_node("w:r/w:br[@w:type='page']") ? QStringLiteral("|") : textOf(p));
        QCOMPARE(shown, (QStringList{"a", "|", "b", "|", "c"}));
    }

    // The package is written page by page: its main document part holds
    // what the whole tree would, in the same order, then the section
    // properties.
    void aDocumentWrittenPageByPageEqualsTheWholeTree()
    {
        // Builds fresh items on each call, since convert and writeDocx both delete the items they
        // get.
        auto pages = [] {
            return QList<OcrImgItem*>{makeItem("/a.png", "<div>One</div><div>Two</div>"), spanTableItem(),
                                      makeItem("/c.png", "<div>Three<br/>lines</div>"), rowspanTableItem()};
        };
        pugi::xml_document tree;
        convert(tree, pages());
        const QString path = writeDocx(pages());
        QVERIFY(!path.isEmpty());
        // Writes the raw bytes of word/document.xml to standard output, so no decoding touches
        // them.
        const QByteArray xml = runPython(QStringLiteral("import zipfile, sys\n"
                                                        "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('word/document.xml'))"),
                                         {path});
        // The declaration is followed directly by the root element, with no line break between
        // them.
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "));
        pugi::xml_document streamed;
        QVERIFY(streamed.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
        pugi::xml_node body = streamed.child("w:document").child("w:body");
        // The streamed body must end with w:sectPr; removing it leaves exactly what convert's body
        // holds.
        QCOMPARE(QString::fromUtf8(body.last_child().name()), QStringLiteral("w:sectPr"));
        body.remove_child(body.last_child());
        // Both bodies are printed the same raw way, so the comparison is byte for byte.
        auto raw = [](const pugi::xml_node& node) {
            QByteArray out;
            MyXmlWriter writer(out);
            node.print(writer, "", pugi::format_raw);
            return out;
        };
        QCOMPARE(raw(body), raw(tree.child("w:document").child("w:body")));
        // Four pages, three breaks.
        QCOMPARE(body.select_nodes("//w:br[@w:type='page']").size(), size_t(3));
    }

    void gridAndColumnSpan()
    {
        pugi::xml_document doc;
        convert(doc, {spanTableItem()});
        QCOMPARE(attributeValues(doc, "//w:tbl/w:tblGrid/w:gridCol", "w:w"),
                 (QStringList{"2130", "2130", "4261"}));
        QCOMPARE(attributeValues(doc, "//w:tbl/w:tblPr/w:tblStyle", "w:val"), QStringList{"a3"});
        const pugi::xml_node wide = doc.select_node("//w:tr[1]/w:tc[1]").node();
        QCOMPARE(textOf(wide), QStringLiteral("wide"));
        // The spanning cell's width is its own 50 percent, 4261, not 4260, the sum of the two grid
        // columns it covers.
        QCOMPARE(QString(wide.child("w:tcPr").child("w:tcW").attribute("w:w").value()), QStringLiteral("4261"));
        QCOMPARE(QString(wide.child("w:tcPr").child("w:gridSpan").attribute("w:val").value()), QStringLiteral("2"));
        QCOMPARE(attributeValues(doc, "//w:tr[2]/w:tc/w:tcPr/w:tcW", "w:w"),
                 (QStringList{"2130", "2130", "4261"}));
        // the empty cell keeps its properties and one empty paragraph
        const pugi::xml_node empty = doc.select_node("//w:tr[2]/w:tc[3]").node();
        // The empty cell still has its properties and one paragraph, since a table cell must hold
        // at least one paragraph.
        QCOMPARE(childNames(empty), (QStringList{"w:tcPr", "w:p"}));
        QVERIFY(!empty.child("w:p").first_child());
    }

    void rowSpanContinuationCells()
    {
        pugi::xml_document doc;
        convert(doc, {rowspanTableItem()});
        const pugi::xml_node first = doc.select_node("//w:tr[1]/w:tc[1]").node();
        // The first cell of the span opens the vertical merge with "restart".
        QCOMPARE(QString(first.child("w:tcPr").child("w:vMerge").attribute("w:val").value()), QStringLiteral("restart"));
        for (const char* row : {"//w:tr[2]", "//w:tr[3]"}) {
            const pugi::xml_node tr = doc.select_node(row).node();
            // Each lower row gets a continuation cell first and then its own cell.
            QCOMPARE(childNames(tr), (QStringList{"w:tc", "w:tc"}));
            const pugi::xml_node cont = tr.child("w:tc");
            QVERIFY(cont.child("w:tcPr").child("w:vMerge"));
            // A vMerge with no value means the cell continues the merge above.
            QVERIFY(!cont.child("w:tcPr").child("w:vMerge").attribute("w:val"));
            // The continuation cell keeps column 0's width: 500 of 1000 is half of 8522, that is
            // 4261.
            QCOMPARE(QString(cont.child("w:tcPr").child("w:tcW").attribute("w:w").value()), QStringLiteral("4261"));
            QVERIFY(!cont.child("w:p").first_child());
            QVERIFY(textOf(cont.next_sibling("w:tc")).startsWith(QLatin1Char('r')));
        }
    }

    void lineBreakRun()
    {
        pugi::xml_document doc;
        convert(doc, {makeItem("/a.png", "<div>one<br/>&nbsp;two &amp; &lt;three&gt;</div>")});
        const pugi::xml_node p = doc.select_node("//w:body/w:p").node();
        // Text run, line-break run, text run; the entities are decoded and the &nbsp; becomes a
        // plain space.
        QCOMPARE(childNames(p), (QStringList{"w:r", "w:r", "w:r"}));
        QCOMPARE(textOf(p), QStringLiteral("one two & <three>"));
        QVERIFY(p.select_node("w:r[2]/w:cr"));
    }

    // The user's own HTML may hold a table the results do not: its columns
    // share the width, so the document still has the grid Word requires.
    void tableWithoutItsResult()
    {
        pugi::xml_document doc;
        convert(doc, {makeItem("/a.png", "<div><table><tr><td>a</td><td>b</td></tr>"
                                         "<tr><td colspan=\"2\">c</td></tr></table></div>")});
        // With no widths in the HTML, 8522 is split evenly, 4261 per column, and the colspan-2
        // cell gets all 8522.
        QCOMPARE(attributeValues(doc, "//w:tblGrid/w:gridCol", "w:w"), (QStringList{"4261", "4261"}));
        QCOMPARE(attributeValues(doc, "//w:tc/w:tcPr/w:tcW", "w:w"), (QStringList{"4261", "4261", "8522"}));
    }

    // After an edit the item's HTML is the editor's rich text: a document
    // with head, style, body and styled paragraphs around the same table.
    void htmlFromTheEditor()
    {
        OcrImgItem* item = spanTableItem();
        QTextDocument editor;
        // Round-trips the HTML through QTextDocument, which returns a full document with a head
        // and a style block.
        editor.setHtml(item->htmlResult());
        item->setHtmlResult(editor.toHtml());
        pugi::xml_document doc;
        convert(doc, {item});
        const pugi::xml_node body = doc.child("w:document").child("w:body");
        QVERIFY(textOf(body).contains(QLatin1String("Title")));
        // The style block's CSS must not end up as document text.
        QVERIFY(!textOf(body).contains(QLatin1String("white-space")));
        QCOMPARE(attributeValues(doc, "//w:tbl/w:tblGrid/w:gridCol", "w:w"),
                 (QStringList{"2130", "2130", "4261"}));
        QCOMPARE(textOf(doc.select_node("//w:tr[1]/w:tc[1]").node()), QStringLiteral("wide"));
        QCOMPARE(QString(doc.select_node("//w:tr[1]/w:tc[1]/w:tcPr/w:gridSpan").node().attribute("w:val").value()),
                 QStringLiteral("2"));
    }

    // An edit that removed the first of two tables: the table left keeps
    // its own widths, not those of the table that stood first. The widths
    // come from the HTML, whether the engine's or the editor's (which keeps
    // one width per column).
    void removedTableLeavesTheOtherItsWidths_data()
    {
        QTest::addColumn<bool>("throughEditor");
        QTest::newRow("engine HTML") << false;
        QTest::newRow("editor HTML") << true;
    }

    void removedTableLeavesTheOtherItsWidths()
    {
        // Both rows run with the same table cut; the second row also passes the cut HTML through
        // the editor first.
        QFETCH(bool, throughEditor);
        // GIVEN an item with a table of 20 and 80 percent, then one of 60
        // and 40 percent
        auto first = std::make_unique<TesseractTableResult>();
        first->colBounds = {0, 200, 1000};
        first->rowBounds = {0, 50};
        first->rows = {{cell("f0"), cell("f1")}};
        auto second = std::make_unique<TesseractTableResult>();
        second->colBounds = {0, 600, 1000};
        second->rowBounds = {0, 50};
        second->rows = {{cell("s0"), cell("s1")}};
        TesseractResults results;
        results.push_back(std::move(first));
        results.push_back(std::move(second));
        OcrImgItem* item = makeItem("/in/two.png", "");
        setResults(item, std::move(results));
        const QString html = item->htmlResult();
        // WHEN the user's edit removes the first table (the engine writes
        // each result as one division)
        QString edited = html.mid(html.indexOf(QLatin1String("</div>")) + 6);
        if (throughEditor) {
            QTextDocument editor;
            editor.setHtml(edited);
            edited = editor.toHtml();
        }
        item->setHtmlResult(edited);
        pugi::xml_document doc;
        convert(doc, {item});
        // THEN the one table left has its own grid and cell widths
        QCOMPARE(doc.select_nodes("//w:tbl").size(), size_t(1));
        // 60 percent of 8522 is 5113.2 and 40 percent is 3408.8, written as 5113 and 3408; the
        // first table's 20/80 would have given 1704 and 6817 instead.
        QCOMPARE(attributeValues(doc, "//w:tbl/w:tblGrid/w:gridCol", "w:w"), (QStringList{"5113", "3408"}));
        QCOMPARE(attributeValues(doc, "//w:tc/w:tcPr/w:tcW", "w:w"), (QStringList{"5113", "3408"}));
        QCOMPARE(textOf(doc.select_node("//w:tc[1]").node()), QStringLiteral("s0"));
    }

    // The editor writes a column's width once, on its first cell that
    // covers it alone; a spanning cell's width gives the column it shares
    // with known ones; rows below without widths take the grid's.
    void editorWidthsPerColumn()
    {
        pugi::xml_document doc;
        // Column 0 is 20 percent from "a" and column 2 is 50 percent from "c"; the 100 percent
        // spanning "x" leaves 30 percent for column 1, so "w" covering columns 0 and 1 gets 50
        // percent.
        convert(doc, {makeItem("/a.png", "<html><body><table>"
                                         "<tr><td colspan=\"2\">w</td><td width=\"50%\">c</td></tr>"
                                         "<tr><td width=\"20%\">a</td><td>b</td><td>d</td></tr>"
                                         "<tr><td colspan=\"3\" width=\"100%\">x</td></tr>"
                                         "</table></body></html>")});
        // 20, 30 and 50 percent of 8522 come out as 1704, 2556 and 4261.
        QCOMPARE(attributeValues(doc, "//w:tblGrid/w:gridCol", "w:w"), (QStringList{"1704", "2556", "4261"}));
        QCOMPARE(attributeValues(doc, "//w:tc/w:tcPr/w:tcW", "w:w"),
                 (QStringList{"4261", "4261", "1704", "2556", "4261", "8522"}));
    }

    // A table the engine found no column bounds for writes "0%" in every
    // cell: its columns share the width.
    void zeroWidthsShareTheTable()
    {
        pugi::xml_document doc;
        // A width of "0%" counts as unknown, so the two columns share 8522 evenly, 4261 each.
        convert(doc, {makeItem("/a.png", "<div><table><tr><td colspan=\"1\" rowspan=\"1\" width=\"0%\">a</td>"
                                         "<td colspan=\"1\" rowspan=\"1\" width=\"0%\">b</td></tr></table></div>")});
        QCOMPARE(attributeValues(doc, "//w:tblGrid/w:gridCol", "w:w"), (QStringList{"4261", "4261"}));
    }

    void unparsableHtmlKeepsOnlyThePageBreak()
    {
        pugi::xml_document doc;
        // The second item's HTML fails to parse, so the body holds only "a" and the page-break
        // paragraph, and nothing of "b".
        convert(doc, {makeItem("/a.png", "<div>a</div>"), makeItem("/b.png", "<div>b<c</div>")});
        QCOMPARE(childNames(doc.child("w:document").child("w:body")), (QStringList{"w:p", "w:p"}));
    }

    void writeFailure()
    {
        DocxExportHandler handler;
        // The folder does not exist, but opening still reports no error; the failure only shows
        // once the file is finished.
        handler.openFile(profile->homePath() + QStringLiteral("/missing/a.docx"));
        QVERIFY(!handler.hasError());
        handler.finishFile();
        QVERIFY(handler.hasError());
        // The exact error text is fixed here.
        QCOMPARE(handler.errorText(), QStringLiteral("Write docx file failed."));
    }

    void readBackByPythonDocx()
    {
        // GIVEN a document of a text item, a span table and a row-span table
        const QString path = writeDocx({makeItem("/a.png", "<div>Hello&nbsp;world<br/>&nbsp;next</div>"),
                                        spanTableItem(), rowspanTableItem()});
        QVERIFY(!path.isEmpty());
        // WHEN python-docx reads it
        const QByteArray json = runPython(kReadBack, {path});
        QVERIFY(!json.isNull());
        const QJsonObject doc = QJsonDocument::fromJson(json).object();
        // THEN it finds the text, the page breaks and both tables
        const QJsonArray paragraphs = doc[QLatin1String("paragraphs")].toArray();
        // (the run after a line break starts with the space that stood for
        // the "&nbsp;"; Word drops it, python-docx shows it)
        QCOMPARE(paragraphs.at(0).toString(), QStringLiteral("Hello world\n next"));
        QVERIFY(paragraphs.contains(QStringLiteral("Title")));
        const QJsonArray tables = doc[QLatin1String("tables")].toArray();
        QCOMPARE(tables.size(), 2);
        const QJsonObject span = tables.at(0).toObject();
        // Three grid columns, even though the first row has only two cells.
        QCOMPARE(span[QLatin1String("columns")].toInt(), 3);
        QCOMPARE(span[QLatin1String("cell00")].toString(), QStringLiteral("wide"));
        const QJsonArray spanRow0 = span[QLatin1String("rows")].toArray().at(0).toArray();
        QCOMPARE(spanRow0.at(0)[QLatin1String("span")].toInt(), 2);
        QCOMPARE(spanRow0.at(1)[QLatin1String("text")].toString(), QStringLiteral("c0"));
        const QJsonArray tallRows = tables.at(1)[QLatin1String("rows")].toArray();
        QCOMPARE(tallRows.at(0).toArray().at(0)[QLatin1String("vmerge")].toString(), QStringLiteral("restart"));
        // Rows 1 and 2 of the row-span table each start with a continuation cell, followed by r1
        // or r2.
        for (int r = 1; r < 3; ++r) {
            const QJsonArray row = tallRows.at(r).toArray();
            QCOMPARE(row.at(0)[QLatin1String("vmerge")].toString(), QStringLiteral("continue"));
            QCOMPARE(row.at(1)[QLatin1String("text")].toString(), QStringLiteral("r%1").arg(r));
        }
    }

    void readBackByLibreOffice()
    {
        // Without soffice on the PATH the test is skipped rather than failed.
        if (soffice().isEmpty())
            QSKIP("LibreOffice is not installed (scripts/install-deps.sh installs it)");
        const QString path = writeDocx({makeItem("/a.png", "<div>Hello&nbsp;world</div>"), spanTableItem(),
                                        rowspanTableItem()});
        QVERIFY(!path.isEmpty());
        const QString text = libreOfficeText(path, profile->homePath());
        QVERIFY2(!text.isEmpty(), "LibreOffice converted nothing");
        // Only checks that each text is present somewhere in the plain-text output, not its order
        // or layout.
        for (const char* expected : {"Hello world", "Title", "wide", "c0", "a1", "b1", "tall", "r0", "r1", "r2"})
            QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(QStringLiteral("%1 missing in:\n%2").arg(expected, text)));
    }
};

// Creates the application and runs each private slot in the order it is declared.
QTEST_MAIN(TestExportDocx)
#include "tst_export_docx.moc"
