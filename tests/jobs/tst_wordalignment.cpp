// The edited text of an item aligned to its recognised words: a table of
// edits and the boxes, confidences and lines they give.

#include "WordAlignment.h"

#include <QTextDocument>
#include <QtTest>

#include <cmath>

namespace {

// Recognised words of a page: line 0 "The quick brown fox", line 1 "jumps over
// the" and, far to the right, "dog". Every character is 10 pixels wide, words
// are 10 pixels apart, lines 20 pixels high and 40 apart. Confidences 80.
std::vector<PageWord> recognisedPage()
{
    std::vector<PageWord> words;
    auto add = [&](const QString& text, double x, int line) {
        PageWord w;
        w.text = text;
        w.box = QRectF(x, line * 40, 10.0 * text.size(), 20);
        w.confidence = 80;
        w.block = 0;
        w.line = line;
        words.push_back(w);
        return x + 10.0 * text.size() + 10;
    };
    double x = 0;
    for (const char* t : {"The", "quick", "brown", "fox"})
        x = add(QString::fromLatin1(t), x, 0);
    x = 0;
    for (const char* t : {"jumps", "over", "the"})
        x = add(QString::fromLatin1(t), x, 1);
    add(QStringLiteral("dog"), 300, 1);
    return words;
}

// A word as "text left right top bottom confidence line", edited words marked
// with a star after the text.
QString describe(const PageWord& w)
{
    return QStringLiteral("%1%2 %3 %4 %5 %6 %7 %8")
        .arg(w.text, w.edited ? QStringLiteral("*") : QString())
        .arg(std::lround(w.box.left()))
        .arg(std::lround(w.box.right()))
        .arg(std::lround(w.box.top()))
        .arg(std::lround(w.box.bottom()))
        .arg(std::lround(w.confidence))
        .arg(w.line);
}

QStringList describeAll(const std::vector<PageWord>& words)
{
    QStringList out;
    for (const PageWord& w : words)
        out << describe(w);
    return out;
}

const QStringList kLine0 = {"The 0 30 0 20 80 0", "quick 40 90 0 20 80 0", "brown 100 150 0 20 80 0",
                            "fox 160 190 0 20 80 0"};
const QStringList kLine1 = {"jumps 0 50 40 60 80 1", "over 60 100 40 60 80 1", "the 110 140 40 60 80 1",
                            "dog 300 330 40 60 80 1"};

} // namespace

class TestWordAlignment : public QObject
{
    Q_OBJECT

private slots:
    void editsGiveBoxes_data()
    {
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("unchanged") << QStringList{"The quick brown fox", "jumps over the dog"} << kLine0 + kLine1;
        QTest::newRow("word replaced")
            << QStringList{"The quick brown cat", "jumps over the dog"}
            << QStringList{kLine0[0], kLine0[1], kLine0[2], "cat* 160 190 0 20 100 0"} + kLine1;
        QTest::newRow("umlaut replaced")
            << QStringList{"The quick braun Füchs", "jumps over the dog"}
            << QStringList{kLine0[0], kLine0[1], "braun* 100 150 0 20 100 0", "Füchs* 160 190 0 20 100 0"} + kLine1;
        // "brown" (5 characters, 50 pixels) becomes "bro wn": 6 positions
        // over its 5, so "bro" takes 2.5 of them and "wn" the last 1.67.
        QTest::newRow("word split")
            << QStringList{"The quick bro wn fox", "jumps over the dog"}
            << QStringList{kLine0[0], kLine0[1], "bro* 100 125 0 20 100 0", "wn* 133 150 0 20 100 0", kLine0[3]}
                   + kLine1;
        QTest::newRow("words joined")
            << QStringList{"The quickbrown fox", "jumps over the dog"}
            << QStringList{kLine0[0], "quickbrown* 40 150 0 20 100 0", kLine0[3]} + kLine1;
        // The gap after "the" (160 pixels) holds "lazy" at the line's
        // character width, one character after "the".
        QTest::newRow("word inserted in a gap")
            << QStringList{"The quick brown fox", "jumps over the lazy dog"}
            << kLine0 + QStringList{kLine1[0], kLine1[1], kLine1[2], "lazy* 150 190 40 60 100 1", kLine1[3]};
        // Only a space between "quick" and "brown" (10 pixels): the word is
        // squeezed into it, a pixel kept clear on either side.
        QTest::newRow("word inserted in a narrow gap")
            << QStringList{"The quick red brown fox", "jumps over the dog"}
            << QStringList{kLine0[0], kLine0[1], "red* 91 99 0 20 100 0", kLine0[2], kLine0[3]} + kLine1;
        // At the end of a line there is always room: one character after
        // "fox", at the line's character width.
        QTest::newRow("word appended to a line")
            << QStringList{"The quick brown fox jumps", "jumps over the dog"}
            << kLine0 + QStringList{"jumps* 200 250 0 20 100 0"} + kLine1;
        QTest::newRow("word put before a line")
            << QStringList{"The quick brown fox", "So jumps over the dog"}
            << kLine0 + QStringList{"So* -30 -10 40 60 100 1"} + kLine1;
        QTest::newRow("word deleted")
            << QStringList{"The brown fox", "jumps over the dog"}
            << QStringList{kLine0[0], kLine0[2], kLine0[3]} + kLine1;
        QTest::newRow("line deleted") << QStringList{"jumps over the dog"}
                                      << QStringList{"jumps 0 50 40 60 80 0", "over 60 100 40 60 80 0",
                                                     "the 110 140 40 60 80 0", "dog 300 330 40 60 80 0"};
        // A new line goes below the one before it, as high as it, at its
        // character width (330 pixels over 19 characters and spaces).
        QTest::newRow("line inserted")
            << QStringList{"The quick brown fox", "jumps over the dog", "Amen"}
            << kLine0 + kLine1 + QStringList{"Amen* 0 69 64 84 100 2"};
        QTest::newRow("lines joined")
            << QStringList{"The quick brown fox jumps over the dog"}
            << QStringList{"The 0 30 0 20 80 0", "quick 40 90 0 20 80 0", "brown 100 150 0 20 80 0",
                           "fox 160 190 0 20 80 0", "jumps 0 50 40 60 80 0", "over 60 100 40 60 80 0",
                           "the 110 140 40 60 80 0", "dog 300 330 40 60 80 0"};
        QTest::newRow("blank lines ignored")
            << QStringList{"", "The quick brown fox", "   ", "jumps over the dog"} << kLine0 + kLine1;
    }

