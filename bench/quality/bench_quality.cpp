// Recognition-quality benchmark.
//
// 1. Per recipe of page damage (clean, noise with specks, skew both ways, low
//    JPEG quality, low contrast, a combination, multi-page PDFs of image
//    pages), a few 300-dpi pages drawn here in several fonts and sizes go
//    through the image list end to end (intake, pool, normalisation,
//    recognition, HTML, project) and, in the same run, through Debian's
//    tesseract program (--psm 6, English) on the same originals, as many at
//    once as the image list has workers. Prints the character and word error
//    rates of both against the drawn text, the wall and CPU time ratios and
//    the median working-image size.
// 2. With --pdf-dpi 150,200,300: the resolution at which PDF pages are drawn.
//    PDFs of scanned pages and of small vector text are drawn by mutool at
//    each resolution and recognised through the engine; prints error, mutool
//    time and peak memory per page, recognition time, page-file size and the
//    time to decode a thumbnail.
// 3. Photographed and tabular pages (PhotoTableRecipes.h), against the
//    tesseract program with --psm 6 and --psm 3.
//
// Recognition runs with one OpenMP thread; libgomp reads OMP_THREAD_LIMIT
// when it loads, so the program restarts itself once with it set.
//
// Usage: bench_quality [--pages N] [--lines N] [--recipes a,b,...]
//                      [--pdf-dpi 150,200,300 [--recipes scans,text]] [--quick] [--verbose]

#include "DrawnPages.h"
#include "PhotoTableRecipes.h"
#include "OneOmpThread.h"
#include "ProcessFigures.h"
#include "TestProfile.h"
#include "TextErrors.h"

#include "HandleImgUrlsThread.h"
#include "ImageNormalize.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <opencv2/imgcodecs.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";

// ---- text comparison -------------------------------------------------------

