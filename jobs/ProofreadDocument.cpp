/*
 * Finds the doubtful words of the editor's rich-text document by scanning its fragments for the
 * exact pale-yellow background, and lets QML step through, accept, search and replace them.
 * setEditor connects the document's contentsChange to onContentsChange, and recount refreshes
 * m_lastRuns and the count after each change, so an edit can be compared with the words as they
 * stood before it. m_changing marks format changes made here, so the signals they raise are only
 * recounted and not taken as user edits. Word and line queries use plainLines, which keeps one
 * character per document position.
 */
#include "ProofreadDocument.h"

#include <QColor>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace {

// The recognition's mark of a word below confidence 90.
const QRgb kDoubtfulColour = qRgb(0xFF, 0xFF, 0xAB);

using Range = std::pair<int, int>;

// Gathers marked fragments into runs: a fragment that starts exactly where the last run ends
// extends it, so a word split into several fragments by other formatting counts once. For example,
// marked fragments [10,13) and [13,16) give the single run [10,16).
std::vector<Range> markedRuns(const QTextDocument* doc)
{
    std::vector<Range> runs;
    if (!doc)
        return runs;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !ProofreadDocument::isDoubtful(fragment.charFormat()))
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            if (!runs.empty() && runs.back().second == start)
                runs.back().second = end;
            else
                runs.emplace_back(start, end);
        }
    }
    // A run of white space alone is no word.
    std::vector<Range> words;
    for (const Range& r : runs) {
        bool blank = true;
        // Stops at the first character that is not white space, so a marked run made only of
        // spaces, such as a marked gap between words, is dropped.
        for (int i = r.first; i < r.second && blank; ++i)
            blank = doc->characterAt(i).isSpace();
        if (!blank)
            words.push_back(r);
    }
    return words;
}

// End is one past the last character, the same convention as the document's cursor positions.
QVariantMap rangeMap(int start, int end)
{
    return QVariantMap{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}};
}

// These characters become "\n" in plainLines: newline, the Unicode paragraph and line separators,
// and the two further code points listed here.
bool isBreak(QChar c)
{
    const ushort u = c.unicode();
    return u == '\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xfdd0
           || u == 0xfdd1;
}

} // namespace

ProofreadDocument::ProofreadDocument(QObject* parent)
    : QObject(parent)
{
}

// Only an explicit background brush of exactly kDoubtfulColour counts, and rgb() reports the
// colour as opaque, so alpha plays no part. Any other shade, even one step off, is not a mark.
bool ProofreadDocument::isDoubtful(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::BackgroundBrush))
        return false;
    const QBrush brush = format.background();
    return brush.style() != Qt::NoBrush && brush.color().rgb() == kDoubtfulColour;
}

// On a change of editor, every connection from the old document to this object is dropped first.
// The new document is then looked up only among the editor's direct children.
void ProofreadDocument::setEditor(QObject* editor)
{
    if (m_editor == editor)
        return;
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_editor = editor;
    // The editor (a TextEdit) owns its rich-text document as a child.
    m_document = editor ? editor->findChild<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (m_document) {
        // NOTE: a document announces contentsChange only once it has a
        // layout (a view's document has one; a bare document makes it here).
        m_document->documentLayout();
        connect(m_document, &QTextDocument::contentsChange, this, &ProofreadDocument::onContentsChange);
    }
    // Recounts against the new document, or against none, so doubtfulCount and m_lastRuns no
    // longer describe the previous editor's text.
    recount();
    emit editorChanged();
}

void ProofreadDocument::setTracking(bool on)
{
    if (m_tracking == on)
        return;
    // The recount that follows makes m_lastRuns the text at the moment tracking starts, and the
    // first tracked edit is compared with it.
    m_tracking = on;
    recount();
    emit trackingChanged();
}

QTextDocument* ProofreadDocument::document() const
{
    return m_document;
}

// This must run after every change, because onContentsChange reads m_lastRuns as the state before
// the next edit. The signal is emitted only when the number of words actually changed.
void ProofreadDocument::recount()
{
    m_lastRuns = markedRuns(document());
    const int count = static_cast<int>(m_lastRuns.size());
    if (count != m_doubtfulCount) {
        m_doubtfulCount = count;
        emit doubtfulCountChanged();
    }
}

