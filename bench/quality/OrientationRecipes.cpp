// Turned, crooked and low-resolution pages, and upright pages of every kind
// for false turns.
//
// Per recipe, a few pages drawn here go through one recognition run of the
// image list (OcrItemRun::recognise: working image with orientation and skew,
// recognition, HTML) and, on the same files in the same run, through Debian's
// tesseract program with --psm 6 and --psm 3 (English). Prints the character
// error rate of the three against the drawn text, how many pages the run
// turned and straightened, and the CPU time per page of the run against
// --psm 6 (everything on one OpenMP thread, one page at a time), with the
// run's own CPU for the orientation and skew measures.
//
// Usage: bench_orientation [--pages N] [--lines N] [--recipes a,b,...] [--keep DIR] [--dump DIR] [--verbose]
// (--dump DIR writes the run's text of each page to DIR/<page>.txt, to
// compare two builds page by page)

#include "DrawnPages.h"
#include "OneOmpThread.h"
#include "ProcessFigures.h"
#include "TablePages.h"
#include "TestProfile.h"
#include "TextErrors.h"

#include "ImageNormalize.h"
#include "LanguageDataPath.h"
#include "OcrItemRun.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata";

// Qt's rich text parser turns the run's HTML into the text it would show, so tags and entities do
// not count as characters.
QString plainText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Non-breaking spaces become spaces and every run of whitespace one space, so line breaks and
// layout do not count as errors; e.g. "a\n\n b" becomes "a b".
QString spaced(const QString& text)
{
    QString plain = text;
    plain.replace(QChar(0x00A0), QLatin1Char(' '));
    return plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

struct Errors
{
    long edits = 0;
    long chars = 0;
    // Accumulates edits and truth length over pages, so a recipe's rate is over all its characters
    // rather than a mean of page rates.
    void add(const QString& truth, const QString& read)
    {
        const QString t = spaced(truth);
        const QString r = spaced(read);
        // A page with no drawn text, such as the photo or the empty page, counts every character
        // read as an edit, since nothing should be found there.
        edits += t.isEmpty() ? r.size() : texterrors::editDistance(t, r);
        chars += t.size();
    }
    QString cer() const
    {
        // When no page of the row had drawn text the rate is undefined, so the count of characters
        // read is shown instead, e.g. "(12 ch)".
        return chars ? QString::number(100.0 * edits / chars, 'f', 2) : QStringLiteral("(%1 ch)").arg(edits);
    }
};

// ---- pages ------------------------------------------------------------------------

struct Page
{
    QImage image;
    QString truth;
};

// Scales an A4 page at 300 dpi to the given resolution at the same printed size: at 100 dpi the
// page is 826 x 1169 with an 80-pixel margin.
drawnpages::PageStyle styleAt(int dpi, int points)
{
    drawnpages::PageStyle style = drawnpages::printedLetterStyle();
    style.width = 2480 * dpi / 300;
    style.height = 3508 * dpi / 300;
    style.margin = 240 * dpi / 300;
    // Letter size in pixels: 42 at 300 dpi and 10 points, 29 at 7 points (42*7*300/3000 = 29.4,
    // truncated), 14 at 100 dpi, and never below 6.
    style.pixelSize = std::max(6, 42 * points * dpi / (300 * 10));
    style.dotsPerInch = dpi;
    return style;
}

// The font cycles through the three families by page index and the text seed depends only on the
// index, so page i of every text recipe carries the same words and each run draws the same pages.
Page textPage(int index, int lines, const drawnpages::PageStyle& style)
{
    static const char* families[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};
    drawnpages::PageStyle s = style;
    s.family = QString::fromLatin1(families[index % 3]);
    const QStringList text = drawnpages::randomLines(lines, 7, unsigned(7000 + 31 * index));
    return {drawnpages::drawPage(text, s), text.join(QLatin1Char('\n'))};
}

QImage turned(const QImage& page, int quarterTurns)
{
    // QImage::transformed sizes the result to the rotated page, so 90 and 270 degrees swap width
    // and height.
    return page.transformed(QTransform().rotate(90.0 * quarterTurns));
}

// The truth is the layout's text lines followed by all table cells; the edit distance depends on
// word order, so this order is what the reading is measured against.
Page tablePage()
{
    const tablepages::Page layout = tablepages::paragraphTableParagraph();
    QStringList truth;
    for (const tablepages::TextLine& line : layout.lines)
        truth << line.text;
    for (const tablepages::Table& table : layout.tables) {
        for (const tablepages::Cell& cell : table.cells)
            truth << cell.text;
    }
    return {tablepages::draw(layout).convertToFormat(QImage::Format_Grayscale8), truth.join(QLatin1Char(' '))};
}

// Words at fixed pixel positions on a blank A4 page at 300 dpi in 42-pixel DejaVu Sans, for
// upright pages with very little text to judge orientation by.
Page wordsAt(const std::vector<std::pair<QPoint, QString>>& words)
{
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    p.setFont(font);
    QStringList truth;
    for (const auto& [at, text] : words) {
        p.drawText(at, text);
        truth << text;
    }
    return {page, truth.join(QLatin1Char(' '))};
}

// A grey picture without text: a brightness ramp upward from 60 across and down the image, 25
// filled ellipses of random grey, grain and a blur; its truth is empty, so any text read is an
// error.
Page photoPage(int index)
{
    cv::Mat photo(1200, 1600, CV_8UC1);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x)
            photo.at<uchar>(y, x) = uchar(60 + (x * 120) / photo.cols + (y * 50) / photo.rows);
    // Seeded by the page index, so each run draws the same photos.
    cv::RNG rng(uint64_t(11 + index));
    for (int i = 0; i < 25; ++i)
        cv::ellipse(photo, cv::Point(rng.uniform(0, 1600), rng.uniform(0, 1200)),
                    cv::Size(rng.uniform(20, 300), rng.uniform(20, 200)), rng.uniform(0, 180), 0, 360,
                    cv::Scalar(rng.uniform(0, 255)), cv::FILLED);
    cv::Mat grain(photo.size(), CV_8SC1);
    // Normal grain with a standard deviation of 12 in a signed image, added with saturation into
    // the 8-bit photo.
    rng.fill(grain, cv::RNG::NORMAL, 0, 12);
    cv::add(photo, grain, photo, cv::noArray(), CV_8U);
    cv::GaussianBlur(photo, photo, cv::Size(5, 5), 0);
    QImage page(photo.cols, photo.rows, QImage::Format_Grayscale8);
    // Copied row by row because the two images may pad their rows differently.
    for (int y = 0; y < photo.rows; ++y)
        std::memcpy(page.scanLine(y), photo.ptr(y), size_t(photo.cols));
    return {page, QString()};
}

