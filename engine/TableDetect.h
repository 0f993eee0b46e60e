#pragma once

// Ruled-table detection: finds the tables drawn with horizontal and vertical
// lines on a working image, rebuilds their grids and cells (with row and
// column spans taken from which rulings are present) and writes a copy of the
// page without rulings, so that recognition is not disturbed by them.
//
// All coordinates are integer pixels of the working image; every rectangle
// is stored top, left, bottom, right (y before x).

#include <cstdint>
#include <set>
#include <vector>

#include <opencv2/core.hpp>

// The one tolerance of detection, in pixels: the shortest ruling is longer
// than it, and coordinates closer than it snap together.
inline constexpr int32_t kTableTolerance = 35;

// Rulings sloping by this many degrees or more, up to the maximum, are
// turned level before the tables are detected.
inline constexpr double kMinTableSkewDegrees = 0.3;
inline constexpr double kMaxTableSkewDegrees = 6.0;

// One ruling. A horizontal one has top == bottom, a vertical one left == right.
struct TableLineSegment
{
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    bool operator==(const TableLineSegment& o) const
    {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
    bool operator!=(const TableLineSegment& o) const { return !(*this == o); }
};

// One cell of a detected grid, its rectangle taken from the grid bounds.
struct TableCellRect
{
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t rowspan = 1;
    int32_t colspan = 1;
};

// One grid row: the cells that begin in it, left to right, and the grid
// columns of the row that a cell from a row above already covers.
struct DetectedTableRow
{
    std::vector<TableCellRect> cells;
    std::set<int32_t> covered;
};

// One ruled table with at least two rows and two columns of cells.
struct DetectedTable
{
    // Union of the extents of the table's rulings; -1 while unset.
    int32_t top = -1;
    int32_t left = -1;
    int32_t bottom = -1;
    int32_t right = -1;
    std::vector<int32_t> rowBounds; // y of the grid lines, ascending
    std::vector<int32_t> colBounds; // x of the grid lines, ascending
    std::vector<TableLineSegment> hlines;
    std::vector<TableLineSegment> vlines;
    std::vector<DetectedTableRow> rows; // rowBounds.size() - 1 rows
};

using DetectedTables = std::vector<DetectedTable>;

// Finds the ruled tables of the image at imagePath and writes the page
// without rulings to cleanPath (the file type follows its extension). Paths
// are in the local 8-bit encoding. Rulings that slope by kMinTableSkewDegrees
// to kMaxTableSkewDegrees are turned level first: the cleaned page and every
// coordinate are then those of the level page. Returns false with tables empty when
// anything fails; true otherwise, also when the page has no table. Never
// throws; keeps no state between calls.
bool detect_tables(const char* imagePath, const char* cleanPath, DetectedTables& tables);

// Stage 1: reads imagePath and makes the masks of its horizontal and vertical
// rulings (8-bit, one channel, rulings 255) and the cleaned page (text black
// on white, rulings and two pixels around them removed). The morphological
// kernels are 1/12 of the image width long; a ruling broken into pieces of at
// least 1/100 of the width with gaps of at most 1/120 of it (2 pixels at least)
// is joined first. Throws when the image cannot be read.
void extract_table_lines(const char* imagePath, cv::Mat& page, cv::Mat& horizontal, cv::Mat& vertical);

// The morphological opening of stage 1: the same pixels as cv::erode and
// then cv::dilate of the 0/255 one-channel mask bw with a rectangle of
// length x 1 (vertical: 1 x length) anchored at its centre and the library's
// default borders, computed from the runs of the mask so that the time does
// not grow with the length. Throws when length is below 1.
void keep_long_runs(const cv::Mat& bw, cv::Mat& out, int length, bool vertical);

// Stage 2: the rulings of a mask. Scans every row (vertical false) or every
// column (vertical true) for runs of pixels whose first channel is 255 and
// keeps the runs whose last and first pixels lie more than tolerance apart,
// rows top to bottom (columns left to right), runs in order. Masks of 1, 2 or
// 3 channels are read; any other channel count gives no segments.
std::vector<TableLineSegment> scan_ruling_segments(const cv::Mat& mask, bool vertical,
                                                   int32_t tolerance = kTableTolerance);

// Stage 4: moves every coordinate to the middle of the coordinates of all
// segments within tolerance of it, then makes coordinates within tolerance of
// one another identical, so that rulings meeting at a corner share exact
// coordinates. hsegs first, then vsegs, each in order.
void snap_line_coordinates(std::vector<TableLineSegment>& hsegs, std::vector<TableLineSegment>& vsegs,
                           int32_t tolerance = kTableTolerance);

// Stages 5 to 9 on snapped segments: merges duplicates, labels connected
// rulings, collects the tables, builds their grids (an inner grid line only
// where a ruling of its direction lies, not where a broken one ends) and cells
// (two cells are apart where the rulings on their common edge cover it, gaps
// up to tolerance included), and drops
// tables without an inner ruling in one direction and tables that overlap an
// earlier one.
DetectedTables assemble_tables(const std::vector<TableLineSegment>& hsegs,
                               const std::vector<TableLineSegment>& vsegs,
                               int32_t tolerance = kTableTolerance);

// Inclusive intersection of two segments (touching end points count).
bool table_segments_intersect(const TableLineSegment& a, const TableLineSegment& b);
