/*
 * Unit tests, run without a Qt application object, for the text side of recognition results:
 * escaping and rendering of words, splitting a block of words into segments and visual lines,
 * table HTML with column widths and spans, whole-image HTML, formatString, and the reading-order
 * comparison and merge sort. Every word and cell is built by hand through the word and cell
 * helpers, so each expected string follows from box edges alone. Data functions feed rows to their
 * test slot through QFETCH, which is why the vector and cell types are declared as metatypes. A
 * block's appendLines and toHtml are both checked, with the same gap factor, so segment numbering
 * and HTML separators must agree.
 */
#include "FormatString.h"
#include "ReadingOrder.h"
#include "TesseractHtml.h"
#include "TesseractTableResult.h"

#include <QtTest>

#include <climits>
#include <numeric>
#include <random>

// Results, line segments and recognition HTML, built from hand-made words.

Q_DECLARE_METATYPE(TesseractWord)
Q_DECLARE_METATYPE(std::vector<TesseractWord>)
Q_DECLARE_METATYPE(std::vector<int32_t>)
Q_DECLARE_METATYPE(std::vector<std::vector<TesseractTableCell>>)

namespace {

// Confidence defaults to 95, above the 90 at which renderLineHtml_data shows highlighting stops,
// so words render plain unless a row passes a lower value.
TesseractWord word(int left, int top, int right, int bottom, const char* text, float confidence = 95.0f)
{
    TesseractWord w;
    w.left = left;
    w.top = top;
    w.right = right;
    w.bottom = bottom;
    w.text = text;
    w.confidence = confidence;
    return w;
}

// Each cell is 10 wide; a non-empty text becomes a single word boxed from 1,1 to 9,9 inside the
// cell's block.
TesseractTableCell cell(const char* text, int colspan = 1, int rowspan = 1)
{
    TesseractTableCell c;
    c.colspan = colspan;
    c.rowspan = rowspan;
    c.width = 10;
    // An empty text leaves the block with no words at all rather than one empty-text word, so the
    // cell's HTML is empty, as the "empty cell kept" row expects.
    if (*text)
        c.block.words.push_back(word(1, 1, 9, 9, text));
    return c;
}

// Converting to QString lets QCOMPARE print both sides readably when a comparison fails.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Every rendered table starts with this exact opening tag, including a table inside a whole-image
// division.
const char kTableOpen[] = "<table border=\"1\" cellspacing=\"0\" style=\"width:100%\">\n";
// Low-confidence words are wrapped in this span and closed by "</span>".
const char kSpanOpen[] = "<span style=\"background-color:#FFFFAB\">";

} // namespace

