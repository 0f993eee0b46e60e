// The proofreading view of an editor's document: the doubtful words (the
// recognition's pale yellow marks) in text order, which edits take a mark
// away and which leave it, accepting a word, and the words of each line.
// The counts an item derives from its stored HTML agree with the editor's.

#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "ProofreadDocument.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Recognition HTML: "alpha bravo charlie" with bravo doubtful, a line break,
// "delta echo" with echo doubtful.
const char kHtml[] = "<div>alpha&nbsp;<span style=\"background-color:#FFFFAB\">bravo</span>&nbsp;charlie<br/>\n"
                     "&nbsp;delta&nbsp;<span style=\"background-color:#FFFFAB\">echo</span></div>";

struct Editor
{
    QObject owner;
    // The document is a child of owner, which deletes it; owner must be declared above this member
    // because members are built in declaration order and this initializer takes its address.
    QTextDocument* doc = new QTextDocument(&owner);
    ProofreadDocument proof;

    Editor()
    {
        doc->setHtml(OcrImgModel::editorHtml(QString::fromUtf8(kHtml)));
        // The proofreading view is given the owner object, not the document itself, and tracking
        // is switched on only after the HTML is loaded.
        proof.setEditor(&owner);
        proof.setTracking(true);
    }

    QString text() const { return proof.plainLines(); }
    // Positions in every test are offsets into the plain text, first match only: bravo is at 6 and
    // echo at 26, after "alpha bravo charlie" (19 letters), the line break and "delta ".
    int at(const QString& word) const { return text().indexOf(word); }
    QList<QPair<int, int>> ranges() const
    {
        QList<QPair<int, int>> out;
        for (const QVariant& v : proof.doubtfulRanges())
            out << qMakePair(v.toMap().value("start").toInt(), v.toMap().value("end").toInt());
        return out;
    }
    // The end is exclusive: bravo gives (6, 11), echo (26, 30).
    QPair<int, int> range(const QString& word) const { return qMakePair(at(word), at(word) + word.size()); }
};

} // namespace

class TestProofreadDocument : public QObject
{
    Q_OBJECT

private slots:
    void findsTheDoubtfulWordsInTextOrder()
    {
        Editor e;
        QCOMPARE(e.text(), QStringLiteral("alpha bravo charlie\ndelta echo"));
        QCOMPARE(e.ranges(), (QList<QPair<int, int>>{e.range("bravo"), e.range("echo")}));
        QCOMPARE(e.proof.doubtfulCount(), 2);
        // Forward search takes the first mark starting at or after the position; backward search
        // takes one starting strictly before it, so backward from 6 finds nothing.
        QCOMPARE(e.proof.nextDoubtful(0, true).value("start").toInt(), e.at("bravo"));
        QCOMPARE(e.proof.nextDoubtful(e.at("bravo") + 5, true).value("start").toInt(), e.at("echo"));
        QVERIFY(e.proof.nextDoubtful(e.at("echo") + 4, true).isEmpty());
        QCOMPARE(e.proof.nextDoubtful(e.at("echo"), false).value("start").toInt(), e.at("bravo"));
        QVERIFY(e.proof.nextDoubtful(e.at("bravo"), false).isEmpty());
    }

    void theItemCountsAsTheEditorDoes()
    {
        // The recognition's HTML and the editor's document written out
        Editor e;
        QCOMPARE(OcrImgItem::countDoubtfulWords(QString::fromUtf8(kHtml)), 2);
        // The count agrees on the raw recognition HTML and on the editor's own HTML export, and
        // accept changes the document's formatting, since the exported count drops to 1.
        QCOMPARE(OcrImgItem::countDoubtfulWords(e.doc->toHtml()), 2);
        e.proof.accept(e.at("echo"), e.at("echo") + 4);
        QCOMPARE(OcrImgItem::countDoubtfulWords(e.doc->toHtml()), 1);
        QCOMPARE(OcrImgItem::countDoubtfulWords(QStringLiteral("<div>plain text</div>")), 0);
    }

