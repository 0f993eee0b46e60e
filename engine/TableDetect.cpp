#include "TableDetect.h"

#include "EngineLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The page as 8-bit grey; a grey image is read as it is: expanding it to
// three equal channels and converting those back to grey gives the same
// values, only slower.
cv::Mat readGrey(const char* imagePath)
{
    const cv::Mat page = cv::imread(imagePath, cv::IMREAD_ANYCOLOR);
    if (page.empty())
        throw std::runtime_error("imread failed.");
    if (page.depth() == CV_8U && page.channels() == 3) {
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        return grey;
    }
    if (page.depth() == CV_8U && page.channels() == 1)
        return page;
    throw std::runtime_error("unsupported image format.");
}

// Lines and text white on black.
cv::Mat inkMask(const cv::Mat& grey)
{
    cv::Mat bw;
    cv::adaptiveThreshold(~grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -2);
    return bw;
}

// Fills the gaps of at most gap pixels between the runs of each row of a
// 0/255 one-channel mask, in place.
void closeRowGaps(cv::Mat& mask, int gap)
{
    for (int y = 0; y < mask.rows; ++y) {
        uchar* row = mask.ptr<uchar>(y);
        int lastOn = -1;
        for (int x = 0; x < mask.cols; ++x) {
            if (row[x] != 255)
                continue;
            if (lastOn >= 0 && x - lastOn - 1 > 0 && x - lastOn - 1 <= gap)
                std::memset(row + lastOn + 1, 255, size_t(x - lastOn - 1));
            lastOn = x;
        }
    }
}

// The rulings of one direction: pieces at least piece pixels long, joined
// across gaps of at most gap pixels (where JPEG blurred or a worn print
// broke the ruling), kept when the joined run is at least length long. A
// ruling without breaks comes out exactly as the opening with length alone
// gives it.
void joinedRulings(const cv::Mat& bw, cv::Mat& out, int length, int piece, int gap, bool vertical)
{
    cv::Mat pieces;
    keep_long_runs(bw, pieces, std::min(piece, length), vertical);
    if (vertical) {
        cv::Mat columns;
        cv::transpose(pieces, columns);
        closeRowGaps(columns, gap);
        cv::transpose(columns, pieces);
    } else {
        closeRowGaps(pieces, gap);
    }
    keep_long_runs(pieces, out, length, vertical);
}

// Stage 1 on a grey page.
void extractFromGrey(const cv::Mat& grey, cv::Mat& page, cv::Mat& horizontal, cv::Mat& vertical)
{
    const cv::Mat bw = inkMask(grey);

    // An opening with a long thin kernel keeps only what is at least as long
    // as the kernel: the rulings. Both lengths follow the image width; the
    // pieces of a broken ruling are taken from a hundredth of it on and
    // joined across gaps up to a hundred-and-twentieth of it.
    const int length = bw.cols / 12;
    const int piece = std::max(1, bw.cols / 100);
    const int gap = std::max(2, bw.cols / 120);
    joinedRulings(bw, horizontal, length, piece, gap, false);
    joinedRulings(bw, vertical, length, piece, gap, true);

    // The cleaned page: the ink of the page minus the rulings, black on
    // white. The rulings are widened by two pixels each way first, so that
    // the grey fringe of a blurred ruling does not stay behind as a thin
    // line that reads as "|".
    cv::Mat ink;
    cv::threshold(grey, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::Mat rulings;
    cv::add(horizontal, vertical, rulings); // saturating
    cv::dilate(rulings, rulings, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::subtract(ink, rulings, ink); // saturating
    cv::bitwise_not(ink, page);
}

// The slope of the page's horizontal rulings in degrees (positive: they
// fall to the right), or 0 when the page has none that tell. Short pieces of
// rulings (a sixtieth of the width) are kept, so that a ruling laid at a
// few degrees, which a row holds only for a short stretch, stays in one
// piece; each piece at least a sixth of the page wide gives its slope from
// its second moments, and the median of those, weighted by width, counts.
double rulingSkewDegrees(const cv::Mat& grey)
{
    const cv::Mat bw = inkMask(grey);
    cv::Mat pieces;
    keep_long_runs(bw, pieces, std::max(1, bw.cols / 60), false);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(pieces, labels, stats, centroids, 8, CV_32S);
    const int minWidth = std::max(2, bw.cols / 6);
    std::vector<std::pair<double, int>> slopes; // degrees, width
    for (int i = 1; i < count; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (w < minWidth || h > w / 5)
            continue;
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w, h);
        const cv::Mat component = labels(box) == i;
        const cv::Moments m = cv::moments(component, true);
        if (m.m00 <= 0)
            continue;
        const double angle = 0.5 * std::atan2(2.0 * m.mu11, m.mu20 - m.mu02) * 180.0 / 3.14159265358979323846;
        slopes.emplace_back(angle, w);
    }
    if (slopes.empty())
        return 0.0;
    std::sort(slopes.begin(), slopes.end());
    int64_t total = 0;
    for (const auto& s : slopes)
        total += s.second;
    int64_t seen = 0;
    for (const auto& s : slopes) {
        seen += s.second;
        if (2 * seen >= total)
            return s.first;
    }
    return slopes.back().first;
}

} // namespace

