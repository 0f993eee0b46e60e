/*
 * Parses a user's page choice such as "1-3,7" or "5-" into spans, writes it back in normal form,
 * and turns it into the list of pages of a document. parse builds the spans, text prints them, and
 * select clips them to a page count. An open span "N-" is stored with last = 0, which spanText
 * prints again as "N-".
 */
#include "PageRange.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QString spanText(const QPair<int, int>& span)
{
    if (span.second == 0)
        return QStringLiteral("%1-").arg(span.first);
    if (span.first == span.second)
        return QString::number(span.first);
    return QStringLiteral("%1-%2").arg(span.first).arg(span.second);
}

} // namespace

bool PageRange::parse(const QString& text, PageRange* out, QString* error)
{
    // One comma-separated part: a number, optionally followed by a dash and an optional second
    // number, with spaces allowed around each. Nine digits at most, so toInt cannot overflow.
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d{1,9})\\s*(?:(-)\\s*(\\d{1,9})?)?\\s*$"));
    PageRange range;
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Blank text leaves the spans empty, which means every page.
    if (!text.trimmed().isEmpty()) {
        for (const QString& piece : text.split(QLatin1Char(','))) {
            const auto m = part.match(piece);
            // An empty part, as in "1,,2", does not match and fails.
            if (!m.hasMatch())
                return fail(QStringLiteral("\"%1\" is not a page range: write pages and ranges such as 1-3,7")
                                .arg(piece.trimmed()));
            const int first = m.captured(1).toInt();
            // A dash with no second number makes the span open, for example "5-" gives (5, 0).
            const bool open = m.captured(2).isEmpty() ? false : m.captured(3).isEmpty();
            const int last = m.captured(2).isEmpty() ? first : (open ? 0 : m.captured(3).toInt());
            // Zero is the only number below 1 that the pattern admits, so "0" or "3-0" is refused
            // here.
            if (first < 1 || (!open && last < 1))
                return fail(QStringLiteral("pages are numbered from 1: \"%1\"").arg(piece.trimmed()));
            if (!open && last < first)
                return fail(QStringLiteral("the range \"%1\" runs backwards").arg(piece.trimmed()));
            range.m_spans << qMakePair(first, last);
        }
    }
    *out = range;
    return true;
}

QString PageRange::text() const
{
    QStringList parts;
    for (const auto& span : m_spans)
        parts << spanText(span);
    return parts.join(QLatin1Char(','));
}

QList<int> PageRange::select(int pageCount, QString* beyond) const
{
    QList<int> pages;
    QStringList past;
    if (m_spans.isEmpty()) {
        for (int n = 1; n <= pageCount; ++n)
            pages << n;
    }
    for (const auto& span : m_spans) {
        const int last = span.second == 0 ? pageCount : span.second;
        // Parts reaching past the end are reported but still give the pages they cover: with 10
        // pages, "9-12" selects 9 and 10 and is named in beyond, while "12-" selects nothing.
        if (span.first > pageCount || last > pageCount)
            past << spanText(span);
        for (int n = span.first; n <= std::min(last, pageCount); ++n)
            pages << n;
    }
    // Overlapping spans such as "1-3,2-4" would repeat pages, so the list is sorted and duplicates
    // are removed.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    if (beyond)
        *beyond = past.join(QStringLiteral(", "));
    return pages;
}
