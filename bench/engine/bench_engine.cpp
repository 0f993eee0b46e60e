// Engine benchmark.
//
// 1. Overhead: normalisation plus recognition through the engine on a set of
//    generated pages, against Debian's tesseract program (--psm 6, the
//    engine's default mode) on the same normalised images, in the same run.
// 2. OpenMP: libgomp reads OMP_THREAD_LIMIT when it loads, so every setting is
//    measured in a child process started with that environment: one page at a
//    time, and two pages at once on two threads (as the image list's pool does).
// 3. Rendering the recognition HTML of a 2,000-word page.
//
// Usage: bench_engine [--pages N] [--rounds N] [--quick]

#include "DrawnPages.h"
#include "ProcessFigures.h"

#include "AppFolders.h"
#include "ImageNormalize.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

#include <opencv2/imgcodecs.hpp>

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

QString tdataPath()
{
    return tdataDir().absolutePath();
}

// Runs the tesseract program on one image; returns false when it failed.
bool runCli(const QString& image)
{
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral("tesseract"), {image, QStringLiteral("stdout"), QStringLiteral("--psm"),
                                            QStringLiteral("6"), QStringLiteral("-l"), QStringLiteral("eng"),
                                            QStringLiteral("--tessdata-dir"), tdataPath()});
    return cli.waitForFinished(-1) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
}

size_t recognise(const QString& image)
{
    std::string err;
    const TesseractResults results =
        tesseract_img2html(QFile::encodeName(tdataPath()), "eng", QFile::encodeName(image), &err);
    if (!err.empty())
        std::fprintf(stderr, "%s\n", err.c_str());
    const auto* block = results.empty() ? nullptr : dynamic_cast<const TesseractBlockResult*>(results[0].get());
    return block ? block->words.size() : 0;
}

QStringList sources(const QString& dir)
{
    QStringList out;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name))
        out << QDir(dir).filePath(name);
    return out;
}

QString workingPath(const QString& source)
{
    return source.chopped(4) + QStringLiteral(".work.jpg");
}

// Child, "single": every page alone: normalise, recognise, then the program
// on the same working image. Prints "key value" lines.
int childSingle(const QString& dir)
{
    double normWall = 0, ourWall = 0, cliWall = 0, ourCpu = 0, cliCpu = 0;
    size_t words = 0;
    for (const QString& source : sources(dir)) {
        const QString work = workingPath(source);
        QElapsedTimer timer;
        timer.start();
        std::string err;
        std::string info;
        if (!tesseract_transimg(QFile::encodeName(source), QFile::encodeName(work), false, false, &err, &info)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        normWall += timer.nsecsElapsed() / 1e9;
        if (qEnvironmentVariableIsSet("BENCH_ENGINE_VERBOSE"))
            std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(source).fileName()), info.c_str());

        double cpu0 = cpuSeconds(RUSAGE_SELF);
        timer.restart();
        words += recognise(work);
        ourWall += timer.nsecsElapsed() / 1e9;
        ourCpu += cpuSeconds(RUSAGE_SELF) - cpu0;

        cpu0 = cpuSeconds(RUSAGE_CHILDREN);
        timer.restart();
        if (!runCli(work)) {
            std::fprintf(stderr, "tesseract program failed on %s\n", qPrintable(work));
            return 1;
        }
        cliWall += timer.nsecsElapsed() / 1e9;
        cliCpu += cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    }
    std::printf("norm_wall %.4f\nour_wall %.4f\ncli_wall %.4f\nour_cpu %.4f\ncli_cpu %.4f\nwords %zu\n", normWall,
                ourWall, cliWall, ourCpu, cliCpu, words);
    return 0;
}

// Child, "pair": the pages in pairs, the two pages of a pair recognised at
// once on two threads; the same pages with the program, two at once.
int childPair(const QString& dir)
{
    const QStringList pages = sources(dir);
    double ourWall = 0, cliWall = 0;
    for (int i = 0; i + 1 < pages.size(); i += 2) {
        const QString a = workingPath(pages[i]);
        const QString b = workingPath(pages[i + 1]);
        QElapsedTimer timer;
        timer.start();
        std::thread other([&] { recognise(b); });
        recognise(a);
        other.join();
        ourWall += timer.nsecsElapsed() / 1e9;

        timer.restart();
        std::thread otherCli([&] { runCli(b); });
        runCli(a);
        otherCli.join();
        cliWall += timer.nsecsElapsed() / 1e9;
    }
    std::printf("pair_our_wall %.4f\npair_cli_wall %.4f\n", ourWall, cliWall);
    return 0;
}

// Runs one measurement in a child started with or without OMP_THREAD_LIMIT=1.
ChildFigures runChild(const QString& mode, const QString& dir, bool limitOmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    if (limitOmp)
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    const ChildFigures values = runChildFigures({QStringLiteral("--child"), mode, dir}, env);
    if (values.empty())
        std::fprintf(stderr, "child %s failed\n", qPrintable(mode));
    return values;
}

// Keeps the smallest value of every key over the rounds (the least disturbed
// by other work on the machine).
void keepMin(std::map<QString, double>& best, const std::map<QString, double>& round)
{
    for (const auto& [key, value] : round) {
        auto it = best.find(key);
        if (it == best.end() || value < it->second)
            best[key] = value;
    }
}