// Words of a text, whitespace of any kind (line feeds, no-break spaces)
// separating them.
QStringList wordsOf(const QString& text)
{
    // The parameter is const, so it is copied before no-break spaces are turned into ordinary
    // spaces; after that a no-break space splits words like any other space does.
    QString plain = text;
    plain.replace(QChar(0x00A0), QLatin1Char(' '));
    // SkipEmptyParts drops the empty pieces that leading or trailing whitespace would leave, so an
    // empty or all-whitespace text gives an empty list.
    return plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Edits and lengths are summed over every page added, so the rates are pooled (all edits over all
// truth characters) rather than averaged per page, and a long page weighs more than a short one.
struct Errors
{
    long charEdits = 0;
    long chars = 0;
    long wordEdits = 0;
    long words = 0;

    // Both texts are first reduced to their words joined by single spaces, so line breaks and runs
    // of spaces never count as errors; e.g. truth "ab cd" against read "ab\ncx" compares "ab cd"
    // with "ab cx", 1 edit in 5 characters.
    void add(const QString& truth, const QString& read)
    {
        const QStringList truthWords = wordsOf(truth);
        const QStringList readWords = wordsOf(read);
        const QString truthText = truthWords.join(QLatin1Char(' '));
        const QString readText = readWords.join(QLatin1Char(' '));
        charEdits += texterrors::editDistance(truthText, readText);
        chars += truthText.size();
        wordEdits += texterrors::editDistance(truthWords, readWords);
        words += truthWords.size();
    }
    // A percentage of the truth's length; with nothing added (zero characters or words) the rate
    // is 0 instead of a division by zero.
    double cer() const { return chars ? 100.0 * charEdits / chars : 0.0; }
    double wer() const { return words ? 100.0 * wordEdits / words : 0.0; }
};

// Qt's rich-text parser turns the recognised HTML into plain text, which Errors::add then reduces
// to words.
QString htmlToText(const QString& html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// ---- processes --------------------------------------------------------------

struct ProcessCost
{
    // ok holds only when the child exited normally with status 0; a failed fork, a signal or a
    // failed exec all leave it false.
    bool ok = false;
    double cpuSeconds = 0.0;
    long peakKiB = 0;
};

// E.g. {2 s, 500000 µs} gives 2.5.
double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

pid_t spawn(const QStringList& command)
{
    // The QByteArrays are kept in their own vector so the char pointers handed to execvp stay
    // valid; argv is built only after that vector stops growing.
    std::vector<QByteArray> bytes;
    for (const QString& part : command)
        bytes.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::fflush(stdout); // the child must not write our buffered output again
    std::fflush(stderr);
    // Returns the child's pid, or -1 when fork fails, which runAll treats as a command never
    // started.
    const pid_t pid = fork();
    if (pid == 0) {
        // Quiet child: no output on our terminal.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        // execvp searches PATH for the program; when it cannot start, _exit(127) ends the child
        // without running the parent's exit handlers or flushing copied buffers, and runAll
        // records the nonzero status as a failure.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs the commands with at most parallel of them at once; returns the cost
// of each, in order.
std::vector<ProcessCost> runAll(const std::vector<QStringList>& commands, int parallel)
{
    // Indexed like commands; an entry stays at its defaults (ok false) when its command never
    // started or was never reaped.
    std::vector<ProcessCost> costs(commands.size());
    // Maps each running child's pid to its command index, so costs land in command order even when
    // children finish out of order.
    std::map<pid_t, size_t> running;
    size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        // Free slots are filled first; a failed fork still advances next, so that command is
        // skipped rather than retried.
        while (next < commands.size() && int(running.size()) < parallel) {
            const pid_t pid = spawn(commands[next]);
            if (pid > 0)
                running[pid] = next;
            ++next;
        }
        // With parallel at 0 or below nothing can ever start, and this break ends the loop with
        // every cost left failed.
        if (running.empty())
            break;
        int status = 0;
        rusage usage {};
        // wait4 on any child returns that child's own rusage, so each cost is the CPU time and
        // peak memory of its command alone, not a running total.
        const pid_t done = wait4(-1, &status, 0, &usage);
        // An error from wait4 ends the loop; children still in the map keep failed costs.
        if (done <= 0)
            break;
        auto it = running.find(done);
        // A reaped pid not started here has no entry and is passed over.
        if (it == running.end())
            continue;
        ProcessCost& cost = costs[it->second];
        cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        // On Linux ru_maxrss is in kilobytes, matching peakKiB.
        cost.peakKiB = usage.ru_maxrss;
        running.erase(it);
    }
    return costs;
}

// ---- working-image sizes from the run's debug line ---------------------------

bool g_verbose = false;
// Guards g_sizes, which the message handler may fill from other threads while medianSize and
// throughImageList read or clear it.
QMutex g_logMutex;
QStringList g_sizes;
QtMessageHandler g_previousHandler = nullptr;

// Installed as the Qt message handler: a line such as "tesseract_fixdpi: …->(1240,1754)" records
// "1240x1754"; those lines are swallowed even without a size, and every other message goes on to
// the handler that was there before.
void captureSizes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("tesseract_fixdpi: "))) {
        static const QRegularExpression size(QStringLiteral("->\\((\\d+),(\\d+)\\)"));
        const auto match = size.match(message);
        if (match.hasMatch()) {
            QMutexLocker lock(&g_logMutex);
            g_sizes << match.captured(1) + QLatin1Char('x') + match.captured(2);
        }
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Sorts by width only and takes the element at size/2, which for an even count is the upper middle
// one: widths 1000, 1200, 1400, 1600 give the 1400-wide entry.
QString medianSize()
{
    QMutexLocker lock(&g_logMutex);
    if (g_sizes.isEmpty())
        return QStringLiteral("-");
    QStringList sorted = g_sizes;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('x'), 0, 0).toInt() < b.section(QLatin1Char('x'), 0, 0).toInt();
    });
    return sorted.at(sorted.size() / 2);
}

// ---- pages and recipes --------------------------------------------------------

struct Page
{
    QString path;  // the original the user would add
    QString truth; // the drawn text
};

// style adjusts the page's style before drawing, damage alters the drawn image afterwards; a pdf
// recipe hands the image list one PDF of the pages instead of the files.
struct Recipe
{
    QString name;
    std::function<void(int index, drawnpages::PageStyle&)> style;
    std::function<void(int index, QImage&)> damage;
    int jpegQuality = 0; // 0: PNG
    bool pdf = false;
};

