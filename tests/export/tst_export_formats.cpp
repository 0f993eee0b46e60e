// The TXT, HTML and CSV writers on real files: the plain text and its blank
// lines, the reduced HTML with its tag, text and attribute rules, CSV quoting
// in both encodings, and write failures on a full device.

#include "ExportTestKit.h"

#include "CsvExportHandler.h"
#include "ExportHandlerRegistry.h"
#include "HtmlExportHandler.h"
#include "TxtExportHandler.h"

#include <QDomDocument>
#include <QTextCodec>
#include <QTextDocument>

using namespace exporttest;

namespace {

// A page in the engine's HTML style: a heading division whose words are joined by a non-breaking
// space, then a one-row table of two cells with the attributes the engine writes; the TXT,
// HTML-reduction and editor tests all share it.
const char kEngineTable[] =
    "<div>Head&nbsp;line</div><div><table border=\"1\" cellspacing=\"0\" style=\"width:100%\">\n"
    "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"50%\">a1</td>\n"
    "<td colspan=\"1\" rowspan=\"1\" width=\"50%\">b1</td>\n</tr>\n</table>\n</div>";

} // namespace

class TestExportFormats : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and dropped in cleanupTestCase; every file the tests write goes
    // under its home folder.
    std::unique_ptr<TestProfile> profile;
    // Only ever grows, so each newPath call in a run names a file no earlier test wrote.
    int fileCount = 0;

    QString newPath(const QString& suffix)
    {
        // The count is raised before use: the first call with suffix "txt" gives "<home>/f1.txt",
        // and the next call with "html" gives "<home>/f2.html".
        return profile->homePath() + QStringLiteral("/f%1.").arg(++fileCount) + suffix;
    }

    // Writes the items through handler into a new file and returns its bytes.
    QByteArray writeAll(AbsExportHandler& handler, const QList<OcrImgItem*>& items, const QString& suffix)
    {
        const QString path = newPath(suffix);
        handler.openFile(path);
        // The pages are taken before the items are deleted, and the handler is then given only the
        // pages; writeAll owns the items it is passed.
        const QList<ExportPage> pages = exportPagesOf(items);
        qDeleteAll(items);
        // Each page is passed with its place in the list; the HTML test shows that separators go
        // only between pages, never after the last one.
        for (int i = 0; i < pages.size(); ++i)
            handler.writeItem(pages[i], i);
        handler.finishFile();
        // A failure does not stop the test here; it is only logged, so callers check hasError or
        // compare the bytes themselves.
        if (handler.hasError())
            qWarning() << handler.errorText();
        return readAll(path);
    }

