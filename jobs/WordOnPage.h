#pragma once

#include "PageGeometry.h"
#include "PageWords.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <vector>

class OcrImgItem;

// Where the words of the files-mode editor are on the page: the editor's
// lines (as the user has them now) are aligned to the item's recognised
// words (WordAlignment), so that a word keeps the box it was recognised in
// while the user edits other words or inserts lines. Words the user typed
// or changed have no box. Boxes are in the pixels of the page image the
// user sees (the item's src).
//
// Nothing of this is stored: the link is made again from the text whenever
// it is needed, so the item's HTML and every export stay as they were.
// Results stored before the page geometry was kept get it on a worker
// thread (the working image made again), once per image and session.
class WordOnPage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* item READ item WRITE setItem NOTIFY itemChanged)
    // The page's size in pixels; empty until the words are placed.
    Q_PROPERTY(QSizeF pageSize READ pageSize NOTIFY wordsChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY wordsChanged)

public:
    explicit WordOnPage(QObject* parent = nullptr);

    QObject* item() const;
    void setItem(QObject* item);
    QSizeF pageSize() const;
    bool ready() const { return m_ready; }

    // The editor's text, lines separated by "\n" (blank lines kept, so that
    // line numbers are the editor's).
    Q_INVOKABLE void setText(const QString& lines);
    // The box of the word-th word of line line; an empty rectangle when it
    // has none (typed by the user, or not placed yet).
    Q_INVOKABLE QRectF wordBox(int line, int word) const;
    // The boxes of line's recognised words together; empty when none.
    Q_INVOKABLE QRectF lineBox(int line) const;
    // The word whose box holds the page point (x, y): {line, word}; {} when
    // no word with a box is there.
    Q_INVOKABLE QVariantMap wordAt(qreal x, qreal y) const;

signals:
    void itemChanged();
    void wordsChanged();

private:
    void placeWords(const PageGeometry& geometry);
    void realign();
    const PageWord* boxed(int line, int word) const;

    QPointer<OcrImgItem> m_item;
    bool m_ready = false;
    PageGeometry m_geometry;
    std::vector<PageWord> m_recognised;
    QString m_text;
    std::vector<PageWord> m_aligned;
    // For each editor line, the indexes of its words in m_aligned.
    std::vector<std::vector<int>> m_lineWords;
};