struct Recipe
{
    QString name;
    std::function<Page(int index, int lines)> draw;
};

// Recipes in print order: three quarter turns, four skews, three low resolutions, small print,
// then upright pages of every kind, which should stay unturned.
std::vector<Recipe> recipes()
{
    std::vector<Recipe> out;
    for (int turns : {1, 2, 3}) {
        // Gives turned-90, turned-180 and turned-270 for one to three quarter turns.
        out.push_back({QStringLiteral("turned-%1").arg(90 * turns), [turns](int i, int lines) {
                           Page page = textPage(i, lines, styleAt(300, 10));
                           page.image = turned(page.image, turns);
                           return page;
                       }});
    }
    for (double skew : {3.0, -6.0, 9.0, -12.0}) {
        out.push_back({QStringLiteral("skew%1").arg(skew), [skew](int i, int lines) {
                           drawnpages::PageStyle style = styleAt(300, 10);
                           // Odd pages lean the other way, so with two pages skew3 measures both
                           // +3 and -3 degrees.
                           style.skewDegrees = i % 2 ? -skew : skew;
                           return textPage(i, lines, style);
                       }});
    }
    for (int dpi : {100, 150, 200})
        out.push_back({QStringLiteral("dpi-%1").arg(dpi), [dpi](int i, int lines) {
                           return textPage(i, lines, styleAt(dpi, 10));
                       }});
    out.push_back({QStringLiteral("print-7pt"), [](int i, int lines) { return textPage(i, lines, styleAt(300, 7)); }});
    out.push_back({QStringLiteral("upright-text"), [](int i, int lines) { return textPage(i, lines, styleAt(300, 10)); }});
    out.push_back({QStringLiteral("upright-table"), [](int, int) { return tablePage(); }});
    out.push_back({QStringLiteral("upright-sparse"), [](int i, int) {
                       // Three phrases far apart at the top, middle and bottom; the number is 2020
                       // on the first page and grows by one per page.
                       return wordsAt({{QPoint(240, 400), QStringLiteral("Invoice number %1 of March").arg(2020 + i)},
                                       {QPoint(1400, 1500), QStringLiteral("Total amount due")},
                                       {QPoint(240, 3100), QStringLiteral("Thank you for your order")}});
                   }});
    out.push_back({QStringLiteral("upright-oneline"), [](int i, int) {
                       // One line of random words, its seed 90 plus the page index.
                       return wordsAt({{QPoint(240, 600), drawnpages::randomLines(1, 9, unsigned(90 + i)).first()}});
                   }});
    out.push_back({QStringLiteral("upright-photo"), [](int i, int) { return photoPage(i); }});
    // A blank white page with empty truth, so any text read counts against the run.
    out.push_back({QStringLiteral("upright-empty"), [](int, int) {
                       QImage page(2480, 3508, QImage::Format_Grayscale8);
                       page.fill(255);
                       return Page{page, QString()};
                   }});
    return out;
}