private slots:
    void initTestCase() { profile.reset(new TestProfile(QStringLiteral("formats"))); }
    void cleanupTestCase() { profile.reset(); }

    // Non-breaking spaces become plain spaces and each division ends a line. Items are one empty
    // line apart, and nothing follows the last, so the output is "one two\nthree\n\nfour".
    void txtItemsAreOneBlankLineApart()
    {
        TxtExportHandler txt;
        const QByteArray out = writeAll(txt, {makeItem("/a.png", "<div>one&nbsp;two</div><div>three</div>"),
                                              makeItem("/b.png", "<div>four</div>")}, "txt");
        QVERIFY(!txt.hasError());
        QCOMPARE(out, QByteArray("one two\nthree\n\nfour"));
    }

    // GIVEN a page of three lines as the engine writes its HTML (words joined
    // by non-breaking spaces, every line after a break starting with one)
    // WHEN it is exported as plain text
    // THEN each line starts as the window shows it, without a space
    void txtLinesStartAsTheWindowShowsThem()
    {
        // Five words at heights 10, 60 and 110 make three lines of two, two and one word.
        TesseractResults results;
        results.push_back(std::make_unique<TesseractBlockResult>(std::vector<TesseractWord>{
            word("First", 10, 10), word("line", 130, 10), word("Second", 10, 60), word("line", 150, 60),
            word("Third", 10, 110)}));
        OcrImgItem* item = makeItem("/a.png", "");
        setResults(item, std::move(results));
        // Confirms that the engine's HTML has a break followed by a non-breaking space, so the
        // leading-space case is really exercised.
        QVERIFY(item->htmlResult().contains(QLatin1String("<br/>&nbsp;")));
        TxtExportHandler txt;
        const QByteArray out = writeAll(txt, {item}, "txt");
        QCOMPARE(out, QByteArray("First line\nSecond line\nThird"));
        // Called directly: upper- and lower-case breaks, with or without a slash, are handled, and
        // a non-breaking space is dropped after a break whether it is written as an entity or as
        // the character.
        QCOMPARE(TxtExportHandler::plainText("<div>a&nbsp;b<br/>&nbsp;c<BR>\u00a0d</div>"),
                 QStringLiteral("a b\nc\nd"));
    }

    void txtTableCellsOnLinesOfTheirOwn()
    {
        TxtExportHandler txt;
        const QByteArray out = writeAll(txt, {makeItem("/a.png", kEngineTable)}, "txt");
        // The rich-text engine sets the table off by an empty line.
        QCOMPARE(out, QByteArray("Head line\n\na1\nb1\n"));
        QVERIFY(!out.startsWith("\xEF\xBB\xBF"));
    }

    void txtNonAsciiIsUtf8()
    {
        TxtExportHandler txt;
        // The output is compared byte for byte with toUtf8 of the same text, so the file holds
        // exactly that text with no added prefix.
        const QByteArray out = writeAll(txt, {makeItem("/a.png", QStringLiteral("<div>Stra\u00DFe \u4E2D</div>"))}, "txt");
        QCOMPARE(out, QStringLiteral("Stra\u00DFe \u4E2D").toUtf8());
    }

    // Each row shows a rule. Every text run gains one leading space, non-breaking spaces become
    // ordinary spaces, style and class attributes are dropped, and comments, head, style and the
    // html/body wrapper vanish. Tag names keep their case, and breaks become lower-case
    // self-closing.
    void htmlReduction_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("engine words and highlight")
            << "<div>Total&nbsp;<span style=\"background-color:#FFFFAB\">12</span></div>"
            << "<div> Total<span> 12</span></div>";
        QTest::newRow("escaped text") << "<div>a&lt;b &amp; c&gt;d</div>" << "<div> a&lt;b &amp; c&gt;d</div>";
        QTest::newRow("line break") << "<div>a<br/>&nbsp;b</div>" << "<div> a<br/> b</div>";
        QTest::newRow("upper-case br") << "<div>a<BR/>b</div>" << "<div> a<br/> b</div>";
        QTest::newRow("p loses its style") << "<p style=\"color:red\" class=\"x\">x</p>" << "<p> x</p>";
        QTest::newRow("two divisions") << "<div>a</div><div>b</div>" << "<div> a</div><div> b</div>";
        QTest::newRow("empty division") << "<div></div>" << "<div></div>";
        QTest::newRow("comment dropped") << "<div><!-- note -->a</div>" << "<div> a</div>";
        QTest::newRow("document wrapper, head and style dropped")
            << "<html><head><title>t</title><style>p {}</style></head><body><p>x</p></body></html>"
            << "<p> x</p>";
        // Input that does not parse as XML gives an empty result, not a partial one.
        QTest::newRow("not well-formed") << "<div>a<b</div>" << "";
        QTest::newRow("tag names as written") << "<DIV>a</DIV>" << "<DIV> a</DIV>";
    }

    void htmlReduction()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        // reduceHtml returns UTF-8 bytes, so they are decoded before comparing.
        QCOMPARE(QString::fromUtf8(HtmlExportHandler::reduceHtml(html)), expected);
    }

    void htmlTableKeepsItsAttributes()
    {
        const QString out = QString::fromUtf8(HtmlExportHandler::reduceHtml(kEngineTable));
        // Table attributes survive, unlike the attributes of p, and the newlines between table
        // tags are gone.
        for (const char* attr : {"border=\"1\"", "cellspacing=\"0\"", "style=\"width:100%\"", "colspan=\"1\"",
                                 "rowspan=\"1\"", "width=\"50%\""})
            QVERIFY2(out.contains(QLatin1String(attr)), attr);
        QVERIFY(out.contains(QLatin1String("<tr><td ")));
        QVERIFY(out.contains(QLatin1String("> a1</td>")));
    }

    // An edited attribute value cannot end its attribute or open a tag.
    void htmlAttributeValuesEscaped()
    {
        const QString html = "<div><table><tr><td title=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;\">c</td></tr></table></div>";
        const QString out = QString::fromUtf8(HtmlExportHandler::reduceHtml(html));
        QVERIFY2(!out.contains(QLatin1String("<script")), qPrintable(out));
        // On output the quote, < and & are escaped again, while > is left literal; parsing the
        // result back gives the original value.
        QVERIFY2(out.contains(QLatin1String("title=\"x&quot;>&lt;script>alert(1)&lt;/script>&amp;\"")), qPrintable(out));
        QDomDocument back;
        QVERIFY(back.setContent(QStringLiteral("<html>") + out + QStringLiteral("</html>")));
        QCOMPARE(back.elementsByTagName(QStringLiteral("td")).item(0).toElement().attribute(QStringLiteral("title")),
                 QStringLiteral("x\"><script>alert(1)</script>&"));
    }

    // What the files-mode editor stores after an edit is its own HTML.
    void htmlFromTheEditor()
    {
        QTextDocument doc;
        // A round trip through the rich-text editor yields a full document with head and style,
        // which reduction must drop while keeping the text and the table.
        doc.setHtml(QString::fromLatin1(kEngineTable));
        const QString edited = doc.toHtml();
        const QString out = QString::fromUtf8(HtmlExportHandler::reduceHtml(edited));
        QVERIFY2(out.contains(QLatin1String("Head")) && out.contains(QLatin1String("a1"))
                     && out.contains(QLatin1String("<table")) && !out.contains(QLatin1String("<style")),
                 qPrintable(out));
    }

    void htmlPageBreakBetweenItems()
    {
        HtmlExportHandler html;
        const QByteArray out = writeAll(html, {makeItem("/a.png", "<div>a</div>"), makeItem("/b.png", "<div>b</div>")}, "html");
        // Two breaks and an empty page-break division sit between the items, with nothing before
        // the first item or after the last.
        QCOMPARE(out, QByteArray("<div> a</div><br/><br/><div style=\"page-break-after: always\"></div><div> b</div>"));
    }

    void csvLines_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList{"a", "b c"} << "a,b c";
        // A field with a comma or a quote is wrapped in quotes, and each inner quote is doubled.
        QTest::newRow("comma and quotes") << QStringList{"say \"hi\", then"} << "\"say \"\"hi\"\", then\"";
        QTest::newRow("quote alone") << QStringList{"5\" disk"} << "\"5\"\" disk\"";
        QTest::newRow("line feed") << QStringList{"a\nb", "c"} << "\"a\nb\",c";
        // A lone carriage return does not trigger quoting, but a line feed does.
        QTest::newRow("carriage return alone") << QStringList{"\r"} << "\r";
        // Empty fields keep their separators: three fields always give two commas.
        QTest::newRow("empty fields keep their places") << QStringList{"", "x", ""} << ",x,";
        QTest::newRow("no fields") << QStringList{} << "";
    }

    void csvLines()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, line);
        QCOMPARE(CsvExportHandler::csvLine(fields), line);
    }

    void csvEncodings_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::addColumn<QByteArray>("bytes");
        // Each item ends with a line feed, so the second item, which has no fields, adds a bare
        // "\n". The rows differ only in how the non-ASCII field is encoded.
        QTest::newRow("utf-8") << "CSV(UTF-8 Encoding) Files(*.csv)" << QByteArray("caf\xC3\xA9,x\n\n");
        QTest::newRow("ansi") << "CSV(ANSI Encoding) Files(*.csv)" << QByteArray("caf\xE9,x\n\n");
    }

    void csvEncodings()
    {
        QFETCH(QString, typeInfo);
        QFETCH(QByteArray, bytes);
        // GIVEN a locale whose code page is Windows-1252
        QTextCodec* before = QTextCodec::codecForLocale();
        // The ANSI handler encodes with the locale's codec, so the locale is pinned for the test
        // and restored after writing, before the comparison can fail.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("Windows-1252"));
        // WHEN a list with a non-ASCII field and an item without fields is
        // exported through the registry's handler for the type
        auto handler = ExportHandlerRegistry::create(formatOf(typeInfo));
        const QByteArray out = writeAll(*handler, {makeItem("/a.png", "", {QStringLiteral("caf\u00E9"), "x"}),
                                                   makeItem("/b.png", "", {})}, "csv");
        QTextCodec::setCodecForLocale(before);
        // THEN the bytes are in that encoding, without a byte-order mark
        QCOMPARE(out, bytes);
    }

    // A full disk fails the export in every plain format.
    void writeFailures_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::newRow("txt") << "Text Files(*.txt)";
        QTest::newRow("html") << "HTML Files(*.html)";
        QTest::newRow("csv") << "CSV(UTF-8 Encoding) Files(*.csv)";
    }

    void writeFailures()
    {
        QFETCH(QString, typeInfo);
        // Opening /dev/full succeeds, but every write to it fails with a full-device error;
        // systems without it skip the test.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        auto handler = ExportHandlerRegistry::create(formatOf(typeInfo));
        handler->openFile(QStringLiteral("/dev/full"));
        // The open itself raises no error; the failure must surface by the time finishFile
        // returns.
        QVERIFY(!handler->hasError());
        handler->writeItem(makePage("/a.png", "<div>text</div>", {"text"}), 0);
        handler->finishFile();
        QVERIFY(handler->hasError());
        // The error text is the system's message for the failed write.
        QCOMPARE(handler->errorText(), QStringLiteral("No space left on device"));
    }

    void openFailure()
    {
        TxtExportHandler txt;
        // The parent folders do not exist, and openFile reports the failure right away rather than
        // creating them.
        txt.openFile(profile->homePath() + QStringLiteral("/missing/folder/a.txt"));
        QVERIFY(txt.hasError());
        QCOMPARE(txt.errorText(), QStringLiteral("No such file or directory"));
    }
};

QTEST_MAIN(TestExportFormats)
#include "tst_export_formats.moc"
