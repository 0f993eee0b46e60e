// Jobs benchmark.
//
// 1. Throughput: a batch of generated pages recognised through the image list
//    (addItems, the model's own pool, normalisation, recognition, HTML and
//    project saves, until allFinished), against Debian's tesseract program
//    run on the same pages one after another, in the same run. Prints both
//    wall times and their ratio.
// 2. Memory of one recognition worker: in a child process, the growth of the
//    peak resident set (VmHWM, over the resident set before) while the image
//    list recognises one page: plain recognition on letter pages; table
//    detection on a letter page (nothing found) and on a page with a ruled
//    table (found and read cell by cell); dewarping with table detection on
//    a letter page and on a photographed curved page. Each line says how
//    many tables were found and whether the page was dewarped. The pool
//    sizing allows 300 MiB per worker. The quick mode measures plain
//    recognition only.
//
// Recognition runs with one OpenMP thread; libgomp reads OMP_THREAD_LIMIT
// when it loads, so the program restarts itself once with it set.
//
// Usage: bench_jobs [--pages N] [--quick] [--verbose]

#include "CurvedPage.h"
#include "DrawnPages.h"
#include "OneOmpThread.h"
#include "ProcessFigures.h"
#include "TablePages.h"
#include "TestProfile.h"

#include "DewarpPage.h"
#include "ImageNormalize.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "TesseractTableResult.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <opencv2/imgcodecs.hpp>

namespace {

constexpr int kDefaultPages = 20;
constexpr double kWorkerBudgetMiB = 300.0;

// Lines of 9 words on A4 at 300 dpi, as a scan of a printed letter would
// give; page files are numbered from 1.
QString drawPage(const QString& dir, int index, int lines)
{
    const QImage page = drawnpages::drawPage(drawnpages::randomLines(lines, 9, unsigned(2026 + index)),
                                             drawnpages::printedLetterStyle());
    const QString path = QStringLiteral("%1/page%2.png").arg(dir).arg(index, 2, 10, QLatin1Char('0'));
    page.save(path);
    return path;
}

// An A4 page at 300 dpi with two paragraphs and, between them, a ruled
// table of four rows and three columns, in the letter pages' letter height.
QString drawTablePage(const QString& dir)
{
    tablepages::Page page = tablepages::paragraphTableParagraph();
    page.width = 2480;
    page.height = 3508;
    page.fontPx = 42;
    for (tablepages::TextLine& line : page.lines) {
        line.x += 160;
        line.baseline += 200;
    }
    for (tablepages::Table& table : page.tables) {
        table.left += 160;
        table.top += 200;
    }
    const QString path = dir + QStringLiteral("/table.png");
    tablepages::draw(page).save(path);
    return path;
}

// A photograph of a curved book page, about as many pixels as a letter page.
QString drawCurvedPage(const QString& dir)
{
    const cv::Size size(2400, 3000);
    const cv::Mat flat = curvedpage::flatPage(curvedpage::bookLines(), int(size.width * 0.92), size.width / 1200.0);
    const QString path = dir + QStringLiteral("/curved.png");
    cv::imwrite(QFile::encodeName(path).constData(), curvedpage::photograph(flat, size, 0.9, -0.8));
    return path;
}

ImgUrlInputItem input(const QString& path, bool dewarp = false, bool tables = false)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = QUrl::fromLocalFile(path).toString();
    in.pageDewarp = dewarp;
    in.detectTables = tables;
    return in;
}

// Adds the inputs to the model and runs the event loop until every item has
// finished. Returns false on a time-out.
bool recogniseAll(OcrImgModel& model, const QList<ImgUrlInputItem>& inputs)
{
    QEventLoop loop;
    QObject::connect(&model, &OcrImgModel::allFinished, &loop, [&] {
        if (model.total() == inputs.size())
            loop.quit();
    });
    QTimer::singleShot(3600 * 1000, &loop, [&] { loop.exit(1); });
    QTimer::singleShot(0, &model, [&] { model.addItems(inputs); });
    return loop.exec() == 0;
}