// Fonts and sizes taken in turn: 10, 12, 9 and 11 points at 300 dpi.
drawnpages::PageStyle baseStyle(int index)
{
    static const struct { const char* family; int pixels; } fonts[] = {
        {"DejaVu Sans", 42}, {"DejaVu Serif", 50}, {"DejaVu Sans Mono", 38}, {"DejaVu Sans Condensed", 46}};
    drawnpages::PageStyle style;
    // A4 at 300 dpi: 210 mm × 300 / 25.4 ≈ 2480 pixels wide, 297 mm ≈ 3508 high; the 240-pixel
    // margin is 0.8 inch.
    style.width = 2480;
    style.height = 3508;
    style.margin = 240;
    // index % 4 cycles the fonts, so the fifth page looks like the first.
    style.family = QString::fromLatin1(fonts[index % 4].family);
    style.pixelSize = fonts[index % 4].pixels;
    return style;
}

void scannerNoise(int index, QImage& page)
{
    // Both arguments cycle together with the page index: index 0 gets 300 and sigma 6, index 1
    // gets 600 and 9, index 2 gets 900 and 13; the last values come from the index as well, so a
    // page gets the same arguments in every run.
    static const double sigmas[] = {6.0, 9.0, 13.0};
    drawnpages::addSpecks(page, 300 + 300 * (index % 3), unsigned(100 + index), 3);
    drawnpages::addNoise(page, sigmas[index % 3], unsigned(200 + index));
}

std::vector<Recipe> allRecipes()
{
    // Do-nothing steps for recipes that change neither the image nor the style.
    auto none = [](int, QImage&) {};
    auto plain = [](int, drawnpages::PageStyle&) {};
    // Builds a style step whose angle cycles 2.5, 1.3, 2.0 degrees with the sign picking the
    // direction: skew(-1.0) on index 1 gives -1.3.
    auto skew = [](double sign) {
        return [sign](int index, drawnpages::PageStyle& s) {
            static const double angles[] = {2.5, 1.3, 2.0};
            s.skewDegrees = sign * angles[index % 3];
        };
    };
    std::vector<Recipe> recipes;
    recipes.push_back({"clean", plain, none});
    recipes.push_back({"noise+specks", plain, scannerNoise});
    recipes.push_back({"skew+", skew(1.0), none});
    recipes.push_back({"skew-", skew(-1.0), none});
    Recipe jpeg{"jpeg-q25", plain, none};
    jpeg.jpegQuality = 25;
    recipes.push_back(jpeg);
    // Grey ink 120 on grey paper 200, then light noise of sigma 4.
    recipes.push_back({"low-contrast", [](int, drawnpages::PageStyle& s) { s.ink = 120; s.paper = 200; },
                       [](int index, QImage& page) { drawnpages::addNoise(page, 4.0, unsigned(300 + index)); }});
    // Odd pages turn by +1.5 degrees, even ones by -2.0; the border is drawn before the noise so
    // it is noised too, and the page is then saved as JPEG at quality 50.
    Recipe combined{"skew+noise+border+jpeg",
                    [](int index, drawnpages::PageStyle& s) { s.skewDegrees = index % 2 ? 1.5 : -2.0; },
                    [](int index, QImage& page) {
                        drawnpages::addDarkBorder(page, 70);
                        scannerNoise(index, page);
                    }};
    combined.jpegQuality = 50;
    recipes.push_back(combined);
    // The same drawn PNG pages as "clean", wrapped into one image PDF before recognition.
    Recipe pdfClean{"pdf-clean", plain, none};
    pdfClean.pdf = true;
    recipes.push_back(pdfClean);
    // Alternates +1 and -1 degree on top of the scanner noise.
    Recipe pdfScan{"pdf-scan", [](int index, drawnpages::PageStyle& s) { s.skewDegrees = index % 2 ? 1.0 : -1.0; },
                   scannerNoise};
    pdfScan.pdf = true;
    recipes.push_back(pdfScan);
    return recipes;
}