void extract_table_lines(const char* imagePath, cv::Mat& page, cv::Mat& horizontal, cv::Mat& vertical)
{
    extractFromGrey(readGrey(imagePath), page, horizontal, vertical);
}

namespace {

// Opening of the rows of a 0/255 mask with a 1 x length rectangle anchored
// at its centre. cv::erode reads min(src[x - a .. x - a + length - 1]) with
// a = length / 2 and pixels outside the image counting as 255; cv::dilate
// then reads the max over the same window with outside pixels counting as 0.
// So a run [s, e] survives the erosion on [s + a, e - length + 1 + a]
// (unbounded at an image edge it touches), and the dilation widens that by
// length - 1 - a to the left and a to the right.
void openRows(const cv::Mat& bw, cv::Mat& out, int length)
{
    out = cv::Mat::zeros(bw.size(), CV_8UC1);
    const int width = bw.cols;
    const int a = length / 2;
    for (int y = 0; y < bw.rows; ++y) {
        const uchar* row = bw.ptr<uchar>(y);
        uchar* dst = out.ptr<uchar>(y);
        int x = 0;
        while (x < width) {
            const void* hit = std::memchr(row + x, 255, size_t(width - x));
            if (!hit)
                break;
            const int s = int(static_cast<const uchar*>(hit) - row);
            int e = s;
            while (e + 1 < width && row[e + 1] == 255)
                ++e;
            x = e + 1;
            const int erodedFrom = s == 0 ? 0 : std::min(s + a, width);
            const int erodedTo = e == width - 1 ? width - 1 : e - length + 1 + a;
            if (erodedFrom > erodedTo)
                continue;
            const int from = std::max(0, erodedFrom - (length - 1 - a));
            const int to = std::min(width - 1, erodedTo + a);
            std::memset(dst + from, 255, size_t(to - from + 1));
        }
    }
}

} // namespace

void keep_long_runs(const cv::Mat& bw, cv::Mat& out, int length, bool vertical)
{
    if (bw.type() != CV_8UC1)
        throw std::runtime_error("keep_long_runs needs an 8-bit one-channel mask.");
    if (length < 1)
        throw std::runtime_error("image too small for table detection.");
    if (!vertical) {
        openRows(bw, out, length);
        return;
    }
    cv::Mat columns;
    cv::transpose(bw, columns);
    cv::Mat opened;
    openRows(columns, opened, length);
    cv::transpose(opened, out);
}

namespace {

// Calls onRun(first, last) for every run of one row whose pixels have the
// first channel 255 and whose last and first pixels lie more than tolerance
// apart. A run still open at the end of the row ends there.
template <typename OnRun>
void scanRow(const uchar* row, int width, int stride, int32_t tolerance, OnRun onRun)
{
    int start = -1;
    for (int x = 0; x < width; ++x) {
        const bool on = row[x * stride] == 255;
        if (on && start < 0) {
            start = x;
        } else if (!on && start >= 0) {
            if ((x - 1) - start > tolerance)
                onRun(start, x - 1);
            start = -1;
        }
    }
    if (start >= 0 && (width - 1) - start > tolerance)
        onRun(start, width - 1);
}

// The same for a one-channel row, jumping to each run with memchr: mask rows
// are almost all black, so this skips most pixels in large steps.
template <typename OnRun>
void scanGreyRow(const uchar* row, int width, int32_t tolerance, OnRun onRun)
{
    const uchar* end = row + width;
    const uchar* p = row;
    while (p < end) {
        p = static_cast<const uchar*>(std::memchr(p, 255, size_t(end - p)));
        if (!p)
            return;
        const uchar* q = p;
        while (q < end && *q == 255)
            ++q;
        const int first = int(p - row);
        const int last = int(q - row) - 1;
        if (last - first > tolerance)
            onRun(first, last);
        p = q;
    }
}

} // namespace