// Whether dewarping straightens the page in the recognition run: the same
// normalisation and dewarp on a copy of the page, after the measurement.
bool dewarpTakes(const QString& page, bool tables)
{
    QTemporaryDir dir;
    const QByteArray work = QFile::encodeName(dir.filePath(QStringLiteral("work.jpg")));
    return tesseract_transimg(QFile::encodeName(page).constData(), work.constData(), tables, false) &&
           dewarp::dewarpPage(work.constData(), QFile::encodeName(dir.filePath(QStringLiteral("flat.jpg"))).constData());
}

// Child: one page through a fresh image list; prints "key value" lines: the
// memory figures, whether the run succeeded, the tables found and whether
// the page was dewarped.
int childMemory(const QString& page, bool dewarp, bool tables)
{
    if (!OcrProjectDb::instance(false)->openProject(QString()))
        return 1;
    OcrImgModel model;
    // The growth is measured from the resident set before the run, so that
    // memory touched and freed during start-up does not hide any of it.
    const long baseline = statusKiB("VmRSS:");
    if (!recogniseAll(model, {input(page, dewarp, tables)}))
        return 1;
    const long peak = statusKiB("VmHWM:");
    OcrImgItem* item = model.item(0);
    if (!item->isSuc())
        std::fprintf(stderr, "recognition failed: %s\n", qPrintable(item->errStr()));
    int tablesFound = 0;
    item->withResults([&](const TesseractResults& results) {
        for (const auto& r : results)
            tablesFound += dynamic_cast<const TesseractTableResult*>(r.get()) ? 1 : 0;
    });
    std::printf("baseline_kib %ld\npeak_kib %ld\nok %d\ntables %d\ndewarped %d\n", baseline, peak,
                item->isSuc() ? 1 : 0, tablesFound, dewarp && dewarpTakes(page, tables) ? 1 : 0);
    OcrProjectDb::instance(false)->closeProject();
    return 0;
}

