// Command-line converter benchmark.
//
// Converts a folder of generated pages (A4 at 300 dpi, letters of a printed
// letter) with img2text-convert and, in the same run, recognises the same
// pages with Debian's tesseract program: one after another, and as many at
// once as the converter has workers. Prints the wall times, both ratios, the
// converter's peak resident memory, and where the converter's time goes
// (start-up, the pages' own recognition time, the rest).
//
// Every process runs Tesseract with one OpenMP thread, as the converter does.
//
// Usage: bench_cli [--pages N] [--jobs N] [--format txt|docx|...|none]

#include "DrawnPages.h"
#include "TestProfile.h"

#include "OcrImgModel.h"
#include "Platform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

// 30 lines of 9 words on A4 at 300 dpi, as a scan of a printed letter would
// give; page files are numbered from 1.
QString drawPage(const QString& dir, int index)
{
    const QImage page = drawnpages::drawPage(drawnpages::randomLines(30, 9, unsigned(2026 + index)),
                                             drawnpages::printedLetterStyle());
    const QString path = QStringLiteral("%1/page%2.png").arg(dir).arg(index, 2, 10, QLatin1Char('0'));
    page.save(path);
    return path;
}

// Runs the commands, at most `parallel` at a time; returns the wall time in
// seconds, or a negative value when one failed.
double runAll(const QList<QStringList>& commands, int parallel)
{
    QElapsedTimer clock;
    clock.start();
    QList<QProcess*> running;
    int next = 0;
    bool failed = false;
    while (next < commands.size() || !running.isEmpty()) {
        while (running.size() < parallel && next < commands.size()) {
            auto* proc = new QProcess;
            proc->setStandardOutputFile(QProcess::nullDevice());
            proc->setStandardErrorFile(QProcess::nullDevice());
            const QStringList& cmd = commands.at(next++);
            proc->start(cmd.first(), cmd.mid(1));
            running << proc;
        }
        QProcess* first = running.takeFirst();
        first->waitForFinished(-1);
        failed = failed || first->exitStatus() != QProcess::NormalExit || first->exitCode() != 0;
        delete first;
    }
    return failed ? -1 : clock.elapsed() / 1000.0;
}

long childrenPeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    int pages = 20;
    int jobs = OcrImgModel::recognitionPoolSize(platform::processorCount(), platform::physicalMemoryBytes());
    QString format = QStringLiteral("txt");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pages"))
            pages = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--jobs"))
            jobs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--format"))
            format = args.at(++i);
    }

    // A private profile; the converter and tesseract inherit it.
    const TestProfile profile(QStringLiteral("bench-cli"));
    const QString debianData = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    const QString dir = profile.filesDir();
    QStringList files;
    for (int i = 0; i < pages; ++i)
        files << drawPage(dir, i + 1);
    std::printf("%d pages (A4, 300 dpi, 30 lines), %d workers, output %s\n", pages, jobs, qPrintable(format));

    const QString convert = QStringLiteral(IMG2TEXT_CONVERT);
    QElapsedTimer clock;
    clock.start();
    QProcess start;
    start.start(convert, {QStringLiteral("--version")});
    start.waitForFinished(-1);
    const double startup = clock.elapsed() / 1000.0;

    QProcess conv;
    conv.setStandardErrorFile(QProcess::nullDevice());
    clock.restart();
    QStringList convertArgs = {dir, QStringLiteral("-j"), QString::number(jobs), QStringLiteral("--json"),
                               QStringLiteral("-q")};
    if (format != QLatin1String("none"))
        convertArgs << QStringLiteral("--merge") << QStringLiteral("-o") << profile.homePath() + QStringLiteral("/out.") + format;
    conv.start(convert, convertArgs);
    conv.waitForFinished(-1);
    const double convertWall = clock.elapsed() / 1000.0;
    const long peakKiB = childrenPeakKiB();
    double pageSeconds = 0;
    int converted = 0;
    for (const QByteArray& line : conv.readAllStandardOutput().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok")) {
            pageSeconds += o.value(QStringLiteral("seconds")).toDouble();
            ++converted;
        }
    }
    if (conv.exitCode() != 0 || converted != pages)
        std::printf("converter: status %d, %d of %d pages recognised\n", conv.exitCode(), converted, pages);

    QList<QStringList> commands;
    for (const QString& f : files)
        commands << QStringList{QStringLiteral("tesseract"), f, QStringLiteral("-"), QStringLiteral("-l"),
                                QStringLiteral("eng"), QStringLiteral("--tessdata-dir"), debianData};
    const double sequential = runAll(commands, 1);
    const double parallel = runAll(commands, jobs);
    if (sequential < 0 || parallel < 0) {
        std::printf("tesseract failed; is tesseract-ocr installed?\n");
        return 1;
    }

    std::printf("\n%-44s %8s\n", "run", "wall s");
    std::printf("%-44s %8.2f\n", "img2text-convert", convertWall);
    std::printf("%-44s %8.2f\n", "tesseract, one after another", sequential);
    std::printf("%-44s %8.2f\n", qPrintable(QStringLiteral("tesseract, %1 at once").arg(jobs)), parallel);
    std::printf("\nratio converter / tesseract sequential: %.2f\n", convertWall / sequential);
    std::printf("ratio converter / tesseract %d at once:  %.2f\n", jobs, convertWall / parallel);
    std::printf("converter peak resident memory: %.1f MiB\n", peakKiB / 1024.0);
    std::printf("\nwhere the converter's time goes:\n");
    std::printf("  start and end (--version):          %6.2f s\n", startup);
    std::printf("  pages' own run time (sum / workers): %6.2f s (sum %.2f s)\n", pageSeconds / jobs, pageSeconds);
    std::printf("  rest (intake, queueing, output):     %6.2f s\n", convertWall - pageSeconds / jobs);
    return 0;
}