QString savePage(const QImage& page, const QString& base, int jpegQuality)
{
    // The suffix decides the format, because save gets no explicit format; quality -1 leaves Qt's
    // default for PNG.
    const QString path = base + (jpegQuality > 0 ? QStringLiteral(".jpg") : QStringLiteral(".png"));
    page.save(path, nullptr, jpegQuality > 0 ? jpegQuality : -1);
    return path;
}

// The pages as a scanner's PDF holds them: one 300-dpi image per A4 page.
void writeImagePdf(const QString& path, const std::vector<Page>& pages)
{
    // With A4, no margins and 300 dpi, writer.width() and height() cover the whole page in device
    // pixels, so each image is stretched to fill its page.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter p(&writer);
    for (size_t i = 0; i < pages.size(); ++i) {
        // newPage only between pages, so no blank page is added.
        if (i > 0)
            writer.newPage();
        const QImage image(pages[i].path);
        p.drawImage(QRect(0, 0, writer.width(), writer.height()), image);
    }
}

std::vector<Page> drawRecipe(const Recipe& recipe, const QString& dir, int pageCount, int lineCount)
{
    std::vector<Page> pages;
    for (int i = 0; i < pageCount; ++i) {
        drawnpages::PageStyle style = baseStyle(i);
        // The recipe's style step runs on top of the base style, so skew or colours change while
        // font and size keep cycling.
        recipe.style(i, style);
        // The seed mixes the page index with the recipe name's hash, so recipes draw different
        // text; fonts above 45 pixels get 7 instead of 8 as the second argument.
        const QStringList lines = drawnpages::randomLines(lineCount, style.pixelSize > 45 ? 7 : 8,
                                                          unsigned(1000 * (i + 1)) + unsigned(qHash(recipe.name)));
        QImage page = drawnpages::drawPage(lines, style);
        recipe.damage(i, page);
        // E.g. "<dir>/skew+-03.png" for the third page: the number is padded to two digits.
        const QString base = QStringLiteral("%1/%2-%3").arg(dir, recipe.name).arg(i + 1, 2, 10, QLatin1Char('0'));
        // The truth is the lines as drawn, joined by line feeds; damage never changes it.
        pages.push_back({savePage(page, base, recipe.jpegQuality), lines.join(QLatin1Char('\n'))});
    }
    return pages;
}

// ---- the two roads ------------------------------------------------------------

struct RoadResult
{
    // Errors are pooled over the batch, times cover the whole batch, failed counts pages.
    Errors errors;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    int failed = 0;
};

bool recogniseAll(OcrImgModel& model, const QList<ImgUrlInputItem>& inputs)
{
    // A nested event loop: quits with 0 when the model reports all finished and holds every input,
    // or exits with 1 after an hour.
    QEventLoop loop;
    QObject::connect(&model, &OcrImgModel::allFinished, &loop, [&] {
        // allFinished may come while items are still missing, so the loop quits only once the
        // model's total equals the number of inputs.
        if (model.total() == inputs.size())
            loop.quit();
    });
    QTimer::singleShot(3600 * 1000, &loop, [&] { loop.exit(1); });
    // addItems is queued to run inside loop.exec, after the connection above exists, so no
    // allFinished is missed.
    QTimer::singleShot(0, &model, [&] { model.addItems(inputs); });
    return loop.exec() == 0;
}

