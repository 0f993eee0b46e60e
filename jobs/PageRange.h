#pragma once

#include <QList>
#include <QPair>
#include <QString>

// A choice of pages of a document as a user writes it: "1-3,7", "5-" (to
// the end), or nothing for every page. Pages are numbered from 1.
class PageRange
{
public:
    // Every page.
    PageRange() = default;

    // Reads text into *out; on a mistake returns false and *error says
    // what is wrong in a sentence.
    static bool parse(const QString& text, PageRange* out, QString* error = nullptr);

    bool isAll() const { return m_spans.isEmpty(); }
    // The range as it was written, normalised ("1-3,7"); empty for every page.
    QString text() const;

    // The chosen pages of a document of pageCount pages, ascending, each
    // once. The parts of the range that reach past the last page are named
    // in *beyond ("9-12, 20"), empty when all of it lies within.
    QList<int> select(int pageCount, QString* beyond = nullptr) const;

private:
    // first and last page of each part; last 0 means "to the end".
    QList<QPair<int, int>> m_spans;
};