    void editsTakeTheMarkOfTheWordTheyTouch_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("left");
        // left is the number of marks after the edit; bravoMarked says whether the first mark
        // found from 0 still starts at bravo.
        QTest::addColumn<bool>("bravoMarked");
        QTest::newRow("typed over the selected word") << "replace" << 1 << false;
        QTest::newRow("a letter typed inside it") << "insert" << 1 << false;
        QTest::newRow("a letter deleted from it") << "delete" << 1 << false;
        QTest::newRow("a space typed after it") << "space" << 2 << true;
        QTest::newRow("another word edited") << "other" << 2 << true;
    }

    void editsTakeTheMarkOfTheWordTheyTouch()
    {
        QFETCH(QString, edit);
        QFETCH(int, left);
        QFETCH(bool, bravoMarked);
        Editor e;
        QTextCursor c(e.doc);
        const int b = e.at("bravo");
        if (edit == "replace") {
            c.setPosition(b);
            c.setPosition(b + 5, QTextCursor::KeepAnchor);
            c.insertText("Bravo");
        } else if (edit == "insert") {
            // b + 2 falls between "br" and "avo", inside the marked word.
            c.setPosition(b + 2);
            c.insertText("x");
        } else if (edit == "delete") {
            c.setPosition(b + 2);
            c.deleteChar();
        } else if (edit == "space") {
            // b + 5 is just past bravo's last letter, so the space touches only its edge and the
            // mark stays.
            c.setPosition(b + 5);
            c.insertText(" ");
        } else {
            c.setPosition(e.at("charlie") + 3);
            c.insertText("y");
        }
        QCOMPARE(e.proof.doubtfulCount(), left);
        // No row edits echo, so its mark must survive every edit.
        QCOMPARE(!e.proof.doubtfulAt(e.at("echo")).isEmpty(), true);
        const QVariantMap first = e.proof.nextDoubtful(0, true);
        QCOMPARE(first.value("start").toInt() == b, bravoMarked);
    }

    void acceptAndReplaceTakeOnlyThatMark()
    {
        Editor e;
        QVERIFY(e.proof.accept(e.at("bravo"), e.at("bravo") + 5));
        QCOMPARE(e.ranges(), (QList<QPair<int, int>>{e.range("echo")}));
        // Accepting a range with no mark, such as alpha, returns false.
        QVERIFY(!e.proof.accept(e.at("alpha"), e.at("alpha") + 5));
        e.proof.replace(e.at("echo"), e.at("echo") + 4, QStringLiteral("Echo"));
        QCOMPARE(e.proof.doubtfulCount(), 0);
        QCOMPARE(e.text(), QStringLiteral("alpha bravo charlie\ndelta Echo"));
    }

    void wordsAreFoundByLineAndPlace()
    {
        Editor e;
        const QVariantMap at = e.proof.wordAt(e.at("echo") + 1);
        QCOMPARE(at.value("line").toInt(), 1);
        QCOMPARE(at.value("word").toInt(), 1);
        QCOMPARE(at.value("wordStart").toInt(), e.at("echo"));
        // Position 5 is the space right after alpha, which still counts as alpha's word 0.
        QCOMPARE(e.proof.wordAt(e.at("bravo") - 1).value("word").toInt(), 0); // end of alpha
        QCOMPARE(e.proof.wordRange(0, 2).value("start").toInt(), e.at("charlie"));
        // The second line holds only delta and echo, so a third word there gives an empty map.
        QVERIFY(e.proof.wordRange(1, 2).isEmpty());
        const QVariantMap found = e.proof.find(QStringLiteral("DELTA"), 0, false, true, false);
        QCOMPARE(found.value("start").toInt(), e.at("delta"));
        QVERIFY(e.proof.find(QStringLiteral("DELTA"), 0, true, false, false).isEmpty());
        // "del" is not found with the flags that found DELTA, so with them the match needs a whole
        // word while ignoring case.
        QVERIFY(e.proof.find(QStringLiteral("del"), 0, false, true, false).isEmpty());
    }
};

QTEST_MAIN(TestProofreadDocument)
#include "tst_proofreaddocument.moc"