bool runCli(const QString& page)
{
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.setStandardErrorFile(QProcess::nullDevice());
    cli.start(QStringLiteral("tesseract"), {page, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6")});
    return cli.waitForFinished(-1) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    ensureOneOmpThread(argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The profile comes first, so that the application already sees it; the
    // memory children inherit it.
    const bool isChild = argc > 1 && std::strcmp(argv[1], "--child-memory") == 0;
    std::unique_ptr<TestProfile> profile = isChild ? nullptr : std::make_unique<TestProfile>(QStringLiteral("bench-jobs"));
    if (profile)
        profile->useTmpAsRuntimeDir();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The run's debug line per page ("tesseract_fixdpi: ...") on request only.
    if (!args.contains(QStringLiteral("--verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("img2text.*.debug=false"));

    if (args.size() == 5 && args.at(1) == QLatin1String("--child-memory"))
        return childMemory(args.at(2), args.at(3) == QLatin1String("1"), args.at(4) == QLatin1String("1"));

    const bool quick = args.contains(QStringLiteral("--quick"));
    int pageCount = quick ? 2 : kDefaultPages;
    const int pagesAt = args.indexOf(QStringLiteral("--pages"));
    if (pagesAt > 0 && pagesAt + 1 < args.size())
        pageCount = std::max(1, args.at(pagesAt + 1).toInt());
    const int lines = quick ? 12 : 40;

    if (!OcrProjectDb::instance(false)->openProject(QString())) {
        std::fprintf(stderr, "cannot start a project: %s\n", qPrintable(OcrProjectDb::instance(false)->lastError()));
        return 1;
    }
    QStringList pages;
    QList<ImgUrlInputItem> inputs;
    for (int i = 0; i < pageCount; ++i) {
        pages << drawPage(profile->filesDir(), i + 1, lines);
        inputs << input(pages.last());
    }

    // 1. Throughput through the image list.
    OcrImgModel model;
    std::printf("%d pages of %d lines (A4, 300 dpi), OMP_THREAD_LIMIT=%s, image list pool: %d worker(s)\n",
                pageCount, lines, std::getenv("OMP_THREAD_LIMIT"), model.poolSize());
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    if (!recogniseAll(model, inputs)) {
        std::fprintf(stderr, "the image list did not finish\n");
        return 1;
    }
    const double modelWall = timer.nsecsElapsed() / 1e9;
    int failed = 0;
    for (OcrImgItem* item : model.items()) {
        if (!item->isSuc()) {
            ++failed;
            std::fprintf(stderr, "%s: %s\n", qPrintable(item->src()), qPrintable(item->errStr()));
        }
    }

    // The reference: the tesseract program on the same pages, one at a time.
    timer.restart();
    int cliFailed = 0;
    for (const QString& page : qAsConst(pages))
        cliFailed += runCli(page) ? 0 : 1;
    const double cliWall = timer.nsecsElapsed() / 1e9;

    std::printf("image list (addItems to allFinished): %8.2f s  (%.2f s/page)\n", modelWall, modelWall / pageCount);
    std::printf("tesseract <img> stdout --psm 6:       %8.2f s  (%.2f s/page)\n", cliWall, cliWall / pageCount);
    std::printf("ratio image list / tesseract program: %8.2f\n", modelWall / cliWall);
    std::fflush(stdout);

    // 2. Peak memory of one recognition worker. Every switch is measured on
    // a page it acts on (a ruled table, a curved page), and on a letter
    // page, where table detection finds nothing and dewarping only redraws
    // a flat page. The normalisation scales pages of the same layout
    // differently (it measures line heights), so plain recognition is
    // measured on two letter pages.
    struct Config { const char* name; bool dewarp; bool tables; QString page; const char* pageName; };
    std::vector<Config> configs = {{"plain", false, false, pages.at(0), "letter page 1"}};
    if (!quick) {
        const QString tablePage = drawTablePage(profile->filesDir());
        const QString curvedPage = drawCurvedPage(profile->filesDir());
        if (pages.size() > 1)
            configs.push_back({"plain", false, false, pages.at(1), "letter page 2"});
        configs.push_back({"table detection", false, true, pages.at(0), "letter page 1"});
        configs.push_back({"table detection", false, true, tablePage, "table page"});
        configs.push_back({"dewarp + table detection", true, true, pages.at(0), "letter page 1"});
        configs.push_back({"dewarp + table detection", true, true, curvedPage, "curved page"});
    }
    bool memoryFailed = false;
    double worst = 0;
    for (const Config& c : configs) {
        const ChildFigures values = runChildFigures({QStringLiteral("--child-memory"), c.page,
                                                     QString::number(c.dewarp), QString::number(c.tables)});
        if (values.empty() || values.at(QStringLiteral("ok")) != 1.0) {
            std::fprintf(stderr, "memory child (%s, %s) failed\n", c.name, c.pageName);
            memoryFailed = true;
            continue;
        }
        const double base = values.at(QStringLiteral("baseline_kib")) / 1024.0;
        const double peak = values.at(QStringLiteral("peak_kib")) / 1024.0;
        worst = std::max(worst, peak - base);
        // What the switches did on this page.
        QStringList effect;
        if (c.tables)
            effect << QStringLiteral("%1 table(s) found").arg(values.at(QStringLiteral("tables")));
        if (c.dewarp)
            effect << (values.at(QStringLiteral("dewarped")) == 1.0 ? QStringLiteral("dewarped")
                                                                      : QStringLiteral("dewarp gave up"));
        const QByteArray what = QByteArray(c.name) + ", " + c.pageName +
                                (effect.isEmpty() ? QByteArray() : " (" + effect.join(QStringLiteral(", ")).toUtf8() + ")");
        std::printf("one worker, %-80s peak RSS growth %6.1f MiB (process %.1f -> %.1f MiB)\n",
                    (what + ":").constData(), peak - base, base, peak);
        std::fflush(stdout);
    }
    std::printf("largest growth of one worker: %.1f MiB, %.0f%% of the %.0f MiB the pool sizing allows\n", worst,
                100.0 * worst / kWorkerBudgetMiB, kWorkerBudgetMiB);

    OcrProjectDb::instance(false)->closeProject();
    if (failed || cliFailed || memoryFailed) {
        std::fprintf(stderr, "%d page(s) failed in the image list, %d in the tesseract program\n", failed, cliFailed);
        return 1;
    }
    return 0;
}