class TestResultHtml : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix the escaping rules: each of <, & and > becomes one entity, an existing
    // reference such as "&lt;" has its ampersand escaped again, blanks are trimmed at both ends,
    // CRLF and LF each become "<br/>" plus a newline while a lone CR stays, and quotes pass
    // through.
    void escapeWordHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("escaping order") << "a<b & c>d" << "a&lt;b &amp; c&gt;d";
        QTest::newRow("trims CR LF tab space") << " \t\r\nword \n\t" << "word";
        QTest::newRow("line breaks") << "x\r\ny\nz" << "x<br/>\ny<br/>\nz";
        QTest::newRow("lone CR stays") << "a\rb" << "a\rb";
        QTest::newRow("reference escaped again") << "&lt;" << "&amp;lt;";
        QTest::newRow("quotes untouched") << "\"q\" 'p'" << "\"q\" 'p'";
        QTest::newRow("only blanks") << " \r\n " << "";
        QTest::newRow("UTF-8 kept") << "Größe" << "Größe";
    }

    void escapeWordHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(q(::escapeWordHtml(text.toStdString())), expected);
    }

    // The threshold sits at 90: 89.99 and 0 are highlighted, 90 and 100 are plain.
    void renderLineHtml_data()
    {
        QTest::addColumn<float>("confidence");
        QTest::addColumn<QString>("expected");
        QTest::newRow("89.99 highlighted") << 89.99f << QString(kSpanOpen) + "a&amp;b</span>";
        QTest::newRow("90 plain") << 90.0f << "a&amp;b";
        QTest::newRow("100 plain") << 100.0f << "a&amp;b";
        QTest::newRow("0 highlighted") << 0.0f << QString(kSpanOpen) + "a&amp;b</span>";
    }

    void renderLineHtml()
    {
        QFETCH(float, confidence);
        QFETCH(QString, expected);
        TesseractLine line;
        // The padded " a&b " shows that rendering trims the word and escapes it before any
        // highlighting.
        line.words.push_back(word(0, 0, 10, 10, " a&b ", confidence));
        QCOMPARE(q(::renderLineHtml(line)), expected);

        // Words of one segment are joined by "&nbsp;"
        line.words.push_back(word(20, 0, 30, 10, "c", 99.0f));
        // The second word, at 99, stays plain, so highlighting is decided per word, not per
        // segment.
        QCOMPARE(q(::renderLineHtml(line)), expected + "&nbsp;c");
    }

    // lineText joins the raw texts with single spaces and escapes nothing, so "a<b" survives; a
    // line without words gives an empty string.
    void lineTextJoinsWithOneSpace()
    {
        TesseractLine line;
        QCOMPARE(q(lineText(line)), QString());
        line.words = {word(0, 0, 1, 1, "a<b"), word(5, 0, 6, 1, "c")};
        QCOMPARE(q(lineText(line)), QString("a<b c"));
    }

    // H is the block's running word height; with factor 5 and H 20, a horizontal gap of 100 (50 to
    // 150) starts a new segment on the same line while 99 (50 to 149) does not, and a centre more
    // than H below starts a new line, rendered as "<br/>&nbsp;". Segments of one line are still
    // joined by "&nbsp;" in the HTML.
    void blockHtml_data()
    {
        QTest::addColumn<std::vector<TesseractWord>>("words");
        QTest::addColumn<int>("gapFactor");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("lineNumbers"); // one digit per segment

        QTest::newRow("no words") << std::vector<TesseractWord>{} << 5 << "" << "";
        QTest::newRow("empty-text words only")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, ""), word(60, 10, 90, 30, "")} << 5 << ""
            << "";
        QTest::newRow("empty-text word skipped")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(60, 10, 90, 30, ""),
                                          word(100, 10, 140, 30, "B")}
            << 5 << "A&nbsp;B" << "0";
        QTest::newRow("one line, narrow gap")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(60, 10, 100, 30, "B")} << 5
            << "A&nbsp;B" << "0";
        QTest::newRow("wide gap: two segments, same line")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(150, 10, 190, 30, "B")} << 5
            << "A&nbsp;B" << "00";
        QTest::newRow("gap just below 5 H stays one segment")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(149, 10, 190, 30, "B")} << 5
            << "A&nbsp;B" << "0";
        QTest::newRow("vertical break")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(10, 60, 50, 80, "B")} << 5
            << "A<br/>&nbsp;B" << "01";
        QTest::newRow("centre exactly one H below stays on the line")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(60, 30, 100, 50, "B")} << 5
            << "A&nbsp;B" << "0";
        // With factor 0 the gap of 10 between A and B splits them, while C overlaps B (left 90,
        // right 100, gap -10) and joins B's segment, giving two segments.
        QTest::newRow("gap factor 0 splits every gap")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(60, 10, 100, 30, "B"),
                                          word(90, 10, 120, 30, "C")}
            << 0 << "A&nbsp;B&nbsp;C" << "00";
        QTest::newRow("segments and lines")
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(300, 10, 340, 30, "B"),
                                          word(10, 50, 50, 70, "C"), word(60, 50, 90, 70, "D"),
                                          word(10, 90, 50, 110, "E", 50.0f)}
            << 5 << QString("A&nbsp;B<br/>&nbsp;C&nbsp;D<br/>&nbsp;") + kSpanOpen + "E</span>" << "0012";
        QTest::newRow("word at the origin leaves R and Y at 0")
            << std::vector<TesseractWord>{word(0, 0, 0, 0, "A"), word(10, 500, 50, 530, "B")} << 5
            << "A&nbsp;B" << "0";
        QTest::newRow("running height averages")
            // H: 20, then (20 + 60) / 2 = 40; the third word's centre is 39 below: same line.
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(60, 0, 100, 60, "B"),
                                          word(110, 50, 150, 90, "C")}
            << 5 << "A&nbsp;B&nbsp;C" << "0";
        QTest::newRow("running height truncates")
            // H: 20, then (20 + 61) / 2 = 40; the third word's centre is 41 below: a new line.
            << std::vector<TesseractWord>{word(10, 10, 50, 30, "A"), word(60, 0, 100, 61, "B"),
                                          word(110, 51, 150, 91, "C")}
            << 5 << "A&nbsp;B<br/>&nbsp;C" << "01";
        QTest::newRow("centre truncates toward zero")
            // Centres -5 (not -6) and 6: 11 below, not more than the height 11 of
            // the first word, so the same line (flooring would have broken it).
            << std::vector<TesseractWord>{word(10, -11, 50, 0, "A"), word(60, 0, 100, 12, "B")} << 5
            << "A&nbsp;B" << "0";
    }

    // Every segment must hold at least one word, so empty-text words never produce empty segments.
    void blockHtml()
    {
        QFETCH(std::vector<TesseractWord>, words);
        QFETCH(int, gapFactor);
        QFETCH(QString, html);
        QFETCH(QString, lineNumbers);

        // GIVEN a block of words in reading order
        const TesseractBlockResult block(words);
        // WHEN its segments and its HTML are made
        std::vector<TesseractLine> lines;
        block.appendLines(lines, gapFactor);
        const std::string out = block.toHtml(LineRenderer(), gapFactor);
        // THEN they are as written
        QString numbers;
        for (const TesseractLine& line : lines) {
            QVERIFY(!line.words.empty());
            numbers += QString::number(line.lineNo);
        }
        QCOMPARE(numbers, lineNumbers);
        QCOMPARE(q(out), html);
    }

    void customRendererIsUsedForEverySegment()
    {
        const TesseractBlockResult block({word(10, 10, 50, 30, "A"), word(150, 10, 190, 30, "B"),
                                          word(10, 60, 50, 80, "C")});
        const LineRenderer brackets = [](const TesseractLine& l) { return "[" + lineText(l) + "]"; };
        QCOMPARE(q(block.toHtml(brackets, 5)), QString("[A]&nbsp;[B]<br/>&nbsp;[C]"));

        // A renderer that renders nothing adds no separator
        const LineRenderer skipA = [](const TesseractLine& l) {
            // When a segment renders empty, no separator is emitted for it, so the output does not
            // begin with "&nbsp;".
            return l.words[0].text == "A" ? std::string() : lineText(l);
        };
        QCOMPARE(q(block.toHtml(skipA, 5)), QString("B<br/>&nbsp;C"));
    }

    // Each percent is a column's width times 100 over the span from first to last bound,
    // truncated: for bounds 0, 1, 3 that gives 100/3 = 33 and 200/3 = 66. Fewer than two bounds or
    // zero span give no percents.
    void columnPercents_data()
    {
        QTest::addColumn<std::vector<int32_t>>("bounds");
        QTest::addColumn<std::vector<int32_t>>("percents");
        QTest::newRow("none") << std::vector<int32_t>{} << std::vector<int32_t>{};
        QTest::newRow("one bound") << std::vector<int32_t>{100} << std::vector<int32_t>{};
        QTest::newRow("no width") << std::vector<int32_t>{50, 50} << std::vector<int32_t>{};
        QTest::newRow("truncated") << std::vector<int32_t>{0, 1, 3} << std::vector<int32_t>{33, 66};
        QTest::newRow("offset") << std::vector<int32_t>{100, 130, 200} << std::vector<int32_t>{30, 70};
        // 2000000000 times 100 is beyond the int32 range, yet the row expects 95 and 4, the
        // truncated true ratios of 2000000000 and 100000000 over 2100000000.
        QTest::newRow("large bounds")
            << std::vector<int32_t>{0, 2000000000, 2100000000} << std::vector<int32_t>{95, 4};
    }

    void columnPercents()
    {
        QFETCH(std::vector<int32_t>, bounds);
        QFETCH(std::vector<int32_t>, percents);
        TesseractTableResult table;
        table.colBounds = bounds;
        QCOMPARE(table.columnPercents(), percents);
    }

    // A cell's width is the sum of the percents of the columns it spans, starting from the first
    // column not covered by a rowspan above; with fewer than two column bounds every width is 0%.
    void tableHtml_data()
    {
        QTest::addColumn<std::vector<int32_t>>("colBounds");
        QTest::addColumn<std::vector<std::vector<TesseractTableCell>>>("rows");
        QTest::addColumn<QString>("html");
        using Rows = std::vector<std::vector<TesseractTableCell>>;
        const QString open = kTableOpen;

        QTest::newRow("fewer than two column bounds")
            << std::vector<int32_t>{40} << Rows{{cell("A"), cell("B")}}
            << open + "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"0%\">A</td>\n"
                      "<td colspan=\"1\" rowspan=\"1\" width=\"0%\">B</td>\n</tr>\n</table>\n";
        // A spans two rows, so in the second row column 0 is taken and C lands in column 1 with
        // its 70%.
        QTest::newRow("2 x 2, first cell spans two rows")
            << std::vector<int32_t>{0, 30, 100} << Rows{{cell("A", 1, 2), cell("B")}, {cell("C")}}
            << open + "<tr>\n<td colspan=\"1\" rowspan=\"2\" width=\"30%\">A</td>\n"
                      "<td colspan=\"1\" rowspan=\"1\" width=\"70%\">B</td>\n</tr>\n"
                      "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"70%\">C</td>\n</tr>\n</table>\n";
        // An empty row still yields its row tags; no rows yield only the table tags.
        QTest::newRow("empty row") << std::vector<int32_t>{0, 10} << Rows{{}}
                                   << open + "<tr>\n</tr>\n</table>\n";
        QTest::newRow("no rows") << std::vector<int32_t>{0, 10} << Rows{} << open + "</table>\n";
        QTest::newRow("colspan sums the columns, empty cell kept")
            << std::vector<int32_t>{0, 20, 50, 100} << Rows{{cell("A", 2), cell("")}}
            << open + "<tr>\n<td colspan=\"2\" rowspan=\"1\" width=\"50%\">A</td>\n"
                      "<td colspan=\"1\" rowspan=\"1\" width=\"50%\"></td>\n</tr>\n</table>\n";
        // B starts in the last column and asks for three, so its width is the 80% of the one
        // column that exists, while its colspan attribute stays 3.
        QTest::newRow("colspan past the last column counts existing columns only")
            << std::vector<int32_t>{0, 20, 100} << Rows{{cell("A"), cell("B", 3)}}
            << open + "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"20%\">A</td>\n"
                      "<td colspan=\"3\" rowspan=\"1\" width=\"80%\">B</td>\n</tr>\n</table>\n";
        // B covers column 1 for three rows, so E and G skip it and take column 2's 70%.
        QTest::newRow("middle column covered from above")
            << std::vector<int32_t>{0, 10, 30, 100}
            << Rows{{cell("A"), cell("B", 1, 3), cell("C")}, {cell("D"), cell("E")}, {cell("F"), cell("G")}}
            << open + "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"10%\">A</td>\n"
                      "<td colspan=\"1\" rowspan=\"3\" width=\"20%\">B</td>\n"
                      "<td colspan=\"1\" rowspan=\"1\" width=\"70%\">C</td>\n</tr>\n"
                      "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"10%\">D</td>\n"
                      "<td colspan=\"1\" rowspan=\"1\" width=\"70%\">E</td>\n</tr>\n"
                      "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"10%\">F</td>\n"
                      "<td colspan=\"1\" rowspan=\"1\" width=\"70%\">G</td>\n</tr>\n</table>\n";
        // Cell words go through the same escaping and confidence highlighting as block words,
        // joined by "&nbsp;".
        QTest::newRow("cell text escaped and highlighted")
            << std::vector<int32_t>{0, 10}
            << Rows{{[] {
                   TesseractTableCell c = cell("");
                   c.block.words = {word(1, 1, 9, 9, "x<y", 10.0f), word(12, 1, 20, 9, "z")};
                   return c;
               }()}}
            << open + "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"100%\">" + kSpanOpen +
                   "x&lt;y</span>&nbsp;z</td>\n</tr>\n</table>\n";
    }

    void tableHtml()
    {
        QFETCH(std::vector<int32_t>, colBounds);
        QFETCH(std::vector<std::vector<TesseractTableCell>>, rows);
        QFETCH(QString, html);
        TesseractTableResult table;
        table.rowBounds = {0, 10};
        table.colBounds = colBounds;
        table.rows = rows;
        QCOMPARE(q(table.toHtml(LineRenderer(), 5)), html);
    }

    // Zero, negative and extreme spans must neither hang nor drop cells; the test checks only that
    // rendering returns, emits one cell element for each of the five cells and closes the table.
    void damagedSpansStillTerminate()
    {
        // GIVEN spans no detected table has, as a damaged project file could hold
        TesseractTableResult table;
        table.colBounds = {0, 50, 100};
        table.rows = {{cell("A", 0, 3), cell("B", -2, INT_MAX), cell("C", INT_MAX, 2)},
                      {cell("D")},
                      {cell("E", INT_MIN, INT_MIN)}};
        // WHEN the table is rendered THEN it finishes with one cell element per cell
        const QString html = q(table.toHtml(LineRenderer(), 5));
        QCOMPARE(html.count("<td "), 5);
        QVERIFY(html.endsWith("</tr>\n</table>\n"));
    }

    void tableLinesRestartInEveryCell()
    {
        TesseractTableResult table;
        TesseractTableCell twoLines = cell("");
        twoLines.block.words = {word(10, 10, 50, 30, "A"), word(10, 60, 50, 80, "B")};
        table.rows = {{twoLines, cell("C")}, {cell("D")}};
        std::vector<TesseractLine> lines;
        table.appendLines(lines, 5);
        QCOMPARE(int(lines.size()), 4);
        QCOMPARE(lines[0].lineNo, 0);
        QCOMPARE(lines[1].lineNo, 1);
        QCOMPARE(lines[2].lineNo, 0);
        QCOMPARE(q(lineText(lines[2])), QString("C"));
        QCOMPARE(lines[3].lineNo, 0);
    }

    // Each result becomes one division and the divisions are concatenated with nothing between
    // them; the block of empty-text words still gets its division but adds no lines.
    void wholeImageWithBlockAndTable()
    {
        // GIVEN a block, a table and a block whose words all have empty text
        TesseractResults results;
        results.push_back(std::make_unique<TesseractBlockResult>(
            std::vector<TesseractWord>{word(10, 10, 50, 30, "Hello"), word(60, 10, 90, 30, "wrld", 50.0f)}));
        auto table = std::make_unique<TesseractTableResult>();
        table->colBounds = {0, 100};
        table->rows = {{cell("X")}};
        results.push_back(std::move(table));
        results.push_back(std::make_unique<TesseractBlockResult>(
            std::vector<TesseractWord>{word(10, 10, 50, 30, "")}));

        // WHEN the image's HTML and lines are made
        const std::string html = tesseract_results2html(results, 5, LineRenderer());
        const std::vector<TesseractLine> lines = tesseract_results2lines(results, 5);

        // THEN the divisions are adjacent, in order, and the empty block is "<div></div>"
        QCOMPARE(q(html), QString("<div>Hello&nbsp;") + kSpanOpen + "wrld</span></div><div>" + kTableOpen +
                              "<tr>\n<td colspan=\"1\" rowspan=\"1\" width=\"100%\">X</td>\n</tr>\n"
                              "</table>\n</div><div></div>");
        // Called with its defaults, the function gives the same HTML here as with gap factor 5 and
        // a default renderer.
        QCOMPARE(tesseract_results2html(results), html);
        QCOMPARE(int(lines.size()), 2);
        QCOMPARE(q(lineText(lines[0])), QString("Hello wrld"));
        QCOMPARE(q(lineText(lines[1])), QString("X"));

        // An image without results has no HTML at all
        QCOMPARE(q(tesseract_results2html(TesseractResults())), QString());
    }

    // formatString follows printf conversions: UTF-8 bytes pass through %s, "%%" gives one percent
    // sign, and a 1000-character argument comes back whole rather than cut.
    void formatString()
    {
        QCOMPARE(q(::formatString("(%d,%d)->(%d,%d)", 2000, 1000, 1024, 512)),
                 QString("(2000,1000)->(1024,512)"));
        QCOMPARE(q(::formatString("%s, %s", "Größe", "x")), QString("Größe, x"));
        const std::string longText(1000, 'w');
        QCOMPARE(::formatString("<%s>", longText.c_str()), "<" + longText + ">");
        QCOMPARE(q(::formatString("%d%%", 7)), QString("7%"));
    }

    // Two words share a line when their centres lie at most one mean height apart, and then the
    // left one comes first; otherwise the higher centre comes first whatever the x. Equal words
    // must compare false both ways.
    void readingOrderLess_data()
    {
        QTest::addColumn<TesseractWord>("a");
        QTest::addColumn<TesseractWord>("b");
        QTest::addColumn<bool>("less");
        QTest::newRow("same line, left first") << word(10, 10, 50, 30, "") << word(60, 12, 90, 32, "") << true;
        QTest::newRow("same line, right second") << word(60, 12, 90, 32, "") << word(10, 10, 50, 30, "") << false;
        QTest::newRow("higher line first even if right") << word(300, 10, 340, 30, "") << word(10, 60, 50, 80, "")
                                                         << true;
        QTest::newRow("lower line second") << word(10, 60, 50, 80, "") << word(300, 10, 340, 30, "") << false;
        // Centres 20 and 40 with heights 20 differ by exactly the mean height, so they share a
        // line and a, further right, is not less.
        QTest::newRow("centres one mean height apart share a line")
            << word(100, 10, 140, 30, "") << word(10, 30, 50, 50, "") << false;
        QTest::newRow("equal words") << word(10, 10, 50, 30, "") << word(10, 10, 50, 30, "") << false;
    }

    void readingOrderLess()
    {
        QFETCH(TesseractWord, a);
        QFETCH(TesseractWord, b);
        QFETCH(bool, less);
        QCOMPARE(::readingOrderLess(a, b), less);
    }

    // Within a row the tops vary by col % 3, at most 2 pixels, while rows are 40 apart, so the
    // comparison is consistent and each word's text equals its expected index.
    void sortGivesReadingOrderForConsistentWords()
    {
        // GIVEN a 7 x 9 grid of words, shuffled
        std::vector<TesseractWord> words;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 9; ++col)
                words.push_back(word(col * 60, row * 40 + col % 3, col * 60 + 50, row * 40 + 20 + col % 3,
                                     std::to_string(row * 9 + col).c_str()));
        std::mt19937 random(7);
        std::shuffle(words.begin(), words.end(), random);
        // WHEN they are sorted THEN they come back row by row, left to right
        sortReadingOrder(words);
        for (int i = 0; i < int(words.size()); ++i)
            QCOMPARE(q(words[size_t(i)].text), QString::number(i));
    }

    // Centres are 46, 28 and 10 with height 20: a and b differ by 18 and b and c by 18, so each
    // pair shares a line and goes left first, while c and a differ by 36, so c, higher, comes
    // first.
    void sortIsSafeForInconsistentComparisons()
    {
        // GIVEN a line rising to the right, where the comparison is cyclic:
        // a < b and b < c side by side, but c < a because it lies higher
        const TesseractWord a = word(0, 36, 20, 56, "a");
        const TesseractWord b = word(30, 18, 50, 38, "b");
        const TesseractWord c = word(60, 0, 80, 20, "c");
        QVERIFY(::readingOrderLess(a, b) && ::readingOrderLess(b, c) && ::readingOrderLess(c, a));

        std::mt19937 random(11);
        for (int n : {0, 1, 2, 3, 17, 64, 1000}) {
            // WHEN sorting with a comparison that answers at random, or skewed words
            std::vector<int> items(static_cast<size_t>(n));
            std::iota(items.begin(), items.end(), 0);
            // A comparator answering at random breaks the ordering std::sort requires;
            // safeMergeSort must still return every element exactly once, checked for sizes from 0
            // up to 1000.
            safeMergeSort(items, [&](int, int) { return random() % 2 == 0; });
            // THEN the result is still a permutation of the input
            std::vector<int> sorted = items;
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i)
                QCOMPARE(sorted[size_t(i)], i);

            std::vector<TesseractWord> skewed;
            // Each word rises 18 over 30 pixels, within the 20-pixel height of its neighbour, so
            // long chains of words compare cyclically; sortReadingOrder must still return all n
            // words.
            for (int i = 0; i < n; ++i)
                skewed.push_back(word(i * 30, 20000 - i * 18, i * 30 + 20, 20020 - i * 18, std::to_string(i).c_str()));
            std::shuffle(skewed.begin(), skewed.end(), random);
            sortReadingOrder(skewed);
            QCOMPARE(int(skewed.size()), n);
        }
    }

    // Keys i % 3 repeat about 33 times each, and equal keys must keep their input order, shown by
    // rising second values.
    void sortIsStable()
    {
        std::vector<std::pair<int, int>> items;
        for (int i = 0; i < 100; ++i)
            items.emplace_back(i % 3, i);
        safeMergeSort(items, [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t i = 1; i < items.size(); ++i) {
            QVERIFY(items[i - 1].first <= items[i].first);
            if (items[i - 1].first == items[i].first)
                QVERIFY(items[i - 1].second < items[i].second);
        }
    }
};

// The tests create no Qt application object.
QTEST_APPLESS_MAIN(TestResultHtml)
#include "tst_resulthtml.moc"