// Each query recomputes the runs from the document instead of reading m_lastRuns, so the answer
// matches the current text.
QVariantList ProofreadDocument::doubtfulRanges() const
{
    QVariantList out;
    for (const Range& r : markedRuns(document()))
        out << rangeMap(r.first, r.second);
    return out;
}

// Example: with runs [5,9) and [20,24), forward from 10 gives [20,24) and backward from 10 gives
// [5,9). Forward from 5 returns [5,9) itself, so to reach the next word a caller must pass a
// position after its start.
QVariantMap ProofreadDocument::nextDoubtful(int from, bool forward) const
{
    const std::vector<Range> runs = markedRuns(document());
    if (forward) {
        for (const Range& r : runs) {
            if (r.first >= from)
                return rangeMap(r.first, r.second);
        }
    } else {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (it->second <= from)
                return rangeMap(it->first, it->second);
        }
    }
    return {};
}

// Both ends count: with the run [5,9), positions 5 and 9 both find it.
QVariantMap ProofreadDocument::doubtfulAt(int pos) const
{
    for (const Range& r : markedRuns(document())) {
        if (r.first <= pos && pos <= r.second)
            return rangeMap(r.first, r.second);
    }
    return {};
}

void ProofreadDocument::clearMark(int start, int end)
{
    QTextDocument* doc = document();
    if (!doc || end <= start)
        return;
    // m_changing is saved and restored rather than just reset, so a nested use keeps the outer
    // value. The contentsChange signals raised by setCharFormat are then only recounted.
    const bool was = m_changing;
    m_changing = true;
    // Each fragment keeps its other formatting; only the mark goes. The
    // pieces are gathered first: changing a format splits and merges
    // fragments under an iterator.
    struct Piece
    {
        int start;
        int end;
        QTextCharFormat format;
    };
    std::vector<Piece> pieces;
    // Starts at the block holding start and stops before the first block that begins at or after
    // end. Each fragment is clipped to [start, end), so a word only partly inside the range keeps
    // its mark outside it.
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int fs = std::max(start, fragment.position());
            const int fe = std::min(end, fragment.position() + fragment.length());
            if (fe <= fs || !isDoubtful(fragment.charFormat()))
                continue;
            QTextCharFormat format = fragment.charFormat();
            format.clearProperty(QTextFormat::BackgroundBrush);
            pieces.push_back({fs, fe, format});
        }
    }
    // Each piece gets its whole format back with only the background removed, which keeps bold,
    // font and other formatting.
    for (const Piece& piece : pieces) {
        QTextCursor cursor(doc);
        cursor.setPosition(piece.start);
        cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(piece.format);
    }
    m_changing = was;
}

// Any overlap with a run is enough. Touching ends do not count: the run [5,9) and the range [9,12)
// do not overlap, and the call returns false.
bool ProofreadDocument::accept(int start, int end)
{
    bool marked = false;
    for (const Range& r : markedRuns(document())) {
        if (r.first < end && r.second > start)
            marked = true;
    }
    if (!marked)
        return false;
    clearMark(start, end);
    recount();
    return true;
}

void ProofreadDocument::onContentsChange(int position, int removed, int added)
{
    // Changes of our own and the text being set anew are no edits.
    if (m_changing || !m_tracking) {
        // A recount is still needed so that the count and m_lastRuns follow text set anew or
        // changed from here.
        recount();
        return;
    }
    QTextDocument* doc = document();
    std::vector<Range> toClear;
    // A word that lost characters was edited: what is left of it loses its mark.
    if (removed > 0) {
        // Example: the run [10,16) in m_lastRuns; removing 2 characters at 12 and adding 1 gives
        // start 10, and, since 16 > 14, end 16 - 2 + 1 = 15, so [10,15), the word's rest in new
        // positions, is cleared.
        for (const Range& r : m_lastRuns) {
            if (r.first < position + removed && r.second > position) {
                const int start = std::min(r.first, position);
                const int end = r.second <= position + removed ? position + added
                                                                : r.second - removed + added;
                toClear.emplace_back(start, std::max(end, position + added));
            }
        }
    }
    // Typed characters take the format beside them: typing into or onto a
    // marked word edits it; a space typed after one only loses the mark.
    if (added > 0 && doc) {
        // The inserted characters are read back from the document, which already holds them when
        // the signal arrives.
        QString inserted;
        for (int i = position; i < position + added; ++i)
            inserted += doc->characterAt(i);
        const bool blank = inserted.trimmed().isEmpty();
        // Typed characters that took a neighbouring mark now lie inside a run. Text that is not
        // blank clears the whole run. A blank insert clears only its own span: a space typed at 16
        // after the marked word [10,16) gives the run [10,17), and only [16,17) is cleared.
        for (const Range& r : markedRuns(doc)) {
            if (r.first < position + added && r.second > position)
                toClear.emplace_back(blank ? std::max(r.first, position) : r.first,
                                     blank ? std::min(r.second, position + added) : r.second);
        }
    }
    for (const Range& r : toClear)
        clearMark(r.first, r.second);
    recount();
}

