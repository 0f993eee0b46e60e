// Jobs benchmark.
//
// 1. Throughput: a batch of generated pages recognised through the image list
//    (addItems, the model's own pool, normalisation, recognition, HTML and
//    project saves, until allFinished), against Debian's tesseract program
//    run on the same pages one after another, in the same run. Prints both
//    wall times and their ratio.
// 2. Memory of one recognition worker: in a child process, the growth of the
//    peak resident set (VmHWM, over the resident set before) while the image
//    list recognises one page,
//    for plain recognition, with table detection, and with dewarping too.
//    The pool sizing allows 300 MiB per worker.
//
// Recognition runs with one OpenMP thread; libgomp reads OMP_THREAD_LIMIT
// when it loads, so the program restarts itself once with it set.
//
// Usage: bench_jobs [--pages N] [--quick] [--verbose]

#include "AppFolders.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include <unistd.h>

namespace {

constexpr int kDefaultPages = 20;
constexpr double kWorkerBudgetMiB = 300.0;

const char* const kVocabulary[] = {
    "account", "amount", "balance", "bridge", "coffee", "company", "contract", "customer", "delivery",
    "document", "evening", "example", "garden", "general", "history", "invoice", "island", "letter",
    "market", "meeting", "morning", "number", "office", "order", "paper", "payment", "people", "period",
    "picture", "price", "product", "quality", "question", "record", "report", "river", "school", "season",
    "service", "station", "street", "summer", "system", "table", "total", "travel", "value", "village",
    "water", "window", "winter", "yellow", "42", "2026", "EUR", "the", "and", "of", "to", "in"};

// Restarts the program with OMP_THREAD_LIMIT=1 unless it is already set so.
void ensureOneOmpThread(char** argv)
{
    const char* limit = std::getenv("OMP_THREAD_LIMIT");
    if (limit && std::strcmp(limit, "1") == 0)
        return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("bench_jobs: restart with OMP_THREAD_LIMIT=1 failed");
    std::exit(2);
}

// A private profile: HOME and TMPDIR in temporary folders, a fixed project
// key, Debian's English language data in the language data folder. Child
// processes inherit it through the environment.
class Profile
{
public:
    Profile()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_tmp.path())); // QTemporaryDir is 0700
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
        QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                    tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")));
        QDir().mkpath(pagesDir());
    }
    QString pagesDir() const { return m_home.path() + QStringLiteral("/pages"); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
};

// A4 at 300 dpi with lines of 9 words in 10-point letters, as a scan of a
// printed letter would give.
QString drawPage(const QString& dir, int index, int lines, std::mt19937& random)
{
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    p.setFont(font);
    p.setPen(Qt::black);
    std::uniform_int_distribution<size_t> pick(0, std::size(kVocabulary) - 1);
    for (int l = 0; l < lines; ++l) {
        QStringList words;
        for (int w = 0; w < 9; ++w)
            words << QString::fromLatin1(kVocabulary[pick(random)]);
        p.drawText(240, 300 + 75 * l, words.join(QLatin1Char(' ')));
    }
    p.end();
    const QString path = QStringLiteral("%1/page%2.png").arg(dir).arg(index, 2, 10, QLatin1Char('0'));
    page.save(path);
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

long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Child: one page through a fresh image list; prints "key value" lines.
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
    std::printf("baseline_kib %ld\npeak_kib %ld\nok %d\n", baseline, peak, item->isSuc() ? 1 : 0);
    OcrProjectDb::instance(false)->closeProject();
    return 0;
}

std::map<QString, double> runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    std::map<QString, double> values;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return values;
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
    std::unique_ptr<Profile> profile = isChild ? nullptr : std::make_unique<Profile>();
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
    std::mt19937 random(2026);
    QStringList pages;
    QList<ImgUrlInputItem> inputs;
    for (int i = 0; i < pageCount; ++i) {
        pages << drawPage(profile->pagesDir(), i + 1, lines, random);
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

    // 2. Peak memory of one recognition worker.
    struct Config { const char* name; bool dewarp; bool tables; };
    const std::vector<Config> configs = quick ? std::vector<Config>{{"plain", false, false}}
                                              : std::vector<Config>{{"plain", false, false},
                                                                    {"table detection", false, true},
                                                                    {"dewarp + table detection", true, true}};
    // The normalisation scales pages of the same layout differently (it
    // measures line heights), so the memory is measured on two pages.
    bool memoryFailed = false;
    double worst = 0;
    for (const Config& c : configs) {
        for (int i = 0; i < std::min(2, int(pages.size())); ++i) {
            const auto values = runChild({QStringLiteral("--child-memory"), pages.at(i),
                                          QString::number(c.dewarp), QString::number(c.tables)});
            if (values.empty() || values.at(QStringLiteral("ok")) != 1.0) {
                std::fprintf(stderr, "memory child (%s, page %d) failed\n", c.name, i + 1);
                memoryFailed = true;
                continue;
            }
            const double base = values.at(QStringLiteral("baseline_kib")) / 1024.0;
            const double peak = values.at(QStringLiteral("peak_kib")) / 1024.0;
            worst = std::max(worst, peak - base);
            std::printf("one worker, %-25s page %d: peak RSS growth %6.1f MiB (process %.1f -> %.1f MiB)\n",
                        (QByteArray(c.name) + ",").constData(), i + 1, peak - base, base, peak);
            std::fflush(stdout);
        }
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