std::vector<TableLineSegment> scan_ruling_segments(const cv::Mat& mask, bool vertical, int32_t tolerance)
{
    std::vector<TableLineSegment> segments;
    const int stride = mask.channels();
    if (mask.empty() || mask.depth() != CV_8U || stride < 1 || stride > 3)
        return segments;
    // A column scan is a row scan of the transposed mask, which walks memory
    // in order and finds the runs in the same order.
    cv::Mat rowsToScan;
    if (vertical)
        cv::transpose(mask, rowsToScan);
    else
        rowsToScan = mask;
    for (int r = 0; r < rowsToScan.rows; ++r) {
        auto onRun = [&](int from, int to) {
            if (vertical)
                segments.push_back({from, r, to, r});
            else
                segments.push_back({r, from, r, to});
        };
        if (stride == 1)
            scanGreyRow(rowsToScan.ptr<uchar>(r), rowsToScan.cols, tolerance, onRun);
        else
            scanRow(rowsToScan.ptr<uchar>(r), rowsToScan.cols, stride, tolerance, onRun);
    }
    return segments;
}

namespace {

// The middle element of the pooled values within tolerance of v (the pool is
// sorted and holds v itself).
int32_t middleOfWindow(const std::vector<int32_t>& pool, int32_t v, int32_t tolerance)
{
    const auto lo = std::lower_bound(pool.begin(), pool.end(), v - tolerance);
    const auto hi = std::upper_bound(lo, pool.end(), v + tolerance);
    const auto n = hi - lo;
    return n > 0 ? *(lo + n / 2) : v;
}

// The first canonical value within tolerance of v, or v itself, which then
// becomes canonical.
void canonicalise(std::vector<int32_t>& canon, int32_t& v, int32_t tolerance)
{
    for (int32_t c : canon) {
        if (std::abs(c - v) <= tolerance) {
            v = c;
            return;
        }
    }
    canon.push_back(v);
}

} // namespace

void snap_line_coordinates(std::vector<TableLineSegment>& hsegs, std::vector<TableLineSegment>& vsegs,
                           int32_t tolerance)
{
    std::vector<int32_t> ys;
    std::vector<int32_t> xs;
    for (const auto* list : {&hsegs, &vsegs}) {
        for (const TableLineSegment& s : *list) {
            ys.push_back(s.top);
            ys.push_back(s.bottom);
            xs.push_back(s.left);
            xs.push_back(s.right);
        }
    }
    std::sort(ys.begin(), ys.end());
    std::sort(xs.begin(), xs.end());
    for (auto* list : {&hsegs, &vsegs}) {
        for (TableLineSegment& s : *list) {
            s.top = middleOfWindow(ys, s.top, tolerance);
            s.left = middleOfWindow(xs, s.left, tolerance);
            s.bottom = middleOfWindow(ys, s.bottom, tolerance);
            s.right = middleOfWindow(xs, s.right, tolerance);
        }
    }
    std::vector<int32_t> canonY;
    std::vector<int32_t> canonX;
    for (auto* list : {&hsegs, &vsegs}) {
        for (TableLineSegment& s : *list) {
            canonicalise(canonY, s.top, tolerance);
            canonicalise(canonX, s.left, tolerance);
            canonicalise(canonY, s.bottom, tolerance);
            canonicalise(canonX, s.right, tolerance);
        }
    }
}

namespace {

int orientation(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    const int64_t cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (cross > 0) - (cross < 0);
}

bool onSegment(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py)
{
    return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py && py <= std::max(ay, by);
}

} // namespace