// The image list, from the intake on: files (or one PDF of them) in, HTML out.
RoadResult throughImageList(const std::vector<Page>& pages, const QString& pdfPath)
{
    RoadResult result;
    {
        // Cleared so that medianSize reports only the working images of this run.
        QMutexLocker lock(&g_logMutex);
        g_sizes.clear();
    }
    QVariantList urls;
    if (!pdfPath.isEmpty()) {
        urls << QUrl::fromLocalFile(pdfPath).toString();
    } else {
        for (const Page& page : pages)
            urls << QUrl::fromLocalFile(page.path).toString();
    }
    OcrImgModel model;
    QElapsedTimer timer;
    timer.start();
    // RUSAGE_CHILDREN adds the CPU of any child processes that were waited for, so helper
    // processes count too.
    const double cpu0 = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
    const QList<ImgUrlInputItem> inputs = HandleImgUrlsThread::collectInputs(urls, false, false);
    // On timeout every page counts as failed and no errors are added, so this road's rates read 0.
    if (!recogniseAll(model, inputs)) {
        result.failed = int(pages.size());
        return result;
    }
    result.wallSeconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    const QList<OcrImgItem*> items = model.items();
    for (size_t i = 0; i < pages.size(); ++i) {
        // Items are matched to pages by position; a missing item counts as failed and is scored
        // against an empty text.
        const OcrImgItem* item = int(i) < items.size() ? items.at(int(i)) : nullptr;
        if (!item || !item->isSuc())
            ++result.failed;
        const QString read = item ? htmlToText(item->htmlResult()) : QString();
        result.errors.add(pages[i].truth, read);
        if (g_verbose) {
            Errors one;
            one.add(pages[i].truth, read);
            std::printf("  list %s: CER %.2f %%\n", qPrintable(QFileInfo(pages[i].path).fileName()), one.cer());
        }
    }
    return result;
}

RoadResult throughTesseract(const std::vector<Page>& pages, const QString& outDir, int parallel)
{
    RoadResult result;
    std::vector<QStringList> commands;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The tesseract program writes its text to the output base plus ".txt"; bases depend only
        // on the index, so each recipe overwrites the previous one's files.
        commands.push_back({QStringLiteral("tesseract"), pages[i].path,
                            QStringLiteral("%1/cli-%2").arg(outDir).arg(i), QStringLiteral("--psm"),
                            QStringLiteral("6"), QStringLiteral("-l"), QStringLiteral("eng")});
    }
    QElapsedTimer timer;
    timer.start();
    // Runs as many at once as parallel, which main takes from the image list's pool size, so both
    // roads work equally wide.
    const std::vector<ProcessCost> costs = runAll(commands, parallel);
    result.wallSeconds = timer.nsecsElapsed() / 1e9;
    for (size_t i = 0; i < pages.size(); ++i) {
        // CPU is the sum of each child's own rusage.
        result.cpuSeconds += costs[i].cpuSeconds;
        QFile out(QStringLiteral("%1/cli-%2.txt").arg(outDir).arg(i));
        QString text;
        // A failed run or an unreadable output file counts as a failure and is scored as an empty
        // text.
        if (costs[i].ok && out.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(out.readAll());
        else
            ++result.failed;
        result.errors.add(pages[i].truth, text);
        if (g_verbose) {
            Errors one;
            one.add(pages[i].truth, text);
            std::printf("  tesseract %s: CER %.2f %%\n", qPrintable(QFileInfo(pages[i].path).fileName()), one.cer());
        }
    }
    return result;
}

// CPU seconds per page of the normalisation alone, on the originals.
double normaliseSeconds(const std::vector<Page>& pages, const QString& dir)
{
    // Only this process's CPU; every page is normalised into the same work file, which each one
    // overwrites.
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const QByteArray work = QFile::encodeName(dir + QStringLiteral("/normalised.jpg"));
    for (const Page& page : pages)
        tesseract_transimg(QFile::encodeName(page.path), work, false, false);
    const double perPage = pages.empty() ? 0.0 : (cpuSeconds(RUSAGE_SELF) - cpu0) / double(pages.size());
    if (g_verbose && !pages.empty()) {
        // Where the normalisation's time goes, on the first page.
        double t = cpuSeconds(RUSAGE_SELF);
        const cv::Mat image = cv::imread(QFile::encodeName(pages.front().path).constData(), cv::IMREAD_COLOR);
        const double read = cpuSeconds(RUSAGE_SELF) - t;
        t = cpuSeconds(RUSAGE_SELF);
        cv::Mat mask;
        remove_ruling_lines(image, mask);
        const double rulings = cpuSeconds(RUSAGE_SELF) - t;
        t = cpuSeconds(RUSAGE_SELF);
        const int height = median_textline_height(mask);
        const double measure = cpuSeconds(RUSAGE_SELF) - t;
        std::printf("  normalise: read %.2f s, text mask %.2f s, line height %d in %.2f s\n", read, rulings, height,
                    measure);
    }
    return perPage;
}

