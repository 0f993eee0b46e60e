/*
 * Carries recognised word boxes over to the text a user edited, so each edited word gets a box on
 * the page. wordsAsLeft checks for Qt rich-text HTML, linesOfHtml splits it into non-blank lines,
 * and align runs Aligner. Words become integer ids by their NFC text; lines are matched first by a
 * banded edit distance that can pair one line with two, then words are matched inside each group.
 * Unchanged words keep their recognised entry, replaced runs get boxes cut from the words they
 * replace, inserted words go beside a neighbour, and unmatched lines are laid out next to the line
 * placed before them.
 */
#include "WordAlignment.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <cmath>

namespace WordAlignment {

namespace {

QStringList wordsOf(const QString& line)
{
    QStringList words;
    int start = -1;
    // The loop runs one step past the end, which then acts as a space and closes the last word, so
    // "  a b " gives ["a", "b"].
    for (int i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line.at(i).isSpace();
        if (space && start >= 0) {
            words << line.mid(start, i - start);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

// Characters of a word as the proportions count them.
double charsOf(const QString& text)
{
    // At least 1, so an empty text still takes room and the divisions by character totals below
    // never divide by zero.
    return std::max(1, text.size());
}

// Word edit distance (substitution, insertion and deletion cost 1) between two
// sequences of word ids.
int distance(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.empty())
        return int(b.size());
    if (b.empty())
        return int(a.size());
    // A single rolling row: diag holds the previous row's value at j-1. For example, [1,2,3]
    // against [1,3] gives 1.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diag = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({up + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::vector<int> joined(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A null rectangle stands for nothing gathered yet, so the first box is taken as it is.
QRectF unite(const QRectF& a, const QRectF& b)
{
    if (a.isNull())
        return b;
    if (b.isNull())
        return a;
    return a.united(b);
}

struct EditedWord
{
    QString text;
    int id = 0;
    int line = 0; // the edited line's number
};

// One line DP step: how many recognised and edited lines it takes.
struct Step
{
    // Number of recognised lines (r) and edited lines (e) a step takes: {1,1} matches two lines,
    // {1,0} drops a recognised line, {0,1} adds an edited line, and {2,1} and {1,2} join two lines
    // against one.
    int r = 0;
    int e = 0;
};

class Aligner
{
public:
    Aligner(const std::vector<PageWord>& recognised, const QStringList& editedLines) : m_rec(recognised)
    {
        // Recognised lines: runs of words with one line number.
        for (size_t i = 0; i < recognised.size(); ++i) {
            // A recognised line is a run of consecutive words with one line number; if a number
            // comes back after another number, it starts a new line.
            if (i == 0 || recognised[i].line != recognised[i - 1].line)
                m_recLines.push_back({});
            m_recLines.back().push_back(int(i));
            m_recIds.push_back(idOf(recognised[i].text));
        }
        // Blank edited lines are skipped without a number, so EditedWord::line counts only the
        // lines that have words, and those numbers become the output's line numbers.
        int lineNo = 0;
        for (const QString& line : editedLines) {
            const QStringList words = wordsOf(line);
            if (words.isEmpty())
                continue;
            std::vector<int> indices;
            for (const QString& text : words) {
                indices.push_back(int(m_edited.size()));
                m_edited.push_back({text, idOf(text), lineNo});
            }
            m_editedLines.push_back(std::move(indices));
            ++lineNo;
        }
    }

    std::vector<PageWord> run()
    {
        const std::vector<Step> steps = alignLines();
        size_t ri = 0;
        size_t ei = 0;
        for (const Step& s : steps) {
            std::vector<int> rWords;
            std::vector<int> eWords;
            for (int k = 0; k < s.r; ++k)
                rWords.insert(rWords.end(), m_recLines[ri + k].begin(), m_recLines[ri + k].end());
            for (int k = 0; k < s.e; ++k)
                eWords.insert(eWords.end(), m_editedLines[ei + k].begin(), m_editedLines[ei + k].end());
            // A step with no edited line emits nothing, so the words of a recognised line left
            // without a partner drop out of the output.
            if (s.e > 0 && s.r == 0)
                placeNewLines(eWords);
            else if (s.e > 0)
                alignWords(rWords, eWords);
            ri += size_t(s.r);
            ei += size_t(s.e);
        }
        // Moves the result out, so an Aligner gives one result only.
        return std::move(m_out);
    }

private:
    // NFC normalising makes composed and decomposed spellings share an id. Ids are handed out
    // densely from 0 in first-seen order.
    int idOf(const QString& text)
    {
        const QString key = text.normalized(QString::NormalizationForm_C);
        auto it = m_ids.constFind(key);
        if (it != m_ids.constEnd())
            return it.value();
        const int id = m_ids.size();
        m_ids.insert(key, id);
        return id;
    }

    std::vector<int> recIds(size_t line) const
    {
        std::vector<int> ids;
        for (int i : m_recLines[line])
            ids.push_back(m_recIds[size_t(i)]);
        return ids;
    }

    std::vector<int> editedIds(size_t line) const
    {
        std::vector<int> ids;
        for (int i : m_editedLines[line])
            ids.push_back(m_edited[size_t(i)].id);
        return ids;
    }

    // The edit distance over lines, within a band around the diagonal.
    std::vector<Step> alignLines() const
    {
        // cost[i][j] is the cheapest alignment of the first i recognised lines with the first j
        // edited lines. Pairing lines costs their word edit distance, and leaving a line out costs
        // its number of words.
        const int n = int(m_recLines.size());
        const int m = int(m_editedLines.size());
        // Example: with n = 100 and m = 90 the band is 40; row 50 centres on 45 and fills j from 5
        // to 85. Cells outside stay inf, and since the band covers j = m at i = n, the corner is
        // reachable.
        const int band = std::max(30, std::abs(n - m) + 30);
        const int inf = INT_MAX / 4;
        std::vector<std::vector<int>> cost(size_t(n + 1), std::vector<int>(size_t(m + 1), inf));
        std::vector<std::vector<Step>> from(size_t(n + 1), std::vector<Step>(size_t(m + 1)));
        std::vector<int> recSize(static_cast<size_t>(n));
        std::vector<int> editedSize(static_cast<size_t>(m));
        for (int i = 0; i < n; ++i)
            recSize[size_t(i)] = int(m_recLines[size_t(i)].size());
        for (int j = 0; j < m; ++j)
            editedSize[size_t(j)] = int(m_editedLines[size_t(j)].size());
        cost[0][0] = 0;
        for (int i = 0; i <= n; ++i) {
            // The product is taken in 64 bits so i * m does not overflow int for large pages.
            const int centre = n == 0 ? 0 : int(int64_t(i) * m / std::max(n, 1));
            const int jLo = std::max(0, centre - band);
            const int jHi = std::min(m, centre + band);
            for (int j = jLo; j <= jHi; ++j) {
                if (i == 0 && j == 0)
                    continue;
                int best = inf;
                Step step;
                auto offer = [&](int value, int r, int e) {
                    if (value < best) {
                        best = value;
                        step = {r, e};
                    }
                };
                // offer keeps only a strictly lower cost, so on a tie the first option wins:
                // pairing lines, then dropping, then adding, then the two joins.
                if (i > 0 && j > 0 && cost[size_t(i - 1)][size_t(j - 1)] < inf)
                    offer(cost[size_t(i - 1)][size_t(j - 1)] + distance(recIds(size_t(i - 1)), editedIds(size_t(j - 1))),
                          1, 1);
                if (i > 0 && cost[size_t(i - 1)][size_t(j)] < inf)
                    offer(cost[size_t(i - 1)][size_t(j)] + recSize[size_t(i - 1)], 1, 0);
                if (j > 0 && cost[size_t(i)][size_t(j - 1)] < inf)
                    offer(cost[size_t(i)][size_t(j - 1)] + editedSize[size_t(j - 1)], 0, 1);
                if (i > 1 && j > 0 && cost[size_t(i - 2)][size_t(j - 1)] < inf)
                    offer(cost[size_t(i - 2)][size_t(j - 1)]
                              + distance(joined(recIds(size_t(i - 2)), recIds(size_t(i - 1))), editedIds(size_t(j - 1))),
                          2, 1);
                if (i > 0 && j > 1 && cost[size_t(i - 1)][size_t(j - 2)] < inf)
                    offer(cost[size_t(i - 1)][size_t(j - 2)]
                              + distance(recIds(size_t(i - 1)), joined(editedIds(size_t(j - 2)), editedIds(size_t(j - 1)))),
                          1, 2);
                cost[size_t(i)][size_t(j)] = best;
                from[size_t(i)][size_t(j)] = step;
            }
        }
        std::vector<Step> steps;
        int i = n;
        int j = m;
        // Walks back from (n, m) along the chosen steps, then reverses them into page order.
        while (i > 0 || j > 0) {
            Step s = from[size_t(i)][size_t(j)];
            if (s.r == 0 && s.e == 0) // outside the band: cannot happen, but never loop
                s = i > 0 ? Step{1, 0} : Step{0, 1};
            steps.push_back(s);
            i -= s.r;
            j -= s.e;
        }
        std::reverse(steps.begin(), steps.end());
        return steps;
    }

    // The recognised word is copied unchanged except for its line number, which becomes the line
    // of its edited partner.
    void emitRecognised(int r)
    {
        m_out.push_back(m_rec[size_t(r)]);
        m_out.back().line = m_currentLine;
    }

    // A word placed from the edited text gets confidence 100 and the edited flag, and keeps the
    // number of its edited line.
    void emitEdited(int e, const QRectF& box, int block)
    {
        PageWord w;
        w.box = box;
        w.confidence = 100.0;
        w.text = m_edited[size_t(e)].text;
        w.block = block;
        w.line = m_edited[size_t(e)].line;
        w.edited = true;
        m_out.push_back(std::move(w));
    }

    // Width of one character on the line of recognised word r.
    double charWidth(int r) const
    {
        // The total box width of every recognised word on r's line divided by their total
        // characters: "ab" 20 wide and "cde" 30 wide give 50 / 5 = 10.
        const int line = m_rec[size_t(r)].line;
        double width = 0;
        double chars = 0;
        for (const PageWord& w : m_rec) {
            if (w.line == line) {
                width += w.box.width();
                chars += charsOf(w.text);
            }
        }
        return chars > 0 ? width / chars : 0;
    }

    // Word edit distance inside a group of matched lines, then every run of
    // changes between unchanged words is placed.
    void alignWords(const std::vector<int>& r, const std::vector<int>& e)
    {
        // A full word edit distance table over the group, in which a word is unchanged only when
        // its id is the same.
        const size_t a = r.size();
        const size_t b = e.size();
        std::vector<int> d((a + 1) * (b + 1));
        auto at = [&](size_t i, size_t j) -> int& { return d[i * (b + 1) + j]; };
        for (size_t i = 0; i <= a; ++i)
            at(i, 0) = int(i);
        for (size_t j = 0; j <= b; ++j)
            at(0, j) = int(j);
        for (size_t i = 1; i <= a; ++i) {
            for (size_t j = 1; j <= b; ++j) {
                const bool same = m_recIds[size_t(r[i - 1])] == m_edited[size_t(e[j - 1])].id;
                at(i, j) = std::min({at(i - 1, j - 1) + (same ? 0 : 1), at(i - 1, j) + 1, at(i, j - 1) + 1});
            }
        }
        // Back from the end: pairs of unchanged words.
        std::vector<std::pair<int, int>> anchors; // positions in r and e
        size_t i = a;
        size_t j = b;
        // On a tie the backtrack prefers an unchanged pair, so as many words as possible keep
        // their recognised entry.
        while (i > 0 && j > 0) {
            const bool same = m_recIds[size_t(r[i - 1])] == m_edited[size_t(e[j - 1])].id;
            if (same && at(i, j) == at(i - 1, j - 1)) {
                anchors.push_back({int(i - 1), int(j - 1)});
                --i;
                --j;
            } else if (at(i, j) == at(i - 1, j - 1) + 1) {
                --i;
                --j;
            } else if (at(i, j) == at(i - 1, j) + 1) {
                --i;
            } else {
                --j;
            }
        }
        std::reverse(anchors.begin(), anchors.end());
        // A sentinel anchor at (a, b) closes the last gap; the check ar < a below keeps it from
        // emitting a word.
        anchors.push_back({int(a), int(b)});
        int pr = 0;
        int pe = 0;
        for (const auto& [ar, ae] : anchors) {
            placeGap(r, pr, ar, e, pe, ae);
            if (ar < int(a)) {
                // The unchanged word goes onto the line of the edited word it was matched with.
                m_currentLine = m_edited[size_t(e[size_t(ae)])].line;
                emitRecognised(r[size_t(ar)]);
            }
            pr = ar + 1;
            pe = ae + 1;
        }
    }

    // Recognised words r[r0, r1) replaced by edited words e[e0, e1).
    void placeGap(const std::vector<int>& r, int r0, int r1, const std::vector<int>& e, int e0, int e1)
    {
        // Four cases: deleted words (ne == 0) vanish, inserted ones go beside a neighbour, equal
        // counts take boxes one to one, and the rest are spread.
        const int nr = r1 - r0;
        const int ne = e1 - e0;
        if (ne == 0)
            return; // deleted words disappear
        if (nr == 0) {
            // Inserted: beside the left neighbour, or the right one at the
            // start of the group.
            const int left = r0 > 0 ? r[size_t(r0 - 1)] : -1;
            const int right = r0 < int(r.size()) ? r[size_t(r0)] : -1;
            placeInserted(e, e0, e1, left, right);
            return;
        }
        if (nr == ne) {
            for (int k = 0; k < ne; ++k) {
                const PageWord& w = m_rec[size_t(r[size_t(r0 + k)])];
                emitEdited(e[size_t(e0 + k)], w.box, w.block);
            }
            return;
        }
        bool oneLine = true;
        for (int k = r0 + 1; k < r1; ++k)
            oneLine = oneLine && m_rec[size_t(r[size_t(k)])].line == m_rec[size_t(r[size_t(r0)])].line;
        // Across lines, edited word k takes the box of recognised word r0 + k * nr / ne: with nr =
        // 2 and ne = 4 the boxes are 0, 0, 1, 1.
        if (!oneLine) {
            for (int k = 0; k < ne; ++k) {
                const PageWord& w = m_rec[size_t(r[size_t(r0 + k * nr / ne)])];
                emitEdited(e[size_t(e0 + k)], w.box, w.block);
            }
            return;
        }
        // In proportion to the characters: the replaced words and the spaces
        // between them form a run of character positions with an x for each,
        // over which the edited words are laid out in the same proportions.
        struct Span
        {
            double start, length, x0, x1;
        };
        std::vector<Span> spans;
        double total = 0;
        double top = 0;
        double bottom = 0;
        // Spans map character positions to x: word spans cover their box, and a space span covers
        // the gap between two boxes; max keeps that gap from running backwards when boxes overlap.
        for (int k = r0; k < r1; ++k) {
            const PageWord& w = m_rec[size_t(r[size_t(k)])];
            if (k > r0) {
                const PageWord& prev = m_rec[size_t(r[size_t(k - 1)])];
                spans.push_back({total, 1, prev.box.right(), std::max(prev.box.right(), w.box.left())});
                total += 1;
            }
            const double chars = charsOf(w.text);
            spans.push_back({total, chars, w.box.left(), w.box.right()});
            total += chars;
            top = k == r0 ? w.box.top() : std::min(top, w.box.top());
            bottom = k == r0 ? w.box.bottom() : std::max(bottom, w.box.bottom());
        }
        // Linear within each span and clamped to it; a position past the last span maps to its
        // right edge.
        auto xAt = [&](double t) {
            for (const Span& s : spans) {
                if (t <= s.start + s.length)
                    return s.x0 + (s.x1 - s.x0) * std::clamp((t - s.start) / s.length, 0.0, 1.0);
            }
            return spans.back().x1;
        };
        double editedTotal = 0;
        for (int k = e0; k < e1; ++k)
            editedTotal += charsOf(m_edited[size_t(e[size_t(k)])].text) + (k > e0 ? 1 : 0);
        // Example: "ab" at x 0–20 and "cd" at x 30–50 give the spans {0,2,0,20}, {2,1,20,30} and
        // {3,2,30,50}, so total is 5. The edited word "abcd" gives editedTotal 4 and scale 1.25,
        // so its box runs from xAt(0) = 0 to xAt(5) = 50.
        const double scale = total / editedTotal;
        double pos = 0;
        const int block = m_rec[size_t(r[size_t(r0)])].block;
        for (int k = e0; k < e1; ++k) {
            if (k > e0)
                pos += 1;
            const double chars = charsOf(m_edited[size_t(e[size_t(k)])].text);
            const double x0 = xAt(pos * scale);
            const double x1 = xAt((pos + chars) * scale);
            emitEdited(e[size_t(k)], QRectF(QPointF(x0, top), QPointF(x1, bottom)), block);
            pos += chars;
        }
    }

    // Does nothing when the group has no recognised word on either side. Otherwise the left
    // neighbour is used when there is one, and its line's character width sizes the words.
    void placeInserted(const std::vector<int>& e, int e0, int e1, int left, int right)
    {
        if (left < 0 && right < 0)
            return;
        const PageWord& n = m_rec[size_t(left >= 0 ? left : right)];
        const double cw = charWidth(left >= 0 ? left : right);
        double needed = 0;
        for (int k = e0; k < e1; ++k)
            needed += (charsOf(m_edited[size_t(e[size_t(k)])].text) + 1) * cw;
        double gapStart;
        double gapEnd;
        // The gap is closed on both sides only when both neighbours are on one line.
        const bool sameLine = left >= 0 && right >= 0 && m_rec[size_t(left)].line == m_rec[size_t(right)].line;
        // At the end (start) of a line the gap is open: the words go after
        // (before) the line's last (first) word, into the margin if need be;
        // the caller keeps boxes on the page.
        const double open = 1e12;
        if (left >= 0) {
            gapStart = n.box.right();
            gapEnd = sameLine ? m_rec[size_t(right)].box.left() : open;
        } else {
            gapEnd = n.box.left();
            gapStart = -open;
        }
        const double gap = gapEnd - gapStart;
        // Room for the words at the line's character width: there they go,
        // a space after the left neighbour (before the right one). A gap
        // narrower than that but of a few pixels takes them squeezed (a
        // tenth of it kept clear on either side), so that no box overlaps
        // its neighbour's and readers keep the words apart; with no gap at
        // all they share the neighbour's box.
        const bool fits = cw > 0 && gap >= needed + cw;
        const bool squeezed = !fits && cw > 0 && gap >= 2.0;
        // Example: cw = 10 and one word "ab" need 30. A gap of 40 or more fits, and the word goes
        // 10 after the left neighbour, 20 wide. A gap of 20 is squeezed: units = 2, unit = 8, x =
        // start + 2, and the word is 16 wide, leaving 2 clear.
        double x = left >= 0 ? gapStart + cw : gapEnd - needed;
        double unit = cw;
        // With only a right neighbour the gap is huge and fits, so x = gapEnd - needed ends a
        // single word one space before that neighbour.
        if (squeezed) {
            // The words and the spaces between them (not after the last).
            const double units = needed / cw - 1.0;
            unit = gap * 0.8 / units;
            x = gapStart + gap * 0.1;
        }
        for (int k = e0; k < e1; ++k) {
            const double chars = charsOf(m_edited[size_t(e[size_t(k)])].text);
            QRectF box = n.box;
            if (fits || squeezed) {
                box = QRectF(x, n.box.top(), chars * unit, n.box.height());
                x += (chars + 1) * unit;
            }
            emitEdited(e[size_t(k)], box, n.block);
        }
    }

    // Edited lines with no recognised line: each below the line placed
    // before it (above the first recognised line when none was), as high as
    // that line, its words laid out at that line's character width.
    void placeNewLines(const std::vector<int>& e)
    {
        // With no recognised words, the new words have no position and get null boxes in block 0.
        if (m_rec.empty()) {
            for (int k : e)
                emitEdited(k, QRectF(), 0);
            return;
        }
        size_t k = 0;
        while (k < e.size()) {
            const int lineNo = m_edited[size_t(e[k])].line;
            // The line placed last (words of the previous edited line).
            QRectF prev;
            int block = m_rec.front().block;
            double chars = 0;
            // Gathers the words that share the last output word's line. After the first new line
            // this is the line just placed, so consecutive new lines stack downward. The character
            // count includes one space per word.
            for (auto it = m_out.rbegin(); it != m_out.rend(); ++it) {
                if (it->line != m_out.back().line)
                    break;
                prev = unite(prev, it->box);
                chars += charsOf(it->text) + 1;
                block = it->block;
            }
            bool below = true;
            if (prev.isNull()) {
                below = false;
                const int first = m_rec.front().line;
                for (const PageWord& w : m_rec) {
                    if (w.line != first)
                        break;
                    prev = unite(prev, w.box);
                    chars += charsOf(w.text) + 1;
                }
            }
            const double h = prev.height();
            const double cw = chars > 0 ? prev.width() / chars : 0;
            // Below: 0.2 of a line height under the reference line. Above the first recognised
            // line: 1.2 heights over it, clamped at 0 to stay on the page.
            const double top = below ? prev.bottom() + 0.2 * h : std::max(0.0, prev.top() - 1.2 * h);
            double x = prev.left();
            for (; k < e.size() && m_edited[size_t(e[k])].line == lineNo; ++k) {
                const double c = charsOf(m_edited[size_t(e[k])].text);
                emitEdited(e[k], QRectF(x, top, c * cw, h), block);
                x += (c + 1) * cw;
            }
        }
    }

    const std::vector<PageWord>& m_rec;
    std::vector<std::vector<int>> m_recLines;
    std::vector<int> m_recIds;
    std::vector<EditedWord> m_edited;
    std::vector<std::vector<int>> m_editedLines;
    QHash<QString, int> m_ids;
    std::vector<PageWord> m_out;
    int m_currentLine = 0;
};

} // namespace

QStringList linesOfHtml(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        text.replace(QChar(0x00A0), QLatin1Char(' '));
        // Each block is split at soft line breaks. Non-breaking spaces became plain spaces above,
        // and lines that are blank after trimming are dropped, as wordsOf would drop them.
        for (const QString& line : text.split(QChar::LineSeparator)) {
            if (!line.trimmed().isEmpty())
                lines << line;
        }
    }
    return lines;
}

std::vector<PageWord> align(const std::vector<PageWord>& recognised, const QStringList& editedLines)
{
    return Aligner(recognised, editedLines).run();
}

// Tells rich-text HTML written by Qt from other HTML by the meta name it carries, in any case.
bool isEditedHtml(const QString& html)
{
    return html.contains(QLatin1String("name=\"qrichtext\""), Qt::CaseInsensitive);
}

// When the HTML was not written by Qt's rich-text editor, the recognised words are returned as
// they are.
std::vector<PageWord> wordsAsLeft(const std::vector<PageWord>& recognised, const QString& html)
{
    if (!isEditedHtml(html))
        return recognised;
    return align(recognised, linesOfHtml(html));
}

} // namespace WordAlignment