// ---- the roads ----------------------------------------------------------------------

double childCpu()
{
    // RUSAGE_CHILDREN covers only children that have been waited for, so a difference taken around
    // waitpid holds exactly the tesseract run in between.
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the tesseract program on one file; returns its text, adds its CPU.
QString tesseractText(const QString& image, const QString& outBase, int psm, double* cpu)
{
    const double before = childCpu();
    // freopen in the child closes, and so flushes, its copy of stdout; flushing first keeps text
    // already buffered from being written twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The program's own messages would break up the benchmark table, so both streams go to
        // /dev/null.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        const QByteArray in = QFile::encodeName(image), out = QFile::encodeName(outBase);
        const QByteArray mode = QByteArray::number(psm);
        // Looked up on PATH; tesseract writes its text to outBase with .txt appended, which is
        // read below.
        execlp("tesseract", "tesseract", in.constData(), out.constData(), "--psm", mode.constData(), "-l", "eng",
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit ends the child without running exit handlers or
        // flushing its streams.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    *cpu += childCpu() - before;
    QFile text(outBase + QStringLiteral(".txt"));
    // When tesseract wrote no text file the reading is empty.
    return text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
}

struct Row
{
    Errors ours, psm6, psm3;
    double cpuOurs = 0.0, cpuPsm6 = 0.0, cpuPsm3 = 0.0;
    double orientMs = 0.0, skewMs = 0.0;
    // Per-recipe totals; failed counts pages whose run did not report success.
    int pages = 0, turnedCount = 0, straightened = 0, failed = 0;
};

QString option(const QStringList& args, const char* name, const QString& fallback)
{
    const int at = args.indexOf(QString::fromLatin1(name));
    // Index 0 is the program itself; an option with no value after it gives the fallback.
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

// The run's own debug line names its orientation and skew measures.
Row* g_row = nullptr;
QtMessageHandler g_previous = nullptr;

void captureUpright(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Matches lines such as "upright: ..., 12.5 + 3.1 ms", the first number the orientation time
    // and the second the skew time; such lines are summed into the current row and not printed.
    static const QRegularExpression cost(QStringLiteral("^upright: .*, ([0-9.]+) \\+ ([0-9.]+) ms$"));
    const auto match = cost.match(message);
    if (match.hasMatch()) {
        if (g_row) {
            g_row->orientMs += match.captured(1).toDouble();
            g_row->skewMs += match.captured(2).toDouble();
        }
        return;
    }
    // Dropped so they do not break up the table.
    if (message.startsWith(QLatin1String("tesseract_fixdpi")))
        return;
    // Anything else goes on to the handler installed before, so other messages still appear.
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    ensureOneOmpThread(argv);
    // QGuiApplication needs a platform; offscreen lets the benchmark run without a display unless
    // the caller chose another.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestProfile profile(QStringLiteral("bench-orientation"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool verbose = args.contains(QStringLiteral("--verbose"));
    // At least one page and one line, so the per-page divisions in the table never divide by zero.
    const int pageCount = std::max(1, option(args, "--pages", QStringLiteral("2")).toInt());
    const int lineCount = std::max(1, option(args, "--lines", QStringLiteral("20")).toInt());
    const QStringList only = option(args, "--recipes", QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // --keep DIR leaves the drawn pages there (for profiling one of them).
    const QString dir = option(args, "--keep", profile.filesDir());
    QDir().mkpath(dir);
    const QString dumpDir = option(args, "--dump", QString());
    if (!dumpDir.isEmpty())
        QDir().mkpath(dumpDir);
    // The run reads its language data from the system's tessdata folder.
    setLanguageDataPathOverride(QString::fromLatin1(kSystemTessdata));
    // Later rules win: all img2text debug output is off except the jobs category, so only those
    // debug lines reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("img2text.*.debug=false\nimg2text.jobs.debug=true"));
    // The previous handler is kept so captureUpright can forward what it does not consume.
    g_previous = qInstallMessageHandler(captureUpright);

    std::printf("%d page(s) per recipe (text pages: A4, %d lines), one page at a time, OMP_THREAD_LIMIT=%s\n",
                pageCount, lineCount, std::getenv("OMP_THREAD_LIMIT"));
    std::printf("%-16s %5s %8s %8s %8s %7s %7s %8s %8s %9s %9s\n", "recipe", "pages", "CER ours", "psm 6",
                "psm 3", "turned", "straight", "cpu x6", "cpu x3", "orient ms", "skew ms");
    quint64 runId = 1;
    for (const Recipe& recipe : recipes()) {
        if (!only.isEmpty() && !only.contains(recipe.name))
            continue;
        Row row;
        // Lets captureUpright add the run's orientation and skew times to this recipe's row; it is
        // cleared again before the row goes out of scope.
        g_row = &row;
        for (int i = 0; i < pageCount; ++i) {
            const Page page = recipe.draw(i, lineCount);
            const QString path = QStringLiteral("%1/%2-%3.png").arg(dir, recipe.name).arg(i + 1);
            page.image.save(path);

            OcrRunRequest request;
            request.itemId = runId;
            // Each page is its own item and run, the ids counting up from 1 across all recipes.
            request.runId = runId++;
            request.src = request.orgSrc = QUrl::fromLocalFile(path).toString();
            request.languages = QStringLiteral("eng");
            // Own CPU is taken around the run only, so drawing and saving the page do not count.
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            const OcrRunOutcome outcome = OcrItemRun::recognise(request);
            row.cpuOurs += cpuSeconds(RUSAGE_SELF) - cpu0;
            const QString ours = plainText(outcome.html);
            if (!dumpDir.isEmpty()) {
                QFile dumped(QStringLiteral("%1/%2-%3.txt").arg(dumpDir, recipe.name).arg(i + 1));
                if (dumped.open(QIODevice::WriteOnly))
                    dumped.write(ours.toUtf8());
            }
            if (!outcome.ok)
                ++row.failed;
            // A page counts as turned for any nonzero quarter turn and as straightened for any
            // nonzero measured skew, so on upright recipes these counts are false turns and false
            // straightenings.
            row.turnedCount += outcome.quarterTurns != 0 ? 1 : 0;
            row.straightened += outcome.geometry.skewDegrees != 0.0 ? 1 : 0;
            row.ours.add(page.truth, ours);
            // Separate bases keep the two tesseract outputs apart, e.g. name-1-cli6.txt and
            // name-1-cli3.txt.
            const QString base = QStringLiteral("%1/%2-%3-cli").arg(dir, recipe.name).arg(i + 1);
            row.psm6.add(page.truth, tesseractText(path, base + QStringLiteral("6"), 6, &row.cpuPsm6));
            row.psm3.add(page.truth, tesseractText(path, base + QStringLiteral("3"), 3, &row.cpuPsm3));
            ++row.pages;
            if (verbose) {
                Errors one;
                one.add(page.truth, ours);
                std::printf("  %s: turn %d, skew %.2f, working %dx%d, CER %s\n", qPrintable(QFileInfo(path).fileName()),
                            outcome.quarterTurns, outcome.geometry.skewDegrees, outcome.geometry.workWidth,
                            outcome.geometry.workHeight, qPrintable(one.cer()));
            }
        }
        g_row = nullptr;
        // CPU ratios show 0 when tesseract used no measurable CPU; the orientation and skew times
        // are given per page.
        std::printf("%-16s %5d %8s %8s %8s %7d %7d %8.2f %8.2f %9.0f %9.0f%s\n", qPrintable(recipe.name), row.pages,
                    qPrintable(row.ours.cer()), qPrintable(row.psm6.cer()), qPrintable(row.psm3.cer()),
                    row.turnedCount, row.straightened, row.cpuPsm6 > 0 ? row.cpuOurs / row.cpuPsm6 : 0.0,
                    row.cpuPsm3 > 0 ? row.cpuOurs / row.cpuPsm3 : 0.0, row.orientMs / row.pages,
                    row.skewMs / row.pages, row.failed ? "  (failures)" : "");
        std::fflush(stdout);
    }
    return 0;
}
