// Table benchmark, on generated A4 pages at 300 dpi with ruled tables (merged
// headers, row spans, right-aligned numbers, text around them), normalised
// the way the recognition run does with table detection on. In one run, on
// the same working images:
//
// 1. detection alone (detect_tables), table recognition (tesseract_tbimg2html),
//    ordinary recognition (tesseract_img2html) and Debian's tesseract program
//    with --psm 6; the ratios and the share of detection in the table run;
// 2. quality: the generated cells that come out with the right row, column
//    and spans, and the character error rate of the cell texts against the
//    texts drawn;
// 3. detection on a page of hundreds of short rulings against a table page.
//
// Usage: bench_tables [--pages N] [--lines N] [--seed N] [--keep]
// (--lines: lines of each paragraph around the tables, default 3)
// Tesseract runs with OMP_THREAD_LIMIT=1; the program restarts itself with
// it when it is not set.

#include "ProcessFigures.h"
#include "TablePages.h"
#include "TextErrors.h"

#include "AppFolders.h"
#include "ImageNormalize.h"
#include "TableDetect.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"
#include "TesseractTableOcr.h"
#include "TesseractTableResult.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The system English language data, copied into the tessdata folder of the temporary profile so
// the library calls and the tesseract program read the same file.
const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

// Lower-case words that randomWords draws from with replacement; all are plain ASCII, so QString
// sizes below equal character counts.
const char* const kWords[] = {"account", "amount", "balance", "bridge", "coffee", "company", "contract",
                              "customer", "delivery", "document", "evening", "garden", "history", "invoice",
                              "island", "letter", "market", "meeting", "morning", "office", "order", "paper",
                              "payment", "people", "period", "picture", "price", "product", "quality",
                              "record", "report", "river", "school", "season", "service", "station", "street",
                              "summer", "system", "total", "travel", "value", "village", "water", "window",
                              "winter", "yellow"};

// Draws n words uniformly, upper-cases the first letter of the first one and joins them with
// single spaces; n must be at least 1, since out[0] is read.
QString randomWords(std::mt19937& rnd, int n)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString::fromLatin1(kWords[pick(rnd)]);
    out[0][0] = out[0][0].toUpper();
    return out.join(' ');
}

QString randomNumber(std::mt19937& rnd)
{
    // Whole numbers from 1 to 99999, so one to five digits without separators.
    return QString::number(std::uniform_int_distribution<int>(1, 99999)(rnd));
}

// One table: a header spanning all columns, a row of column titles, data
// rows; sometimes the first column's cell spans two rows.
tablepages::Table randomTable(std::mt19937& rnd, int left, int top)
{
    tablepages::Table t;
    t.left = left;
    t.top = top;
    const int cols = std::uniform_int_distribution<int>(3, 5)(rnd);
    const int rows = std::uniform_int_distribution<int>(4, 7)(rnd);
    t.colWidths.assign(size_t(cols), 0);
    // The first column is 640 px wide and the rest share 1460 px by integer division; for example,
    // 4 columns get 486 px each, a table 2098 px wide instead of 2100.
    t.colWidths[0] = 640;
    for (int c = 1; c < cols; ++c)
        t.colWidths[size_t(c)] = (2100 - 640) / (cols - 1);
    t.rowHeights.assign(size_t(rows), 110);
    // Cell fields go row, column, rowspan, colspan, text: this header sits in row 0 and spans all
    // cols columns.
    t.cells.push_back({0, 0, 1, cols, randomWords(rnd, 3)});
    for (int c = 0; c < cols; ++c)
        t.cells.push_back({1, c, 1, 1, randomWords(rnd, 1)});
    // The coin is always tossed, even for 4 rows, so the random sequence does not depend on the
    // row count. With 5 or more rows, heads makes the first cell of row 2 span rows 2 and 3. The
    // value -1 disables this, because r never equals 0.
    const int spanRow = std::bernoulli_distribution(0.5)(rnd) && rows > 4 ? 2 : -1;
    for (int r = 2; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // The position under the two-row cell is left out, since a table with a row span has
            // no cell there.
            if (c == 0 && r == spanRow + 1)
                continue;
            // Only column 0 of spanRow gets rowspan 2; every other cell spans one row and one
            // column.
            tablepages::Cell cell{r, c, (c == 0 && r == spanRow) ? 2 : 1, 1};
            // Words in the first column, right-aligned numbers in the others.
            cell.text = c == 0 ? randomWords(rnd, 2) : randomNumber(rnd);
            cell.alignRight = c > 0;
            t.cells.push_back(cell);
        }
    }
    return t;
}