void benchHtml()
{
    // A 2,000-word page: 100 lines of 20 words, every fifth word below the
    // highlight threshold, some words needing escapes.
    const QStringList lines = drawnpages::randomLines(100, 20, 3);
    auto block = std::make_unique<TesseractBlockResult>();
    for (int line = 0; line < 100; ++line) {
        for (int i = 0; i < 20; ++i) {
            TesseractWord w;
            w.left = 20 + i * 110;
            w.right = w.left + 90;
            w.top = 20 + line * 45;
            w.bottom = w.top + 30;
            w.confidence = i % 5 == 0 ? 60.0f : 96.0f;
            w.text = i % 7 == 0 ? "R&D<x>" : lines.at(line).split(QLatin1Char(' ')).at(i).toStdString();
            block->words.push_back(w);
        }
    }
    TesseractResults results;
    results.push_back(std::move(block));

    // Reference: the bare cost of copying the words' text into one string.
    const auto& words = static_cast<TesseractBlockResult*>(results[0].get())->words;
    size_t sink = 0;
    const int iterations = 500;
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < iterations; ++n) {
        std::string all;
        for (const TesseractWord& w : words) {
            all += w.text;
            all += ' ';
        }
        sink += all.size();
    }
    const double copyUs = timer.nsecsElapsed() / 1e3 / iterations;
    timer.restart();
    for (int n = 0; n < iterations; ++n)
        sink += tesseract_results2html(results).size();
    const double htmlUs = timer.nsecsElapsed() / 1e3 / iterations;
    std::printf("HTML of a 2,000-word page: %.1f us per render (plain text copy %.1f us, ratio %.1f) [%zu]\n",
                htmlUs, copyUs, htmlUs / copyUs, sink % 10);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--child"))
        return args[2] == QLatin1String("single") ? childSingle(args[3]) : childPair(args[3]);

    int pageCount = 4;
    int rounds = 2;
    bool quick = args.contains(QStringLiteral("--quick"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--pages"))
            pageCount = std::max(2, args[i + 1].toInt());
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
    }
    if (quick) {
        pageCount = 2;
        rounds = 1;
    }

    benchHtml();

    // A home of our own, with the English data in the language data folder.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    if (!QFile::exists(tdataDir().filePath(QStringLiteral("eng.traineddata"))) &&
        !QFile::copy(QString::fromLatin1(kSystemTessdata), tdataDir().filePath(QStringLiteral("eng.traineddata")))) {
        std::fprintf(stderr, "cannot copy %s\n", kSystemTessdata);
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) {
        std::fprintf(stderr, "the tesseract program (package tesseract-ocr) is not installed\n");
        return quick ? 0 : 1;
    }

    // Pages of 30 lines (quick: 12) with 8 words each, letters about 34 pixels high.
    for (int p = 0; p < pageCount; ++p) {
        std::vector<std::string> lines;
        for (const QString& line : drawnpages::randomLines(quick ? 12 : 30, 8, unsigned(1 + p)))
            lines.push_back(line.toStdString());
        const QString path = QDir(home.path()).filePath(QStringLiteral("page%1.png").arg(p, 2, 10, QLatin1Char('0')));
        cv::imwrite(QFile::encodeName(path).constData(), drawnpages::hersheyPage(lines, 1800, 80));
    }

    std::map<bool, std::map<QString, double>> perSetting; // OMP limited -> figures
    for (const bool limit : {true, false}) {
        if (quick && !limit)
            break;
        std::map<QString, double> single, pair;
        for (int r = 0; r < rounds; ++r) {
            keepMin(single, runChild(QStringLiteral("single"), home.path(), limit));
            keepMin(pair, runChild(QStringLiteral("pair"), home.path(), limit));
        }
        if (single.empty() || pair.empty())
            return 1;
        const double pages = pageCount;
        const int pairs = pageCount / 2;
        std::printf("\nOpenMP %s (best of %d rounds, %d pages, %.0f words per page)\n",
                    limit ? "OMP_THREAD_LIMIT=1" : "default", rounds, pageCount, single["words"] / pages);
        std::printf("  normalisation             %7.3f s per page\n", single["norm_wall"] / pages);
        std::printf("  recognition, engine       %7.3f s per page (cpu %.3f s)\n", single["our_wall"] / pages,
                    single["our_cpu"] / pages);
        std::printf("  recognition, program      %7.3f s per page (cpu %.3f s)\n", single["cli_wall"] / pages,
                    single["cli_cpu"] / pages);
        std::printf("  ratio engine / program    %7.3f (wall), %.3f (cpu)\n",
                    single["our_wall"] / single["cli_wall"], single["our_cpu"] / single["cli_cpu"]);
        std::printf("  ratio (normalisation + engine) / program %.3f\n",
                    (single["norm_wall"] + single["our_wall"]) / single["cli_wall"]);
        std::printf("  two pages at once, engine  %7.3f s per pair, %.3f s per page\n",
                    pair["pair_our_wall"] / pairs, pair["pair_our_wall"] / (2 * pairs));
        std::printf("  two pages at once, program %7.3f s per pair\n", pair["pair_cli_wall"] / pairs);
        perSetting[limit] = {{QStringLiteral("single"), single["our_wall"] / pages},
                             {QStringLiteral("pair"), pair["pair_our_wall"] / (2 * pairs)}};
    }
    if (perSetting.size() == 2) {
        std::printf("\nOpenMP default / OMP_THREAD_LIMIT=1, engine wall time per page: one page alone %.2f, "
                    "two pages at once %.2f\n",
                    perSetting[false]["single"] / perSetting[true]["single"],
                    perSetting[false]["pair"] / perSetting[true]["pair"]);
    }
    return 0;
}