// ---- PDF resolution -------------------------------------------------------------

// A PDF of small vector text (6 to 10 points), as office programs write them.
std::vector<QString> writeTextPdf(const QString& path, int pageCount, int lineCount)
{
    // Text is drawn as vectors by the painter, not as images, and the truths come back in page
    // order.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter p(&writer);
    std::vector<QString> truths;
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0)
            writer.newPage();
        // 10, 8, 9, 7 and 6 points at 300 dpi, in fonts from regular to light and narrow.
        static const struct { const char* family; int pixels; } fonts[] = {
            {"DejaVu Sans", 42}, {"DejaVu Serif", 33}, {"DejaVu Sans Light", 38}, {"DejaVu Sans Condensed", 29},
            {"DejaVu Sans Mono", 25}};
        QFont font(QString::fromLatin1(fonts[i % 5].family));
        font.setPixelSize(fonts[i % 5].pixels);
        p.setFont(font);
        // The seed depends only on the page, so the same text is drawn whatever the recipe or
        // resolution.
        const QStringList lines = drawnpages::randomLines(lineCount, 9, unsigned(5000 + i));
        for (int l = 0; l < lines.size(); ++l)
            p.drawText(240, 300 + 75 * l, lines.at(l));
        truths.push_back(lines.join(QLatin1Char('\n')));
    }
    return truths;
}

// Sums over the pages, divided by pages when printed; pageSize keeps the last page's size and
// mutoolPeakKiB is for the whole run.
struct DpiRow
{
    Errors errors;
    double mutoolCpu = 0.0;
    long mutoolPeakKiB = 0;
    double recogniseSeconds = 0.0;
    double fileMiB = 0.0;
    double thumbnailMs = 0.0;
    QString pageSize;
    int pages = 0;
};

DpiRow measureDpi(const QString& pdf, const std::vector<QString>& truths, int dpi, const QString& dir)
{
    DpiRow row;
    // One folder per resolution and PDF, e.g. "dpi200-scans", so the runs do not mix their pages.
    const QString folder = QStringLiteral("%1/dpi%2-%3").arg(dir).arg(dpi).arg(QFileInfo(pdf).baseName());
    QDir().mkpath(folder);
    // One mutool run for all pages, with parallel 1; front() is its cost. The loop then reads
    // page1.png, page2.png, … from the folder.
    const ProcessCost cost = runAll({{QStringLiteral("mutool"), QStringLiteral("convert"), QStringLiteral("-F"),
                                      QStringLiteral("PNG"), QStringLiteral("-O"),
                                      QStringLiteral("resolution=%1").arg(dpi), QStringLiteral("-o"),
                                      folder + QStringLiteral("/page.png"), pdf}},
                                    1)
                                 .front();
    row.mutoolCpu = cost.cpuSeconds;
    row.mutoolPeakKiB = cost.peakKiB;
    for (size_t i = 0; i < truths.size(); ++i) {
        const QString page = QStringLiteral("%1/page%2.png").arg(folder).arg(i + 1);
        row.fileMiB += QFileInfo(page).size() / 1048576.0;
        QElapsedTimer thumb;
        thumb.start();
        // Decoding straight to the scaled size measures a thumbnail read; the time also covers
        // opening the file and reading its size.
        QImageReader reader(page);
        const QSize full = reader.size();
        row.pageSize = QStringLiteral("%1x%2").arg(full.width()).arg(full.height());
        // E.g. 2480x3508 scaled to fit 220x220 gives 155x220.
        reader.setScaledSize(full.scaled(220, 220, Qt::KeepAspectRatio));
        reader.read();
        row.thumbnailMs += thumb.nsecsElapsed() / 1e6;

        // Covers normalisation and recognition together, in this process only.
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        const QByteArray work = QFile::encodeName(folder + QStringLiteral("/work.jpg"));
        std::string err;
        tesseract_transimg(QFile::encodeName(page), work, false, false, &err);
        const TesseractResults results = tesseract_img2html(kSystemTessdata, "eng", work, &err);
        row.recogniseSeconds += cpuSeconds(RUSAGE_SELF) - cpu0;
        const QString read = htmlToText(QString::fromStdString(tesseract_results2html(results, 5)));
        row.errors.add(truths[i], read);
        if (g_verbose) {
            Errors one;
            one.add(truths[i], read);
            std::printf("  page %zu: CER %.2f %%\n", i + 1, one.cer());
        }
        ++row.pages;
    }
    return row;
}