    void editsGiveBoxes()
    {
        QFETCH(QStringList, edited);
        QFETCH(QStringList, expected);
        QCOMPARE(describeAll(WordAlignment::align(recognisedPage(), edited)), expected);
    }

    // GIVEN words that touch WHEN a word is inserted between them THEN it
    // shares its left neighbour's box.
    void insertedWordWithoutGapSharesTheBox()
    {
        std::vector<PageWord> words(2);
        words[0].text = QStringLiteral("ab");
        words[0].box = QRectF(0, 0, 20, 10);
        words[1].text = QStringLiteral("cd");
        words[1].box = QRectF(20, 0, 20, 10);
        const std::vector<PageWord> out = WordAlignment::align(words, {QStringLiteral("ab xy cd")});
        QCOMPARE(describeAll(out), (QStringList{"ab 0 20 0 10 0 0", "xy* 0 20 0 10 100 0", "cd 20 40 0 10 0 0"}));
    }

    // GIVEN the recognition's own HTML (never edited) THEN the words are
    // exactly the recognised ones, whatever the HTML says.
    void untouchedItemGivesRecognisedWords()
    {
        const std::vector<PageWord> words =
            WordAlignment::wordsAsLeft(recognisedPage(), QStringLiteral("something else<br/>entirely"));
        QCOMPARE(describeAll(words), kLine0 + kLine1);
    }

    // GIVEN the editor's rich text (a paragraph with a line break, a table)
    // THEN its lines are the paragraphs, the breaks and the cells.
    void editorHtmlGivesLines()
    {
        QTextDocument doc;
        doc.setHtml(QStringLiteral("The quick&nbsp;brown fox<br/>jumps over<table><tr><td>a b</td><td>c</td></tr>"
                                   "<tr><td>Straße</td><td></td></tr></table>"));
        const QString html = doc.toHtml();
        QVERIFY(WordAlignment::isEditedHtml(html));
        QCOMPARE(WordAlignment::linesOfHtml(html),
                 (QStringList{"The quick brown fox", "jumps over", "a b", "c", "Straße"}));
        const std::vector<PageWord> words = WordAlignment::wordsAsLeft(recognisedPage(), html);
        QVERIFY(!words.empty());
        QCOMPARE(words.front().text, QStringLiteral("The"));
        QVERIFY(!words.front().edited);
    }

    // GIVEN a page of 500 words with every tenth word changed THEN every
    // unchanged word keeps its box and the changed ones take theirs.
    void largePageAligns()
    {
        std::vector<PageWord> recognised;
        QStringList edited;
        for (int line = 0; line < 50; ++line) {
            QStringList words;
            for (int k = 0; k < 10; ++k) {
                PageWord w;
                w.text = QStringLiteral("w%1x%2").arg(line).arg(k);
                w.box = QRectF(k * 100, line * 40, 80, 20);
                w.confidence = 90;
                w.line = line;
                recognised.push_back(w);
                words << (k == 3 ? QStringLiteral("changed") : w.text);
            }
            edited << words.join(QLatin1Char(' '));
        }
        const std::vector<PageWord> out = WordAlignment::align(recognised, edited);
        QCOMPARE(out.size(), recognised.size());
        for (size_t i = 0; i < out.size(); ++i) {
            QCOMPARE(out[i].box, recognised[i].box);
            QCOMPARE(out[i].edited, i % 10 == 3);
        }
    }
};

QTEST_MAIN(TestWordAlignment)
#include "tst_wordalignment.moc"