// Paragraphs of `lines` lines above, between and below two tables.
tablepages::Page randomPage(std::mt19937& rnd, int lines)
{
    tablepages::Page page;
    // A4 at 300 dpi is 2480 x 3508 px.
    page.width = 2480;
    page.height = 3508;
    page.fontPx = 50; // 12 points at 300 dpi
    page.rulingWidth = 4;
    int y = 250;
    for (int i = 0; i < lines; ++i, y += 75)
        page.lines.push_back({190, y, randomWords(rnd, 6)});
    y += 100;
    // At most two tables, and a table is only begun while more than 1000 px remain below its top.
    for (int k = 0; k < 2 && y < page.height - 1000; ++k) {
        tablepages::Table t = randomTable(rnd, 190, y);
        y += t.height() + 150;
        page.tables.push_back(t);
        // Paragraph lines after a table stop 200 px above the bottom edge, so a tall table can
        // leave fewer lines after it.
        for (int i = 0; i < lines && y < page.height - 200; ++i, y += 75)
            page.lines.push_back({190, y, randomWords(rnd, 6)});
        y += 100;
    }
    return page;
}

QString textOf(const TesseractBlockResult& block)
{
    // Words are joined by single spaces, the form randomWords gives the drawn texts, so line
    // breaks inside a cell cost no edits.
    QStringList out;
    for (const TesseractWord& w : block.words)
        out << QString::fromStdString(w.text);
    return out.join(' ');
}

// The spans and text of the recognised cell placed at one grid position.
struct FoundCell
{
    int colspan = 0;
    int rowspan = 0;
    QString text;
};

// Cells of a recognised table by (row, column), the column found as the
// HTML layout finds it: the first one of its row not covered from above.
std::map<std::pair<int, int>, FoundCell> layoutOf(const TesseractTableResult& t)
{
    std::map<std::pair<int, int>, FoundCell> out;
    // Grid positions already taken by a cell placed earlier, including its row and column spans.
    std::map<std::pair<int, int>, bool> covered;
    for (int r = 0; r < int(t.rows.size()); ++r) {
        int c = 0;
        for (const TesseractTableCell& cell : t.rows[size_t(r)]) {
            // Skips positions covered from above or from the left. For example, after a cell at
            // (2,0) with rowspan 2, the first cell of row 3 lands at column 1, which matches the
            // drawn table, since it has no cell at (3,0).
            while (covered.count({r, c}))
                ++c;
            out[{r, c}] = {cell.colspan, cell.rowspan, textOf(cell.block)};
            for (int dr = 0; dr < cell.rowspan; ++dr)
                for (int dc = 0; dc < cell.colspan; ++dc)
                    covered[{r + dr, c + dc}] = true;
            // Moves past the cell's own columns; covered already holds them, so the loop above
            // would reach the same column.
            c += cell.colspan;
        }
    }
    return out;
}

// Totals across cells: cells drawn, cells found with the right position and spans, characters
// drawn, and edit-distance errors.
struct Quality
{
    int cells = 0;
    int right = 0;
    int chars = 0;
    int errors = 0;
};

void score(const tablepages::Page& page, const TesseractResults& results, Quality& q)
{
    // Only table results are kept; the i-th of them is scored against the i-th drawn table, in the
    // order each list holds them.
    std::vector<const TesseractTableResult*> found;
    for (const auto& r : results)
        if (const auto* t = dynamic_cast<const TesseractTableResult*>(r.get()))
            found.push_back(t);
    for (size_t i = 0; i < page.tables.size(); ++i) {
        const std::map<std::pair<int, int>, FoundCell> cells =
            i < found.size() ? layoutOf(*found[i]) : std::map<std::pair<int, int>, FoundCell>();
        for (const tablepages::Cell& drawn : page.tables[i].cells) {
            ++q.cells;
            q.chars += drawn.text.size();
            const auto it = cells.find({drawn.row, drawn.col});
            if (it == cells.end()) {
                // A cell missing at its drawn position costs all of its characters.
                q.errors += drawn.text.size();
                continue;
            }
            // Text is scored even when the spans are wrong; found cells with no drawn counterpart
            // add nothing.
            if (it->second.colspan == drawn.colspan && it->second.rowspan == drawn.rowspan)
                ++q.right;
            q.errors += texterrors::editDistance(it->second.text, drawn.text);
        }
    }
}