void pdfResolutionStudy(const QString& dir, const QList<int>& dpis, int pageCount, int lineCount,
                        const QStringList& kinds)
{
    // Scanned pages: the clean and scanner recipes' originals.
    std::vector<Recipe> recipes = allRecipes();
    std::vector<Page> scans;
    for (const Recipe& r : recipes) {
        // pageCount pages of each of the two PDF recipes, so the scans PDF holds twice pageCount
        // pages, damage included.
        if (r.name == QLatin1String("pdf-scan") || r.name == QLatin1String("pdf-clean")) {
            for (const Page& p : drawRecipe(r, dir, pageCount, lineCount))
                scans.push_back(p);
        }
    }
    const QString scanPdf = dir + QStringLiteral("/scans.pdf");
    writeImagePdf(scanPdf, scans);
    std::vector<QString> scanTruths;
    for (const Page& p : scans)
        scanTruths.push_back(p.truth);
    const QString textPdf = dir + QStringLiteral("/text.pdf");
    const std::vector<QString> textTruths = writeTextPdf(textPdf, pageCount, lineCount);

    std::printf("\nPDF pages drawn by mutool, recognised through the engine (per page; CPU seconds)\n");
    std::printf("%-10s %5s %11s %7s %7s %9s %10s %8s %8s %9s\n", "pdf", "dpi", "page", "CER%", "WER%",
                "mutool s", "mutool MiB", "recog s", "PNG MiB", "thumb ms");
    for (const auto& [name, pdf, truths] :
         {std::make_tuple(QStringLiteral("scans"), scanPdf, scanTruths),
          std::make_tuple(QStringLiteral("text"), textPdf, textTruths)}) {
        // kinds comes from --recipes: "scans" or "text" picks one PDF, an empty list runs both.
        if (!kinds.isEmpty() && !kinds.contains(name))
            continue;
        for (int dpi : dpis) {
            const DpiRow row = measureDpi(pdf, truths, dpi, dir);
            // At least 1, so a run that read no page prints zeros instead of dividing by zero.
            const double n = std::max(1, row.pages);
            std::printf("%-10s %5d %11s %7.2f %7.2f %9.2f %10.0f %8.2f %8.2f %9.1f\n", qPrintable(name), dpi,
                        qPrintable(row.pageSize), row.errors.cer(), row.errors.wer(), row.mutoolCpu / n,
                        row.mutoolPeakKiB / 1024.0, row.recogniseSeconds / n, row.fileMiB / n,
                        row.thumbnailMs / n);
            std::fflush(stdout);
        }
    }
}

