#pragma once

#include <QObject>
#include <QPointer>
#include <QTextCharFormat>
#include <QVariantMap>

#include <utility>
#include <vector>

class QTextDocument;

// The proofreading view of the files-mode editor's document: its doubtful
// words (text on the recognition's pale yellow background), accepting one
// (the mark goes), finding text, and the words of each line as plain text.
// QML hands it the editor (a TextEdit); it works on the rich-text document
// the editor owns, so positions are the editor's cursor positions.
//
// While `tracking` is on, an edit that touches a doubtful word (typing over
// it, into it, deleting from it) takes the word's mark away: an edited word
// is the user's.
class ProofreadDocument : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool tracking READ tracking WRITE setTracking NOTIFY trackingChanged)
    Q_PROPERTY(int doubtfulCount READ doubtfulCount NOTIFY doubtfulCountChanged)

public:
    explicit ProofreadDocument(QObject* parent = nullptr);

    QObject* editor() const { return m_editor; }
    void setEditor(QObject* editor);
    bool tracking() const { return m_tracking; }
    void setTracking(bool on);
    int doubtfulCount() const { return m_doubtfulCount; }

    // The doubtful words as ranges {start, end} of positions, in text order.
    Q_INVOKABLE QVariantList doubtfulRanges() const;
    // The first doubtful word that starts at or after from (forward), or the
    // last one that ends at or before from (backward); {} when none.
    Q_INVOKABLE QVariantMap nextDoubtful(int from, bool forward) const;
    // The doubtful word at position pos (inside it or at its end); {} when none.
    Q_INVOKABLE QVariantMap doubtfulAt(int pos) const;
    // Takes the mark from the text between start and end. True when there
    // was one.
    Q_INVOKABLE bool accept(int start, int end);
    // The next occurrence of text from position from ({start, end}, {} when
    // none); backward searches before from.
    Q_INVOKABLE QVariantMap find(const QString& text, int from, bool matchCase, bool wholeWord,
                                 bool backward) const;
    // Replaces the text between start and end (the mark goes with it).
    Q_INVOKABLE void replace(int start, int end, const QString& text);
    // Where position pos is in the plain text's lines: {line, column, word,
    // wordStart, wordEnd}: the line number (a line ends at a line or
    // paragraph break), the position within it, and the index and range of
    // the word (a run without white space) pos is in or at the end of;
    // word is -1 when pos is in white space.
    Q_INVOKABLE QVariantMap wordAt(int pos) const;
    // The position of the word-th word of line line ({start, end}); {} when
    // there is none.
    Q_INVOKABLE QVariantMap wordRange(int line, int word) const;
    // The plain text of the document, lines separated by "\n".
    Q_INVOKABLE QString plainLines() const;

    static bool isDoubtful(const QTextCharFormat& format);

signals:
    void editorChanged();
    void trackingChanged();
    void doubtfulCountChanged();

private:
    QTextDocument* document() const;
    void onContentsChange(int position, int removed, int added);
    void clearMark(int start, int end);
    void recount();

    QPointer<QObject> m_editor;
    QPointer<QTextDocument> m_document;
    bool m_tracking = false;
    bool m_changing = false;
    int m_doubtfulCount = 0;
    // The marked words as they were before the last change.
    std::vector<std::pair<int, int>> m_lastRuns;
};