bool runCli(const QString& image, const QString& tdata)
{
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the tesseract program found on PATH on the working image, with its text sent to stdout
    // and stderr merged into it; the output is never read.
    cli.start(QStringLiteral("tesseract"), {image, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6"),
                                            QStringLiteral("-l"), QStringLiteral("eng"),
                                            QStringLiteral("--tessdata-dir"), tdata});
    // Waits with no time limit; success needs a normal exit with code 0. The child is waited for
    // here, which is what lets RUSAGE_CHILDREN include its CPU in the next lap.
    return cli.waitForFinished(-1) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
}

// CPU seconds of this process (all its threads) or of its finished children.
struct Clock
{
    QElapsedTimer timer;
    // Baselines of the two CPU counters, read at construction and again at each lap.
    double cpu = 0;
    double childCpu = 0;
    Clock()
    {
        timer.start();
        cpu = cpuSeconds(RUSAGE_SELF);
        childCpu = cpuSeconds(RUSAGE_CHILDREN);
    }
    // Returns {wall, cpu} and restarts; cpu counts children when asked.
    std::pair<double, double> lap(bool children = false)
    {
        const double wall = timer.nsecsElapsed() / 1e9;
        const double nowCpu = cpuSeconds(RUSAGE_SELF);
        const double nowChild = cpuSeconds(RUSAGE_CHILDREN);
        // Only one counter is reported per lap, but both baselines move on, so CPU of the other
        // kind spent during this lap is dropped rather than carried into the next.
        const double used = children ? nowChild - childCpu : nowCpu - cpu;
        timer.restart();
        cpu = nowCpu;
        childCpu = nowChild;
        return {wall, used};
    }
};

// Wall seconds since the timer's last start or restart; restarting means consecutive calls measure
// consecutive spans.
double seconds(QElapsedTimer& timer)
{
    const double s = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return s;
}