bool table_segments_intersect(const TableLineSegment& a, const TableLineSegment& b)
{
    // Segment a runs from (a.left, a.top) to (a.right, a.bottom), b likewise.
    const int o1 = orientation(a.left, a.top, a.right, a.bottom, b.left, b.top);
    const int o2 = orientation(a.left, a.top, a.right, a.bottom, b.right, b.bottom);
    const int o3 = orientation(b.left, b.top, b.right, b.bottom, a.left, a.top);
    const int o4 = orientation(b.left, b.top, b.right, b.bottom, a.right, a.bottom);
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && onSegment(a.left, a.top, a.right, a.bottom, b.left, b.top)) ||
           (o2 == 0 && onSegment(a.left, a.top, a.right, a.bottom, b.right, b.bottom)) ||
           (o3 == 0 && onSegment(b.left, b.top, b.right, b.bottom, a.left, a.top)) ||
           (o4 == 0 && onSegment(b.left, b.top, b.right, b.bottom, a.right, a.bottom));
}

namespace {

struct Ruling
{
    TableLineSegment s;
    int32_t label = 0;
};

// Stage 5: each segment widens the first kept ruling (in kept order) on
// nearly the same line that it intersects, or is kept itself. The kept
// rulings are indexed by their line coordinate, which widening never
// changes, so a page of many rulings does not compare every pair.
std::vector<Ruling> mergeRulings(const std::vector<TableLineSegment>& segs, bool vertical, int32_t tolerance)
{
    std::vector<Ruling> kept;
    std::multimap<int32_t, size_t> byLine;
    std::vector<size_t> candidates;
    for (const TableLineSegment& s : segs) {
        const int32_t line = vertical ? s.left : s.top;
        candidates.clear();
        for (auto it = byLine.lower_bound(line - tolerance); it != byLine.end() && it->first <= line + tolerance; ++it)
            candidates.push_back(it->second);
        std::sort(candidates.begin(), candidates.end());
        bool absorbed = false;
        for (size_t index : candidates) {
            TableLineSegment& k = kept[index].s;
            if (!table_segments_intersect(s, k))
                continue;
            if (vertical) {
                k.top = std::min(k.top, s.top);
                k.bottom = std::max(k.bottom, s.bottom);
            } else {
                k.left = std::min(k.left, s.left);
                k.right = std::max(k.right, s.right);
            }
            absorbed = true;
            break;
        }
        if (!absorbed) {
            byLine.emplace(line, kept.size());
            kept.push_back({s, 0});
        }
    }
    return kept;
}

// Stage 6: a ruling without a label takes the label of a ruling it meets;
// two unlabelled rulings that meet start a new label. Labels never merge.
int32_t labelRulings(std::vector<Ruling>& hs, std::vector<Ruling>& vs)
{
    int32_t counter = 1;
    auto meet = [&counter](Ruling& a, Ruling& b) {
        if (a.label) {
            if (!b.label)
                b.label = a.label;
        } else if (b.label) {
            a.label = b.label;
        } else {
            a.label = b.label = counter++;
        }
    };
    for (Ruling& h : hs)
        for (Ruling& v : vs)
            if (table_segments_intersect(h.s, v.s))
                meet(h, v);
    for (Ruling& v : vs)
        for (Ruling& h : hs)
            if (table_segments_intersect(h.s, v.s))
                meet(h, v);
    return counter - 1;
}

void widenExtent(DetectedTable& t, const TableLineSegment& s)
{
    t.top = t.top < 0 ? s.top : std::min(t.top, s.top);
    t.left = t.left < 0 ? s.left : std::min(t.left, s.left);
    t.bottom = t.bottom < 0 ? s.bottom : std::max(t.bottom, s.bottom);
    t.right = t.right < 0 ? s.right : std::max(t.right, s.right);
}

// Stage 7: the rulings of each label, in kept order, as one table each.
DetectedTables collectTables(const std::vector<Ruling>& hs, const std::vector<Ruling>& vs, int32_t labels)
{
    DetectedTables tables(size_t(std::max(labels, 0)));
    for (const Ruling& h : hs) {
        if (h.label > 0) {
            tables[size_t(h.label - 1)].hlines.push_back(h.s);
            widenExtent(tables[size_t(h.label - 1)], h.s);
        }
    }
    for (const Ruling& v : vs) {
        if (v.label > 0) {
            tables[size_t(v.label - 1)].vlines.push_back(v.s);
            widenExtent(tables[size_t(v.label - 1)], v.s);
        }
    }
    return tables;
}

// Grid lines: the first value, then every value more than tolerance past the
// last one taken.
std::vector<int32_t> gridBounds(std::vector<int32_t> values, int32_t tolerance)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<int32_t> bounds;
    for (int32_t v : values)
        if (bounds.empty() || v - bounds.back() > tolerance)
            bounds.push_back(v);
    return bounds;
}