QVariantMap ProofreadDocument::find(const QString& text, int from, bool matchCase, bool wholeWord,
                                    bool backward) const
{
    QTextDocument* doc = document();
    if (!doc || text.isEmpty())
        return {};
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (backward)
        flags |= QTextDocument::FindBackward;
    // With FindBackward, QTextDocument searches before from; the result is the match's selection.
    const QTextCursor at = doc->find(text, from, flags);
    if (at.isNull())
        return {};
    return rangeMap(at.selectionStart(), at.selectionEnd());
}

void ProofreadDocument::replace(int start, int end, const QString& text)
{
    QTextDocument* doc = document();
    if (!doc)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // The new text takes the format the cursor reports at the selection, less the mark, so it
    // keeps its look but is not doubtful.
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::BackgroundBrush);
    const bool was = m_changing;
    // Because of this flag, the insertion's contentsChange is only recounted and does not clear
    // neighbouring marks as a user edit would.
    m_changing = true;
    cursor.insertText(text, format);
    m_changing = was;
    recount();
}

QString ProofreadDocument::plainLines() const
{
    QTextDocument* doc = document();
    if (!doc)
        return QString();
    // characterCount counts the document's final paragraph separator, which is left out. Every
    // other character maps one to one, so index i of the result is document position i.
    const int n = doc->characterCount() - 1;
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QChar c = doc->characterAt(i);
        out += isBreak(c) ? QChar('\n') : (c == QChar::Nbsp ? QChar(' ') : c);
    }
    return out;
}

// Example: for the text "ab cd\nef" and pos 4, the line is 0 and the column 4; "ab" is [0,2) and
// "cd" is [3,5), so word 1 is [3,5). pos 2, just after "ab", gives word 0.
QVariantMap ProofreadDocument::wordAt(int pos) const
{
    const QString text = plainLines();
    if (pos < 0 || pos > text.size())
        return {};
    // The search starts at pos - 1, so a position just after a "\n" begins the next line and the
    // newline itself belongs to the line it ends.
    const int lineStart = pos == 0 ? 0 : text.lastIndexOf(QChar('\n'), pos - 1) + 1;
    const int line = text.leftRef(lineStart).count(QChar('\n'));
    int lineEnd = text.indexOf(QChar('\n'), pos);
    if (lineEnd < 0)
        lineEnd = text.size();
    int word = -1;
    int wordStart = -1;
    int wordEnd = -1;
    int index = -1;
    for (int i = lineStart; i < lineEnd;) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < lineEnd && !text.at(j).isSpace())
            ++j;
        ++index;
        if (i <= pos && pos <= j) {
            word = index;
            wordStart = i;
            wordEnd = j;
            break;
        }
        i = j;
    }
    return QVariantMap{{QStringLiteral("line"), line},
                       {QStringLiteral("column"), pos - lineStart},
                       {QStringLiteral("word"), word},
                       {QStringLiteral("wordStart"), wordStart},
                       {QStringLiteral("wordEnd"), wordEnd}};
}

QVariantMap ProofreadDocument::wordRange(int line, int word) const
{
    const QString text = plainLines();
    int lineStart = 0;
    // Skips line newlines to reach the line; a line number past the last one gives {}. Words are
    // counted as wordAt counts them, so wordRange(line, word) taken from wordAt's result gives
    // back wordAt's range.
    for (int l = 0; l < line; ++l) {
        lineStart = text.indexOf(QChar('\n'), lineStart);
        if (lineStart < 0)
            return {};
        ++lineStart;
    }
    int lineEnd = text.indexOf(QChar('\n'), lineStart);
    if (lineEnd < 0)
        lineEnd = text.size();
    int index = -1;
    for (int i = lineStart; i < lineEnd;) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < lineEnd && !text.at(j).isSpace())
            ++j;
        if (++index == word)
            return rangeMap(i, j);
        i = j;
    }
    return {};
}