// Hundreds of short rulings: crosses and dashes over a whole page.
cv::Mat crossesPage()
{
    // A white three-channel page, A4 size at 300 dpi.
    cv::Mat page(3508, 2480, CV_8UC3, cv::Scalar(255, 255, 255));
    // Cells of 260 px with a 100 px margin, placed wherever a 240 px box fits: 9 across and 13
    // down, 117 in all, each with a 230 px horizontal dash 3 px thick.
    for (int y = 100; y + 240 < page.rows; y += 260)
        for (int x = 100; x + 240 < page.cols; x += 260) {
            cv::line(page, {x, y + 120}, {x + 230, y + 120}, cv::Scalar(0, 0, 0), 3);
            // Because the margin is under 260, x / 260 and y / 260 give the cell's column and row.
            // Cells where their sum is odd, 58 of the 117 in a checkerboard, get a vertical stroke
            // that crosses the dash.
            if ((x / 260 + y / 260) % 2)
                cv::line(page, {x + 115, y}, {x + 115, y + 230}, cv::Scalar(0, 0, 0), 3);
        }
    return page;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("OMP_THREAD_LIMIT")) {
        // libgomp reads the limit when it loads: restart with it set.
        setenv("OMP_THREAD_LIMIT", "1", 1);
        // execv replaces this process with the same program and arguments, and the new image
        // inherits the variable just set; the call returns only on failure. /proc/self/exe is
        // Linux-specific.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    // The offscreen platform lets QGuiApplication start without a display; a platform that is
    // already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 4;
    int lines = 3;
    unsigned seed = 16;
    bool keep = false;
    const QStringList args = app.arguments();
    // Unknown arguments and a flag missing its value are ignored; a value that is not a number
    // reads as 0.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--pages" && i + 1 < args.size())
            pages = args[++i].toInt();
        else if (args[i] == "--lines" && i + 1 < args.size())
            lines = args[++i].toInt();
        else if (args[i] == "--seed" && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == "--keep")
            keep = true;
    }

    // The temporary folder becomes HOME before tdataDir() is called, so the profile folders
    // resolve inside it; --keep leaves it in place.
    QTemporaryDir home;
    home.setAutoRemove(!keep);
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString tdata = tdataDir().absolutePath();
    // QFile::copy does not overwrite an existing file, and its result is not checked.
    QFile::copy(kSystemTessdata, tdata + "/eng.traineddata");
    const QByteArray tdata8 = QFile::encodeName(tdata);
    std::printf("pages: %d generated A4 pages at 300 dpi, 2 ruled tables and paragraphs of %d lines each "
                "(seed %u), in %s\n",
                pages, lines, seed, qPrintable(home.path()));

    // One generator, seeded once: the same seed and page count give the same pages.
    std::mt19937 rnd(seed);
    std::pair<double, double> detectT, tableT, plainT, cliT; // wall, cpu
    // scale lets a lap of several runs be added as the mean of one run.
    auto add = [](std::pair<double, double>& sum, std::pair<double, double> lap, double scale = 1.0) {
        sum.first += lap.first * scale;
        sum.second += lap.second * scale;
    };
    Quality quality;
    for (int p = 0; p < pages; ++p) {
        const tablepages::Page page = randomPage(rnd, lines);
        const QString source = home.filePath(QStringLiteral("page%1.png").arg(p));
        tablepages::draw(page).save(source);
        const QByteArray work = QFile::encodeName(home.filePath(QStringLiteral("page%1.jpg").arg(p)));
        // A second output path, handed to detect_tables and tesseract_tbimg2html along with the
        // working image.
        const QByteArray clean = work + "_tabla.jpg";
        std::string err, info;
        // Normalisation runs before the Clock is made, so its time appears in no column.
        if (!tesseract_transimg(QFile::encodeName(source), work, true, false, &err, &info)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        Clock clock;
        // detection alone, the mean of three runs
        DetectedTables tables;
        for (int i = 0; i < 3; ++i)
            detect_tables(work, clean, tables);
        // The lap covers three detections; scaling by 1/3 adds one mean run.
        add(detectT, clock.lap(), 1.0 / 3);
        const TesseractResults withTables = tesseract_tbimg2html(tdata8, "eng", work, clean, &err);
        add(tableT, clock.lap());
        const TesseractResults plain = tesseract_img2html(tdata8, "eng", work, &err);
        add(plainT, clock.lap());
        if (!runCli(QFile::decodeName(work), tdata))
            std::fprintf(stderr, "tesseract program failed on page %d\n", p);
        // The children's counter is used here, since the program spends its CPU in its own
        // process.
        add(cliT, clock.lap(true));
        // err is shared by both library calls and is printed once, after both.
        if (!err.empty())
            std::fprintf(stderr, "page %d: %s\n", p, err.c_str());
        Quality pageQuality;
        // Quality is scored only on the table-recognition results.
        score(page, withTables, pageQuality);
        std::printf("  page %d %s: %zu of %zu tables found, %d/%d cells right, CER %.2f %%\n", p, info.c_str(),
                    tables.size(), page.tables.size(), pageQuality.right, pageQuality.cells,
                    100.0 * pageQuality.errors / std::max(1, pageQuality.chars));
        quality.cells += pageQuality.cells;
        quality.right += pageQuality.right;
        quality.chars += pageQuality.chars;
        quality.errors += pageQuality.errors;
    }

    std::printf("\n| step (all pages) | wall s | per page s | CPU s | wall against tesseract_img2html |\n"
                "|---|---|---|---|---|\n");
    // The last column divides by the wall time of tesseract_img2html, so that row reads 1.00.
    auto row = [&](const char* name, const std::pair<double, double>& t) {
        std::printf("| %s | %.3f | %.3f | %.3f | %.2f |\n", name, t.first, t.first / pages, t.second,
                    t.first / plainT.first);
    };
    row("detect_tables alone", detectT);
    row("tesseract_tbimg2html", tableT);
    row("tesseract_img2html", plainT);
    row("tesseract --psm 6", cliT);
    // detectT holds one mean detection per page, summed over pages, so it compares directly with
    // the summed table runs.
    std::printf("\ndetection share of tesseract_tbimg2html: %.2f %% of wall time, %.2f %% of CPU time "
                "(aim: under 5 %%)\n",
                100.0 * detectT.first / tableT.first, 100.0 * detectT.second / tableT.second);
    std::printf("tesseract_tbimg2html / tesseract program: %.2f wall, %.2f CPU\n", tableT.first / cliT.first,
                tableT.second / cliT.second);
    std::printf("cells with the right row, column and spans: %d / %d = %.1f %% (aim: at least 95 %%)\n",
                quality.right, quality.cells, 100.0 * quality.right / std::max(1, quality.cells));
    std::printf("cell-text character error rate: %d / %d = %.2f %% (aim: under 2 %%)\n", quality.errors,
                quality.chars, 100.0 * quality.errors / std::max(1, quality.chars));

    // Hundreds of short rulings against the last table page, detection only.
    const QByteArray crosses = QFile::encodeName(home.filePath("crosses.png"));
    cv::imwrite(crosses.constData(), crossesPage());
    const QByteArray crossesWork = QFile::encodeName(home.filePath("crosses.jpg"));
    // No error or info arguments here, and the result is not checked.
    tesseract_transimg(crosses, crossesWork, true, false);
    // The working image of page 0, the first generated page.
    const QByteArray tableWork = QFile::encodeName(home.filePath("page0.jpg"));
    QElapsedTimer timer;
    timer.start();
    DetectedTables found;
    const int rounds = 5;
    // The same found is refilled each round; only the last result is used.
    for (int i = 0; i < rounds; ++i)
        detect_tables(tableWork, tableWork + "_tabla.jpg", found);
    // Mean seconds per detection; seconds() restarts the timer, so the crosses rounds below are
    // timed separately.
    const double tableDetect = seconds(timer) / rounds;
    for (int i = 0; i < rounds; ++i)
        detect_tables(crossesWork, crossesWork + "_tabla.jpg", found);
    const double crossesDetect = seconds(timer) / rounds;
    cv::Mat page, horizontal, vertical;
    // Fills page and the horizontal and vertical images that scan_ruling_segments reads; its
    // second argument is true for the vertical image.
    extract_table_lines(crossesWork, page, horizontal, vertical);
    // This count is taken outside any timing.
    const size_t rulings =
        scan_ruling_segments(horizontal, false).size() + scan_ruling_segments(vertical, true).size();
    // The pairwise steps alone (snapping, merging, labelling, grids) on those segments.
    const std::vector<TableLineSegment> hsegs = scan_ruling_segments(horizontal, false);
    const std::vector<TableLineSegment> vsegs = scan_ruling_segments(vertical, true);
    timer.restart();
    for (int i = 0; i < rounds; ++i) {
        // Fresh copies each round, so every round starts from the same scanned segments.
        std::vector<TableLineSegment> h = hsegs;
        std::vector<TableLineSegment> v = vsegs;
        snap_line_coordinates(h, v);
        // found ends up holding the last round's tables, printed below as the table count.
        found = assemble_tables(h, v);
    }
    const double segmentSteps = seconds(timer) / rounds;
    const cv::Mat tablePage = cv::imread(tableWork.constData(), cv::IMREAD_ANYCOLOR);
    // page here is the crosses image from extract_table_lines; max(1, ...) keeps an unreadable
    // table page from dividing by zero.
    const double pixelRatio = double(page.total()) / double(std::max<size_t>(1, tablePage.total()));
    std::printf("\nshort rulings: detection on a %dx%d page of %zu ruling segments (%zu tables) %.3f s, "
                "on a %dx%d table page %.3f s: ratio %.2f for %.2f times the pixels\n",
                page.cols, page.rows, rulings, found.size(), crossesDetect, tablePage.cols, tablePage.rows,
                tableDetect, crossesDetect / tableDetect, pixelRatio);
    std::printf("short rulings: snapping, merging, labelling and grids of those segments alone %.2f ms\n",
                segmentSteps * 1000);
    return 0;
}