QString option(const QStringList& args, const char* name, const QString& fallback)
{
    const int at = args.indexOf(QString::fromLatin1(name));
    // at > 0 skips the program name at index 0; a missing flag, or a flag with nothing after it,
    // gives the fallback: ["bench", "--pages", "5"] gives "5".
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // Called first, before Qt or any recognition code starts, since per the header's note libgomp
    // reads OMP_THREAD_LIMIT when it loads.
    ensureOneOmpThread(argv);
    // The offscreen platform lets QGuiApplication, needed for fonts, QPainter and QTextDocument,
    // start without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestProfile profile(QStringLiteral("bench-quality"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Rules are applied in order, so the second line turns debug output back on for img2text.jobs
    // alone.
    QLoggingCategory::setFilterRules(QStringLiteral("img2text.*.debug=false\nimg2text.jobs.debug=true"));
    // The previous handler is kept so that messages captureSizes does not take still reach it.
    g_previousHandler = qInstallMessageHandler(captureSizes);

    const bool quick = args.contains(QStringLiteral("--quick"));
    g_verbose = args.contains(QStringLiteral("--verbose"));
    // --quick lowers only the defaults; explicit values win, and text that is not a number reads 0
    // and is raised to 1.
    const int pageCount = std::max(1, option(args, "--pages", quick ? QStringLiteral("1") : QStringLiteral("3")).toInt());
    const int lineCount = std::max(1, option(args, "--lines", quick ? QStringLiteral("10") : QStringLiteral("30")).toInt());
    // An empty list means every recipe.
    const QStringList only = option(args, "--recipes", QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString dir = profile.filesDir();

    // The resolution study runs alone and returns before a project is opened.
    if (args.contains(QStringLiteral("--pdf-dpi"))) {
        QList<int> dpis;
        // Entries that are not numbers become 0.
        for (const QString& d : option(args, "--pdf-dpi", QStringLiteral("150,200,300")).split(QLatin1Char(',')))
            dpis << d.toInt();
        pdfResolutionStudy(dir, dpis, pageCount, lineCount, only);
        return 0;
    }

    if (!OcrProjectDb::instance(false)->openProject(QString())) {
        std::fprintf(stderr, "cannot start a project: %s\n", qPrintable(OcrProjectDb::instance(false)->lastError()));
        return 1;
    }
    // A temporary model supplies the pool size, so tesseract runs as many pages at once as the
    // image list.
    const int parallel = OcrImgModel().poolSize();
    std::printf("%d page(s) of %d lines per recipe (A4, 300 dpi), OMP_THREAD_LIMIT=%s, "
                "image list pool and tesseract runs at once: %d\n",
                pageCount, lineCount, std::getenv("OMP_THREAD_LIMIT"), parallel);
    std::printf("%-24s %5s %9s %9s %9s %9s %6s %6s %7s %11s\n", "recipe", "pages", "CER% list", "CER% tess",
                "WER% list", "WER% tess", "wall x", "cpu x", "norm s", "working");
    bool allWell = true;
    for (const Recipe& recipe : allRecipes()) {
        if (!only.isEmpty() && !only.contains(recipe.name))
            continue;
        const std::vector<Page> pages = drawRecipe(recipe, dir, pageCount, lineCount);
        QString pdf;
        if (recipe.pdf) {
            pdf = QStringLiteral("%1/%2.pdf").arg(dir, recipe.name);
            writeImagePdf(pdf, pages);
        }
        const RoadResult list = throughImageList(pages, pdf);
        // Runs after the list has finished, so the two roads never share the CPU.
        const RoadResult tess = throughTesseract(pages, dir, parallel);
        const QString working = medianSize();
        const double normalise = normaliseSeconds(pages, dir);
        std::printf("%-24s %5zu %9.2f %9.2f %9.2f %9.2f %6.2f %6.2f %7.2f %11s%s\n", qPrintable(recipe.name),
                    pages.size(), list.errors.cer(), tess.errors.cer(), list.errors.wer(), tess.errors.wer(),
                    tess.wallSeconds > 0 ? list.wallSeconds / tess.wallSeconds : 0.0,
                    tess.cpuSeconds > 0 ? list.cpuSeconds / tess.cpuSeconds : 0.0, normalise, qPrintable(working),
                    list.failed || tess.failed ? "  (failures)" : "");
        std::fflush(stdout);
        // One failed page on either road makes the exit code 1.
        allWell = allWell && !list.failed && !tess.failed;
    }
    QStringList photoTable;
    // Only names known to the photo and table recipes are passed on; if --recipes names only
    // recipes of this file, the list is empty and that part is skipped below.
    for (const QString& name : only)
        if (phototable::recipeNames().contains(name))
            photoTable << name;
    if (only.isEmpty() || !photoTable.isEmpty())
        allWell = phototable::runRecipes(dir, pageCount, photoTable, g_verbose) && allWell;
    OcrProjectDb::instance(false)->closeProject();
    return allWell ? 0 : 1;
}