// The grid lines without the inner ones that no ruling of their own
// direction lies on: the end of a ruling broken off inside the table (a gap
// that could not be joined) is no grid line. The outer ones stay, as they
// are the table's extent.
std::vector<int32_t> supportedBounds(const std::vector<int32_t>& bounds, const std::vector<int32_t>& rulings,
                                     int32_t tolerance)
{
    std::vector<int32_t> kept;
    for (size_t i = 0; i < bounds.size(); ++i) {
        const bool outer = i == 0 || i + 1 == bounds.size();
        const bool onRuling = std::any_of(rulings.begin(), rulings.end(),
                                          [&](int32_t r) { return std::abs(r - bounds[i]) <= tolerance; });
        if (outer || onRuling)
            kept.push_back(bounds[i]);
    }
    return kept;
}

// Stage 8, step 3: the cells of the grid, spanning every missing ruling.
void buildCells(DetectedTable& t, int32_t tolerance)
{
    const std::vector<int32_t>& R = t.rowBounds;
    const std::vector<int32_t>& C = t.colBounds;
    const int nR = int(R.size());
    const int nC = int(C.size());
    std::multimap<int32_t, const TableLineSegment*> vByX;
    for (const TableLineSegment& v : t.vlines)
        vByX.emplace(v.left, &v);
    std::multimap<int32_t, const TableLineSegment*> hByY;
    for (const TableLineSegment& h : t.hlines)
        hByY.emplace(h.top, &h);
    // A ruling separates two cells when the rulings on its line cover the
    // cells' common edge, gaps shorter than the tolerance (a break that the
    // masks could not join) included.
    auto covers = [tolerance](std::vector<std::pair<int32_t, int32_t>> pieces, int32_t from, int32_t to) {
        std::sort(pieces.begin(), pieces.end());
        int32_t reached = from;
        for (const auto& [first, last] : pieces) {
            if (first > reached + tolerance)
                break;
            reached = std::max(reached, last);
            if (reached >= to)
                return true;
        }
        return false;
    };
    auto verticalAt = [&](int32_t x, int32_t top, int32_t bottom) {
        std::vector<std::pair<int32_t, int32_t>> pieces;
        const auto range = vByX.equal_range(x);
        for (auto it = range.first; it != range.second; ++it)
            pieces.emplace_back(it->second->top, it->second->bottom);
        return covers(std::move(pieces), top, bottom);
    };
    auto horizontalAt = [&](int32_t y, int32_t left, int32_t right) {
        std::vector<std::pair<int32_t, int32_t>> pieces;
        const auto range = hByY.equal_range(y);
        for (auto it = range.first; it != range.second; ++it)
            pieces.emplace_back(it->second->left, it->second->right);
        return covers(std::move(pieces), left, right);
    };

    t.rows.assign(size_t(nR - 1), DetectedTableRow());
    for (int i = 0; i <= nR - 2; ++i) {
        for (int j = 0; j < nC - 1; ++j) {
            if (t.rows[size_t(i)].covered.count(j))
                continue;
            TableCellRect cell{R[i], C[j], R[i + 1], C[j + 1], 1, 1};
            const int j0 = j;
            int k = j0;
            do {
                if (k + 1 >= nC || verticalAt(C[k + 1], R[i], R[i + 1]))
                    break;
                if (k + 2 <= nC - 1) {
                    ++cell.colspan;
                    cell.right = C[k + 2];
                }
                k = j = k + 1;
            } while (k < nC - 1);
            for (int m = i + 1; m < nR - 1; ++m) {
                if (horizontalAt(R[m], C[j0], C[j0 + 1]))
                    break;
                ++cell.rowspan;
                cell.bottom = R[m + 1];
                for (int c = j0; c < j0 + cell.colspan; ++c)
                    t.rows[size_t(m)].covered.insert(c);
            }
            t.rows[size_t(i)].cells.push_back(cell);
        }
    }
}

