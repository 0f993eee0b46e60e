/*
 * Draws curved phone photos of text pages and ruled table pages, reads each one through the image
 * row's road (working image, optional dewarping, recognition with or without tables) and through
 * the tesseract program with --psm 6 and --psm 3, and prints character error rates, table cell
 * scores and a CPU ratio per recipe. runRecipes walks recipes(), whose draw functions write pages
 * into dir by index, and scores every page with recogniseAsRow, throughProgram and the Errors and
 * CellScore totals. Readings of the program are kept in g_programReadings, so a dewarping recipe
 * that draws the same files as its plain twin reuses them and adds their kept CPU again.
 * Environment variables named PHOTOTABLE_* switch on studies, measurements and dumps that the
 * usual run skips.
 */
#include "PhotoTableRecipes.h"

#include "CurvedPage.h"
#include "DrawnPages.h"
#include "ProcessFigures.h"
#include "TablePages.h"
#include "TextErrors.h"

#include "CurvedLineHeight.h"
#include "DewarpWorkingImage.h"
#include "ImageNormalize.h"
#include "RecogniseWithTables.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"
#include "TesseractTableResult.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <map>
#include <iterator>
#include <random>

namespace phototable {
namespace {

const char kTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";
bool g_verbose = false;

// Non-breaking spaces become spaces and whitespace runs one space, so line breaks in the truth and
// layout in the reading cost nothing.
QString joinedWords(const QString& text)
{
    QString plain = text;
    plain.replace(QChar(0x00A0), QLatin1Char(' '));
    return plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

struct Errors
{
    long edits = 0;
    long chars = 0;
    // Sums over pages, so a recipe's rate weights each page by the length of its truth.
    void add(const QString& truth, const QString& read)
    {
        const QString t = joinedWords(truth);
        edits += texterrors::editDistance(t, joinedWords(read));
        chars += t.size();
    }
    // Zero when no truth was added, as when every page was skipped or only measured.
    double cer() const { return chars ? 100.0 * edits / chars : 0.0; }
};

QString htmlToText(const std::string& html)
{
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(html));
    return doc.toPlainText();
}

// ---- pages ---------------------------------------------------------------------

struct Page
{
    QString path;
    QString truth;
    tablepages::Page tables; // the drawn tables, for the cell scores
};

struct Recipe
{
    QString name;
    bool dewarp = false;
    bool tables = false;
    std::function<Page(int index, const QString& dir)> draw;
};

// view wraps rgb's pixels without copying, so rgb must outlive it; cvtColor writes a new matrix,
// so the returned image owns its data, in OpenCV's BGR order.
cv::Mat toMat(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// How a curved photo is made: the drawn page's font and letter size, the
// bend of the sheet, the lens blur, the photo's resolution against the page
// (1: about the drawn page's pixels), the JPEG quality (0: a PNG file) and
// how much darker the far corner is lit.
struct PhotoKind
{
    const char* family;
    int pixels;
    double alpha, beta, blur, resolution;
    int jpegQuality;
    double shade;
};

// The photos the scaling was tuned on: the first six are those of earlier
// rounds; then strong bends in serif print, a low and a high resolution, a
// strongly compressed JPEG with uneven light, heavy blur, and a sharp PNG.
const PhotoKind kTunedPhotos[] = {
    {"DejaVu Sans", 42, 0.6, -0.5, 2.0, 1.0, 85, 0.0},
    {"DejaVu Serif", 50, 1.0, -0.8, 2.5, 1.0, 85, 0.0},
    {"DejaVu Sans", 46, 1.4, -1.1, 1.6, 1.0, 85, 0.0}, // strongly curved, steep slope
    {"DejaVu Sans Condensed", 46, 0.3, -0.6, 2.2, 1.0, 85, 0.0},
    {"DejaVu Sans", 42, 0.3, -0.2, 3.0, 1.0, 85, 0.0},
    {"DejaVu Serif", 44, 0.5, -0.4, 2.8, 1.0, 85, 0.0},
    {"DejaVu Serif", 46, 1.3, -1.0, 2.2, 1.0, 85, 0.0},
    {"DejaVu Sans", 38, 0.8, -0.6, 1.4, 0.7, 85, 0.0},
    {"DejaVu Sans", 50, 0.7, -0.9, 2.0, 1.25, 85, 0.0},
    {"DejaVu Serif", 42, 0.4, -0.3, 1.8, 1.0, 50, 0.25},
    {"DejaVu Sans Condensed", 40, 1.1, -0.7, 3.2, 0.85, 85, 0.0},
    {"DejaVu Sans", 44, 0.9, -1.2, 1.2, 1.0, 0, 0.0},
};

// Photos measured only once the scaling was chosen.
const PhotoKind kHeldOutPhotos[] = {
    {"DejaVu Serif", 48, 1.5, -1.2, 2.0, 1.0, 80, 0.0},
    {"DejaVu Sans", 40, 0.5, -0.7, 2.6, 0.8, 85, 0.0},
    {"DejaVu Sans Condensed", 44, 1.2, -0.9, 1.8, 1.1, 70, 0.0},
    {"DejaVu Serif", 40, 0.2, -0.4, 3.4, 1.0, 85, 0.0},
    {"DejaVu Sans", 48, 1.0, -1.0, 2.4, 0.9, 60, 0.3},
    {"DejaVu Sans Mono", 42, 0.7, -0.5, 2.0, 1.0, 85, 0.0},
    {"DejaVu Sans", 36, 1.3, -0.8, 1.5, 0.75, 85, 0.0},
    {"DejaVu Serif", 52, 0.4, -0.9, 2.2, 1.2, 90, 0.0},
};

// A drawn A4 page at 300 dpi (letters of 36 to 52 pixels) bent across its
// lines and photographed, blurred by the lens, with a little sensor noise,
// saved as a phone's JPEG (or a PNG).
Page curvedPhoto(const PhotoKind& kind, unsigned seed, uint64_t noiseSeed, const QString& dir, const QString& name,
                 int number)
{
    drawnpages::PageStyle style;
    style.width = 2480;
    style.height = 3508;
    style.margin = 240;
    style.family = QString::fromLatin1(kind.family);
    style.pixelSize = kind.pixels;
    // The second argument drops from 7 to 6 for letters above 45 pixels.
    const QStringList lines = drawnpages::randomLines(24, kind.pixels > 45 ? 6 : 7, seed);
    const cv::Mat flat = toMat(drawnpages::drawPage(lines, style));
    // The photo's size scales with resolution, e.g. 0.7 gives 2044 x 2590.
    const cv::Size size(int(2920 * kind.resolution), int(3700 * kind.resolution));
    // A diagnostic that leaves the returned page unchanged: it prints the line measures of the
    // same page photographed flat and of the sharp drawn page.
    if (qEnvironmentVariableIsSet("PHOTOTABLE_FLAT")) {
        // The same page photographed flat, for the measures of straight lines.
        cv::Mat flatPhoto = curvedpage::photograph(flat, size, 0.0, 0.0);
        cv::GaussianBlur(flatPhoto, flatPhoto, cv::Size(), kind.blur * kind.resolution);
        cv::Mat mask;
        remove_ruling_lines(flatPhoto, mask);
        const CurvedLineHeight c = curved_line_height(flatPhoto, median_textline_height(mask));
        if (qEnvironmentVariableIsSet("PHOTOTABLE_DUMP")) {
            const QString keep = QStringLiteral("%1/%2-%3-flat.png")
                                     .arg(qEnvironmentVariable("PHOTOTABLE_DUMP"), name)
                                     .arg(number, 2, 10, QLatin1Char('0'));
            cv::imwrite(QFile::encodeName(keep).constData(), flatPhoto);
        }
        cv::Mat sharpMask;
        remove_ruling_lines(flat, sharpMask);
        const CurvedLineHeight s = curved_line_height(flat, median_textline_height(sharpMask));
        std::printf("    flat photo: measured %d, column height %d (%.2f); drawn page: measured %d, column height %d (%.2f)\n",
                    c.measured, c.columnHeight, double(c.measured) / std::max(1, c.columnHeight), s.measured,
                    s.columnHeight, double(s.measured) / std::max(1, s.columnHeight));
    }
    cv::Mat photo = curvedpage::photograph(flat, size, kind.alpha, kind.beta);
    // The blur scales with the resolution so it stays the same against the letters: blur 1.4 at
    // resolution 0.7 gives a sigma of 0.98.
    cv::GaussianBlur(photo, photo, cv::Size(), kind.blur * kind.resolution);
    // Light falls linearly from 1 at the top left to 1 - shade at the bottom right: with shade
    // 0.25 the centre gets 0.875 and the far corner 0.75.
    if (kind.shade > 0.0) {
        cv::Mat light(photo.size(), CV_32F);
        for (int y = 0; y < light.rows; ++y)
            for (int x = 0; x < light.cols; ++x)
                light.at<float>(y, x) = float(1.0 - kind.shade * (double(x) / light.cols + double(y) / light.rows) / 2);
        cv::Mat lit;
        photo.convertTo(lit, CV_32FC3);
        cv::Mat light3;
        // The same factor in all three channels changes brightness only, not colour.
        cv::merge(std::vector<cv::Mat>{light, light, light}, light3);
        lit = lit.mul(light3);
        lit.convertTo(photo, CV_8UC3);
    }
    cv::Mat noise(photo.size(), photo.type());
    // The noise seed is fixed per page, so each run makes the same photo.
    cv::RNG rng(noiseSeed);
    rng.fill(noise, cv::RNG::NORMAL, 0, 5);
    photo += noise;
    // E.g. dir/photo-curved-01.jpg; the two-digit number keeps files in page order.
    const QString path = QStringLiteral("%1/%2-%3.%4")
                             .arg(dir, name)
                             .arg(number, 2, 10, QLatin1Char('0'))
                             .arg(kind.jpegQuality > 0 ? QStringLiteral("jpg") : QStringLiteral("png"));
    if (kind.jpegQuality > 0)
        cv::imwrite(QFile::encodeName(path).constData(), photo, {cv::IMWRITE_JPEG_QUALITY, kind.jpegQuality});
    else
        cv::imwrite(QFile::encodeName(path).constData(), photo);
    // No tables are drawn on these pages, so there are no cells to score.
    return {path, lines.join(QLatin1Char('\n')), {}};
}

Page tunedPhoto(int index, const QString& dir, const QString& name)
{
    // Indexes wrap around the twelve kinds, so page 13 reuses the first kind with another text
    // seed.
    const int n = int(std::size(kTunedPhotos));
    return curvedPhoto(kTunedPhotos[index % n], unsigned(7000 + 31 * index), uint64_t(900 + index), dir, name,
                       index + 1);
}

Page heldOutPhoto(int index, const QString& dir, const QString& name)
{
    const int n = int(std::size(kHeldOutPhotos));
    // Other seed bases than the tuned photos, so even a held-out kind equal to a tuned one would
    // carry other text.
    return curvedPhoto(kHeldOutPhotos[index % n], unsigned(9100 + 37 * index), uint64_t(5300 + index), dir, name,
                       index + 1);
}

// n must be at least 1, since the first letter of the first word is made upper case.
QString randomWords(std::mt19937& rnd, int n)
{
    const QStringList& words = drawnpages::vocabulary();
    std::uniform_int_distribution<int> pick(0, words.size() - 1);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << words.at(pick(rnd));
    out[0][0] = out[0][0].toUpper();
    return out.join(QLatin1Char(' '));
}

// A page of A4 at 300 dpi: a paragraph, a ruled table whose header spans all
// columns (its first column sometimes spanning two rows), and a paragraph.
tablepages::Page tablePage(std::mt19937& rnd)
{
    tablepages::Page page;
    page.width = 2480;
    page.height = 3508;
    page.fontPx = 46;
    page.rulingWidth = 3;
    // The paragraph lines fall at 260, 335, 410 and 485, leaving y at 560, so the table's top is
    // 640.
    int y = 260;
    for (int i = 0; i < 4; ++i, y += 75)
        page.lines.push_back({200, y, randomWords(rnd, 6)});
    y += 80;
    tablepages::Table t;
    t.left = 200;
    t.top = y;
    const int cols = std::uniform_int_distribution<int>(3, 5)(rnd);
    const int rows = std::uniform_int_distribution<int>(5, 8)(rnd);
    // The first column is 620 wide and the others share the rest: 730 each for 3 columns, 365 for
    // 5.
    t.colWidths.assign(size_t(cols), (2080 - 620) / (cols - 1));
    t.colWidths[0] = 620;
    t.rowHeights.assign(size_t(rows), 105);
    // Row 0 is one header spanning all columns; row 1 holds a one-word heading per column.
    t.cells.push_back({0, 0, 1, cols, randomWords(rnd, 3)});
    for (int c = 0; c < cols; ++c)
        t.cells.push_back({1, c, 1, 1, randomWords(rnd, 1)});
    // On half the pages column 0 of row 3 spans rows 3 and 4, so row 4 has no cell there; -1
    // matches no row of the loop, which starts at 2.
    const int spanRow = std::bernoulli_distribution(0.5)(rnd) ? 3 : -1;
    for (int r = 2; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c == 0 && r == spanRow + 1)
                continue;
            // The third field gives the cell in column 0 of the spanning row a rowspan of 2.
            tablepages::Cell cell{r, c, (c == 0 && r == spanRow) ? 2 : 1, 1};
            cell.text = c == 0 ? randomWords(rnd, 2)
                               : QString::number(std::uniform_int_distribution<int>(1, 99999)(rnd));
            // Numbers are right-aligned, the labels of column 0 left.
            cell.alignRight = c > 0;
            t.cells.push_back(cell);
        }
    }
    page.tables.push_back(t);
    // The lower paragraph starts 140 pixels below the table.
    y += t.height() + 140;
    for (int i = 0; i < 4; ++i, y += 75)
        page.lines.push_back({200, y, randomWords(rnd, 6)});
    return page;
}

// The drawn text in reading order: lines above, the cells row by row, lines below.
QString tableTruth(const tablepages::Page& page)
{
    QStringList out;
    // Only the first table is read; the page must hold at least one.
    const tablepages::Table& t = page.tables.front();
    for (const tablepages::TextLine& l : page.lines)
        if (l.baseline < t.top)
            out << l.text;
    for (int r = 0; r < int(t.rowHeights.size()); ++r) {
        QStringList row;
        // Cells of a row in the order they were added; a cell spanning two rows appears in its
        // first row only.
        for (const tablepages::Cell& c : t.cells)
            if (c.row == r)
                row << c.text;
        out << row.join(QLatin1Char(' '));
    }
    for (const tablepages::TextLine& l : page.lines)
        if (l.baseline > t.top)
            out << l.text;
    return out.join(QLatin1Char('\n'));
}

// Breaks every ruling of the page's tables in a few places, 4 to 9 pixels
// wide, as a worn scan or a strong JPEG breaks thin lines.
void breakRulings(QImage& image, const tablepages::Page& page, std::mt19937& rnd)
{
    QPainter p(&image);
    // With rulings 3 wide this is 7, so each gap clears two pixels beyond both sides of the line.
    const int w = page.rulingWidth + 4;
    for (const tablepages::Table& t : page.tables) {
        std::uniform_int_distribution<int> alongX(t.left + 10, t.left + t.width() - 10);
        std::uniform_int_distribution<int> alongY(t.top + 10, t.top + t.height() - 10);
        std::uniform_int_distribution<int> gap(4, 9);
        // Both outer borders are included: rows + 1 horizontal rulings with three gaps each, then
        // columns + 1 vertical rulings with two.
        for (int r = 0; r <= int(t.rowHeights.size()); ++r)
            for (int k = 0; k < 3; ++k)
                p.fillRect(QRect(alongX(rnd), t.y(r) - w / 2, gap(rnd), w), Qt::white);
        for (int c = 0; c <= int(t.colWidths.size()); ++c)
            for (int k = 0; k < 2; ++k)
                p.fillRect(QRect(t.x(c) - w / 2, alongY(rnd), w, gap(rnd)), Qt::white);
    }
}

Page tableJpeg(int index, const QString& dir, const QString& name)
{
    // The seed depends on the index only, so page i is the same table on every run; tableSkew's
    // seeds start elsewhere, so its tables differ.
    std::mt19937 rnd(unsigned(4100 + index));
    Page out;
    out.tables = tablePage(rnd);
    QImage image = tablepages::draw(out.tables);
    // Even pages get broken rulings and JPEG quality 45, odd pages whole rulings and quality 30.
    if (index % 2 == 0)
        breakRulings(image, out.tables, rnd);
    cv::Mat mat = toMat(image);
    cv::GaussianBlur(mat, mat, cv::Size(), 1.2);
    out.path = QStringLiteral("%1/%2-%3.jpg").arg(dir, name).arg(index + 1, 2, 10, QLatin1Char('0'));
    cv::imwrite(QFile::encodeName(out.path).constData(), mat, {cv::IMWRITE_JPEG_QUALITY, index % 2 ? 30 : 45});
    out.truth = tableTruth(out.tables);
    return out;
}

Page tableSkew(int index, const QString& dir, const QString& name)
{
    static const double angles[] = {2.0, -1.5, -2.0, 1.0};
    std::mt19937 rnd(unsigned(5200 + index));
    Page out;
    out.tables = tablePage(rnd);
    const cv::Mat flat = toMat(tablepages::draw(out.tables));
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(flat.cols / 2.0f, flat.rows / 2.0f),
                                                 angles[index % 4], 1.0);
    cv::Mat skewed;
    cv::warpAffine(flat, skewed, turn, flat.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    out.path = QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(index + 1, 2, 10, QLatin1Char('0'));
    // PNG, so the turn is the only damage.
    cv::imwrite(QFile::encodeName(out.path).constData(), skewed);
    out.truth = tableTruth(out.tables);
    return out;
}

std::vector<Recipe> recipes()
{
    std::vector<Recipe> all;
    all.push_back({"photo-curved", false, false,
                   [](int i, const QString& d) { return tunedPhoto(i, d, QStringLiteral("photo-curved")); }});
    // The same name as photo-curved, so this recipe draws the very same files and its program
    // readings come from g_programReadings.
    all.push_back({"photo-curved-dewarp", true, false,
                   [](int i, const QString& d) { return tunedPhoto(i, d, QStringLiteral("photo-curved")); }});
    all.push_back({"photo-heldout", false, false,
                   [](int i, const QString& d) { return heldOutPhoto(i, d, QStringLiteral("photo-heldout")); }});
    all.push_back({"photo-heldout-dewarp", true, false,
                   [](int i, const QString& d) { return heldOutPhoto(i, d, QStringLiteral("photo-heldout")); }});
    all.push_back({"table-jpeg", false, true,
                   [](int i, const QString& d) { return tableJpeg(i, d, QStringLiteral("table-jpeg")); }});
    all.push_back({"table-skew", false, true,
                   [](int i, const QString& d) { return tableSkew(i, d, QStringLiteral("table-skew")); }});
    return all;
}

// ---- scores -----------------------------------------------------------------------

struct CellScore
{
    int cells = 0;
    int right = 0;
    long chars = 0;
    long edits = 0;
    int separators = 0; // cells whose text holds a literal " | "
};

QString textOf(const TesseractBlockResult& block)
{
    QStringList out;
    for (const TesseractWord& w : block.words)
        out << QString::fromStdString(w.text);
    return out.join(QLatin1Char(' '));
}

// Each drawn cell against the recognised cell at its grid position (the
// position found as the HTML layout finds it).
void scoreCells(const tablepages::Page& page, const TesseractResults& results, CellScore& s)
{
    // Table results are kept in result order; the i-th drawn table is paired with the i-th one
    // found.
    std::vector<const TesseractTableResult*> found;
    for (const auto& r : results)
        if (const auto* t = dynamic_cast<const TesseractTableResult*>(r.get()))
            found.push_back(t);
    for (size_t i = 0; i < page.tables.size(); ++i) {
        std::map<std::pair<int, int>, const TesseractTableCell*> cells;
        if (i < found.size()) {
            std::map<std::pair<int, int>, bool> covered;
            const TesseractTableResult& t = *found[i];
            // Places each cell as an HTML table does, at the next column not covered by a span
            // from above or to the left: with row 0 spanning all columns and column 0 of row 3
            // spanning two rows, row 4's first cell lands in column 1.
            for (int r = 0; r < int(t.rows.size()); ++r) {
                int c = 0;
                for (const TesseractTableCell& cell : t.rows[size_t(r)]) {
                    while (covered.count({r, c}))
                        ++c;
                    cells[{r, c}] = &cell;
                    for (int dr = 0; dr < cell.rowspan; ++dr)
                        for (int dc = 0; dc < cell.colspan; ++dc)
                            covered[{r + dr, c + dc}] = true;
                    c += cell.colspan;
                }
            }
        }
        for (const tablepages::Cell& drawn : page.tables[i].cells) {
            ++s.cells;
            s.chars += drawn.text.size();
            const auto it = cells.find({drawn.row, drawn.col});
            // A drawn cell with no recognised cell at its position costs its whole text and is not
            // counted right.
            if (it == cells.end()) {
                s.edits += drawn.text.size();
                continue;
            }
            const QString read = textOf(it->second->block);
            // Counts any '|' in the reading of a cell.
            if (read.contains(QLatin1Char('|')))
                ++s.separators;
            // Right means matching spans only; the text is judged apart, through the edits.
            if (it->second->colspan == drawn.colspan && it->second->rowspan == drawn.rowspan)
                ++s.right;
            s.edits += texterrors::editDistance(read, drawn.text);
        }
    }
}

// ---- the roads --------------------------------------------------------------------

// What an image row does with the page: the working image (grey for table
// detection), dewarping, recognition with or without tables.
QString recogniseAsRow(const Page& page, const Recipe& recipe, const QString& dir, CellScore& cells, bool& ok)
{
    const QString work = dir + QStringLiteral("/work.jpg");
    WorkingImageReport made;
    // The third argument follows the recipe: a working image for table detection only on table
    // recipes.
    if (!make_working_image(QFile::encodeName(page.path).constData(), QFile::encodeName(work).constData(),
                            recipe.tables, false, 1, &made)) {
        // An empty reading makes the whole truth count as edits, and the recipe is marked as
        // failing.
        ok = false;
        return QString();
    }
    if (g_verbose) {
        cv::Mat mask;
        remove_ruling_lines(cv::imread(QFile::encodeName(page.path).constData(), cv::IMREAD_COLOR), mask);
        std::printf("  %s: lines %d px, working image %dx%d -> %dx%d\n", qPrintable(QFileInfo(page.path).fileName()),
                    median_textline_height(mask), made.width0, made.height0, made.width, made.height);
    }
    const QString image = recipe.dewarp ? dewarpWorkingImage(work) : work;
    std::string err;
    const TesseractResults results =
        recipe.tables ? recogniseWithTables(kTessdata, "eng", image, &err)
                      : tesseract_img2html(kTessdata, "eng", QFile::encodeName(image).constData(), &err);
    // The image recognised is removed after reading.
    QFile::remove(image);
    // ok is kept across pages, so a failure on any earlier page stays.
    ok = ok && err.empty();
    if (recipe.tables)
        scoreCells(page.tables, results, cells);
    if (g_verbose && recipe.tables) {
        for (const auto& r : results) {
            const auto* t = dynamic_cast<const TesseractTableResult*>(r.get());
            if (!t)
                continue;
            std::printf("  table of %zu rows:\n", t->rows.size());
            for (const auto& row : t->rows) {
                QStringList cellsText;
                for (const TesseractTableCell& c : row)
                    cellsText << QStringLiteral("[%1x%2 %3]").arg(c.colspan).arg(c.rowspan).arg(textOf(c.block));
                std::printf("    %s\n", qPrintable(cellsText.join(QLatin1Char(' '))));
            }
        }
    }
    // The score is taken on the plain text of the HTML made from the results.
    return htmlToText(tesseract_results2html(results, 5));
}

// Declared ahead because scaleStudy calls the program before these are defined.
QString throughProgram(const QString& path, const QString& psm, const QString& dir, bool& ok);
QString readThroughProgram(const QString& path, const QString& psm, const QString& dir, bool& ok);
double g_programCpu = 0.0; // CPU seconds of the program's readings, kept ones counted again

// Study: the photo read at other scales of the original (PHOTOTABLE_SCALES,
// a comma-separated list of factors), to see which letter size reads best.
void scaleStudy(const Page& page, const QString& dir)
{
    const QStringList factors = qEnvironmentVariable("PHOTOTABLE_SCALES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Without PHOTOTABLE_SCALES there is no study.
    if (factors.isEmpty())
        return;
    const cv::Mat photo = cv::imread(QFile::encodeName(page.path).constData(), cv::IMREAD_GRAYSCALE);
    cv::Mat mask;
    cv::Mat colour;
    // Made colour for remove_ruling_lines, which gets a colour image in every call here.
    cv::cvtColor(photo, colour, cv::COLOR_GRAY2BGR);
    remove_ruling_lines(colour, mask);
    cv::Mat smeared;
    // A 35-pixel horizontal smear joins the letters of a line into bands, so vertical runs down a
    // column measure band heights.
    cv::dilate(mask, smeared, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(35, 1)));
    std::vector<int> runs;
    // Every fourth column; y runs one past the last row so a run touching the bottom edge is
    // closed too, and runs under 8 pixels are dropped.
    for (int x = 0; x < smeared.cols; x += 4) {
        int run = 0;
        for (int y = 0; y <= smeared.rows; ++y) {
            if (y < smeared.rows && smeared.at<uchar>(y, x)) {
                ++run;
            } else {
                if (run >= 8)
                    runs.push_back(run);
                run = 0;
            }
        }
    }
    std::sort(runs.begin(), runs.end());
    // The median of the sorted runs; the quartiles printed below are taken at a quarter and three
    // quarters of the list.
    const int columnRun = runs.empty() ? 0 : runs[runs.size() / 2];
    const CurvedLineHeight curved = curved_line_height(photo, median_textline_height(mask));
    std::printf("    measured %d px, column runs %d px (p25 %d, p75 %d); column height %d, curved %d, scale by %d\n",
                median_textline_height(mask), columnRun, runs.empty() ? 0 : runs[runs.size() / 4],
                runs.empty() ? 0 : runs[runs.size() * 3 / 4], curved.columnHeight, int(curved.curved),
                curved.heightToScaleBy);
    for (const QString& f : factors) {
        const double factor = f.toDouble();
        cv::Mat scaled;
        // Area averaging to shrink, Lanczos to enlarge.
        cv::resize(photo, scaled, cv::Size(), factor, factor, factor < 1.0 ? cv::INTER_AREA : cv::INTER_LANCZOS4);
        const QByteArray work = QFile::encodeName(dir + QStringLiteral("/study.jpg"));
        // Quality 100 keeps compression from adding its own damage to the study.
        cv::imwrite(work.constData(), scaled, {cv::IMWRITE_JPEG_QUALITY, 100});
        std::string err;
        const TesseractResults results = tesseract_img2html(kTessdata, "eng", work.constData(), &err);
        Errors e;
        e.add(page.truth, htmlToText(tesseract_results2html(results, 5)));
        std::printf("    scale %.2f: CER %.2f %%", factor, e.cer());
        if (qEnvironmentVariableIsSet("PHOTOTABLE_STUDY_CLI")) {
            bool ok = true;
            Errors cli;
            cli.add(page.truth, throughProgram(dir + QStringLiteral("/study.jpg"), QStringLiteral("6"), dir, ok));
            std::printf(", the program on it %.2f %%", cli.cer());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// The program's reading of a file, kept for the run: the dewarping recipes
// draw the same files as those without, and the program reads them alike.
std::map<QString, std::pair<QString, double>> g_programReadings;

QString throughProgram(const QString& path, const QString& psm, const QString& dir, bool& ok)
{
    // A reading is kept per file and page segmentation mode.
    const QString key = path + QLatin1Char('|') + psm;
    const auto kept = g_programReadings.find(key);
    // study.jpg is rewritten for each factor, so its reading is never reused.
    if (kept != g_programReadings.end() && !path.endsWith(QLatin1String("/study.jpg"))) {
        // The kept CPU is added again, so a recipe that reuses readings keeps the same CPU ratio
        // as if it had run the program.
        g_programCpu += kept->second.second;
        return kept->second.first;
    }
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    const QString text = readThroughProgram(path, psm, dir, ok);
    g_programCpu += cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    if (ok)
        g_programReadings[key] = {text, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
    return text;
}

QString readThroughProgram(const QString& path, const QString& psm, const QString& dir, bool& ok)
{
    QProcess cli;
    // Every call writes the same cli.txt in dir, which is read right after the program ends.
    const QString base = dir + QStringLiteral("/cli");
    cli.start(QStringLiteral("tesseract"), {path, base, QStringLiteral("--psm"), psm, QStringLiteral("-l"),
                                            QStringLiteral("eng")});
    // No timeout; a crash, a nonzero exit or a missing text file marks failure.
    if (!cli.waitForFinished(-1) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        ok = false;
        return QString();
    }
    QFile out(base + QStringLiteral(".txt"));
    if (!out.open(QIODevice::ReadOnly)) {
        ok = false;
        return QString();
    }
    return QString::fromUtf8(out.readAll());
}

} // namespace

QStringList recipeNames()
{
    QStringList names;
    for (const Recipe& r : recipes())
        names << r.name;
    return names;
}

bool runRecipes(const QString& dir, int pageCount, const QStringList& only, bool verbose)
{
    g_verbose = verbose;
    bool allWell = true;
    // The header is printed once, before the first selected recipe, and not at all when none
    // matches.
    bool header = false;
    for (const Recipe& recipe : recipes()) {
        if (!only.isEmpty() && !only.contains(recipe.name))
            continue;
        if (!header) {
            std::printf("\nPhotos and tables (image-row road; CPU per page against tesseract --psm 6)\n");
            std::printf("%-22s %5s %9s %9s %9s %8s %9s %6s\n", "recipe", "pages", "CER% ours", "CER% p6",
                        "CER% p3", "cells%", "cellCER%", "cpu x");
            header = true;
        }
        Errors ours, psm6, psm3;
        CellScore cells;
        double ourCpu = 0.0, cliCpu = 0.0;
        // One flag for all pages of the recipe and both roads, so any failure marks the recipe's
        // line.
        bool ok = true;
        for (int i = 0; i < pageCount; ++i) {
            // Unset reads as 0 and skips nothing; 3 skips the first two pages.
            if (i + 1 < qEnvironmentVariableIntValue("PHOTOTABLE_FIRST"))
                continue; // a study of the later pages alone
            const Page page = recipe.draw(i, dir);
            // Measures and optionally dumps the page without reading it, so the recipe's rates
            // stay 0.
            if (qEnvironmentVariableIsSet("PHOTOTABLE_MEASURE_ONLY")) {
                const cv::Mat photo = cv::imread(QFile::encodeName(page.path).constData(), cv::IMREAD_COLOR);
                cv::Mat mask;
                remove_ruling_lines(photo, mask);
                const CurvedLineHeight c = curved_line_height(photo, median_textline_height(mask));
                std::printf("  %s: measured %d, column height %d (%.2f), curved %d, scale by %d\n",
                            qPrintable(QFileInfo(page.path).fileName()), c.measured, c.columnHeight,
                            double(c.measured) / std::max(1, c.columnHeight), int(c.curved), c.heightToScaleBy);
                if (qEnvironmentVariableIsSet("PHOTOTABLE_DUMP")) {
                    const QString keep = qEnvironmentVariable("PHOTOTABLE_DUMP") + QLatin1Char('/')
                                         + QFileInfo(page.path).fileName();
                    QFile::remove(keep);
                    QFile::copy(page.path, keep);
                    QFile truth(keep + QStringLiteral(".truth"));
                    if (truth.open(QIODevice::WriteOnly))
                        truth.write(page.truth.toUtf8());
                }
                continue;
            }
            double t = cpuSeconds(RUSAGE_SELF);
            const QString read = recogniseAsRow(page, recipe, dir, cells, ok);
            const double pageCpu = cpuSeconds(RUSAGE_SELF) - t;
            ourCpu += pageCpu;
            // The CPU ratio uses the psm 6 reading only, taken through g_programCpu so kept
            // readings count too; psm 3's CPU is left out.
            t = g_programCpu;
            const QString read6 = throughProgram(page.path, QStringLiteral("6"), dir, ok);
            const double pageCliCpu = g_programCpu - t;
            cliCpu += pageCliCpu;
            const QString read3 = throughProgram(page.path, QStringLiteral("3"), dir, ok);
            ours.add(page.truth, read);
            psm6.add(page.truth, read6);
            psm3.add(page.truth, read3);
            if (verbose) {
                Errors a, b, c;
                a.add(page.truth, read);
                b.add(page.truth, read6);
                c.add(page.truth, read3);
                if (recipe.tables)
                    std::printf("  read: %s\n  truth: %s\n", qPrintable(joinedWords(read).left(300)),
                                qPrintable(joinedWords(page.truth).left(300)));
                if (qEnvironmentVariableIsSet("PHOTOTABLE_DUMP")) {
                    QFile dump(qEnvironmentVariable("PHOTOTABLE_DUMP") + QLatin1Char('/') + QFileInfo(page.path).baseName()
                               + QStringLiteral(".txt"));
                    if (dump.open(QIODevice::WriteOnly))
                        dump.write((QStringLiteral("== truth\n") + page.truth + QStringLiteral("\n== ours\n") + read
                                    + QStringLiteral("\n== psm 6\n") + read6)
                                       .toUtf8());
                }
                std::printf("  %s: CER ours %.2f %%, --psm 6 %.2f %%, --psm 3 %.2f %%, cpu x %.2f\n",
                            qPrintable(QFileInfo(page.path).fileName()), a.cer(), b.cer(), c.cer(),
                            pageCliCpu > 0 ? pageCpu / pageCliCpu : 0.0);
                std::fflush(stdout);
                // The scale study runs only on photo recipes without dewarping.
                if (!recipe.tables && !recipe.dewarp)
                    scaleStudy(page, dir);
            }
        }
        // max(1, ...) gives 0 rather than a division by zero when no cell was scored.
        const QString cellsRight = recipe.tables ? QString::number(100.0 * cells.right / std::max(1, cells.cells), 'f', 1)
                                                 : QStringLiteral("-");
        const QString cellCer = recipe.tables
                                    ? QString::number(100.0 * cells.edits / std::max<long>(1, cells.chars), 'f', 2)
                                    : QStringLiteral("-");
        std::printf("%-22s %5d %9.2f %9.2f %9.2f %8s %9s %6.2f%s%s\n", qPrintable(recipe.name), pageCount,
                    ours.cer(), psm6.cer(), psm3.cer(), qPrintable(cellsRight), qPrintable(cellCer),
                    cliCpu > 0 ? ourCpu / cliCpu : 0.0, ok ? "" : "  (failures)",
                    cells.separators ? qPrintable(QStringLiteral("  (%1 cells with '|')").arg(cells.separators))
                                     : "");
        std::fflush(stdout);
        // A failure in any recipe makes the whole run report false.
        allWell = allWell && ok;
    }
    return allWell;
}

} // namespace phototable