bool overlaps(const DetectedTable& a, const DetectedTable& b)
{
    const int32_t cyA = (a.top + a.bottom) / 2, cyB = (b.top + b.bottom) / 2;
    const int32_t cxA = (a.left + a.right) / 2, cxB = (b.left + b.right) / 2;
    return std::abs(cyA - cyB) < ((a.bottom - a.top) + (b.bottom - b.top)) / 2 &&
           std::abs(cxA - cxB) < ((a.right - a.left) + (b.right - b.left)) / 2;
}

} // namespace

DetectedTables assemble_tables(const std::vector<TableLineSegment>& hsegs,
                               const std::vector<TableLineSegment>& vsegs, int32_t tolerance)
{
    std::vector<Ruling> hs = mergeRulings(hsegs, false, tolerance);
    std::vector<Ruling> vs = mergeRulings(vsegs, true, tolerance);
    const int32_t labels = labelRulings(hs, vs);
    DetectedTables found = collectTables(hs, vs, labels);

    DetectedTables kept;
    for (DetectedTable& t : found) {
        std::vector<int32_t> ys;
        std::vector<int32_t> xs;
        for (const auto* list : {&t.hlines, &t.vlines}) {
            for (const TableLineSegment& s : *list) {
                ys.push_back(s.top);
                ys.push_back(s.bottom);
                xs.push_back(s.left);
                xs.push_back(s.right);
            }
        }
        std::vector<int32_t> hys;
        for (const TableLineSegment& h : t.hlines)
            hys.push_back(h.top);
        std::vector<int32_t> vxs;
        for (const TableLineSegment& v : t.vlines)
            vxs.push_back(v.left);
        t.rowBounds = supportedBounds(gridBounds(std::move(ys), tolerance), hys, tolerance);
        t.colBounds = supportedBounds(gridBounds(std::move(xs), tolerance), vxs, tolerance);
        if (t.rowBounds.size() < 3 || t.colBounds.size() < 3)
            continue; // a single row or column is no table
        buildCells(t, tolerance);
        const bool clash = std::any_of(kept.begin(), kept.end(),
                                       [&](const DetectedTable& earlier) { return overlaps(t, earlier); });
        if (!clash)
            kept.push_back(std::move(t));
    }
    return kept;
}

bool detect_tables(const char* imagePath, const char* cleanPath, DetectedTables& tables)
{
    tables.clear();
    try {
        cv::Mat grey = readGrey(imagePath);
        // A page left slightly crooked breaks its rulings into short steps
        // that the openings do not keep: it is turned level first, and the
        // cleaned page, which the cells are recognised on, is the level one.
        const double skew = rulingSkewDegrees(grey);
        if (std::abs(skew) >= kMinTableSkewDegrees && std::abs(skew) <= kMaxTableSkewDegrees) {
            const cv::Mat turn =
                cv::getRotationMatrix2D(cv::Point2f(grey.cols / 2.0f, grey.rows / 2.0f), skew, 1.0);
            cv::Mat level;
            cv::warpAffine(grey, level, turn, grey.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
            grey = level;
            qCDebug(lcEngine, "detect_tables: rulings turned level by %.2f degrees", skew);
        }
        cv::Mat page;
        cv::Mat horizontal;
        cv::Mat vertical;
        extractFromGrey(grey, page, horizontal, vertical);
        grey.release();
        // The masks are scanned as they are: a PNG round trip of a mask is
        // lossless and gives the same segments.
        std::vector<TableLineSegment> hsegs = scan_ruling_segments(horizontal, false);
        std::vector<TableLineSegment> vsegs = scan_ruling_segments(vertical, true);
        // A failed write shows up when the table recognition reads the file.
        cv::imwrite(cleanPath, page);
        snap_line_coordinates(hsegs, vsegs);
        tables = assemble_tables(hsegs, vsegs);
        return true;
    } catch (const std::exception& e) {
        qCDebug(lcEngine, "detect_tables failed: %s", e.what());
    } catch (...) {
        qCDebug(lcEngine, "detect_tables failed");
    }
    tables.clear();
    return false;
}
