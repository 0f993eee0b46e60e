// Long documents in the command-line converter.
//
// For documents of 20, 200 and 1,000 pages (--sizes; small pages of three
// printed lines, drawn here), converts each into one text file and prints,
// per size: pages per second, the converter's peak resident memory (the
// largest peakMemoryKiB of its --json lines), the time to the first page's
// line, and the same pages recognised by Debian's tesseract program page by
// page with as many at once as the converter's workers (the page images drawn
// beforehand by mutool, not timed).
//
// Every process runs Tesseract with one OpenMP thread, as the converter does.
//
// Usage: bench_bigdocs [--sizes 20,200,1000] [--jobs N]

#include "TestProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {

void drawDocument(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(148, 60), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(18);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        p.drawText(30, 50, QStringLiteral("Page %1 of the long document, the first line.").arg(n));
        p.drawText(30, 90, QStringLiteral("The quick brown fox jumps over the lazy dog %1.").arg(n * 7));
        p.drawText(30, 130, QStringLiteral("Pack my box with five dozen liquor jugs."));
    }
}

// Runs the commands, at most `parallel` at a time; the wall time in seconds,
// negative when one failed.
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

struct ConvertFigures
{
    double wall = 0;
    double firstPage = -1;
    qint64 peakKiB = -1;
    int recognised = 0;
    int status = -1;
};

ConvertFigures convert(const QString& pdf, const QString& out, int jobs)
{
    ConvertFigures f;
    QProcess proc;
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    proc.start(QStringLiteral(IMG2TEXT_CONVERT), {pdf, QStringLiteral("-j"), QString::number(jobs),
                                                   QStringLiteral("--json"), QStringLiteral("-q"),
                                                   QStringLiteral("--merge"), QStringLiteral("-o"), out});
    QByteArray pending;
    const auto take = [&] {
        pending += proc.readAllStandardOutput();
        int cut;
        while ((cut = pending.indexOf('\n')) >= 0) {
            const QJsonObject o = QJsonDocument::fromJson(pending.left(cut)).object();
            pending.remove(0, cut + 1);
            if (f.firstPage < 0)
                f.firstPage = clock.elapsed() / 1000.0;
            if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok"))
                ++f.recognised;
            f.peakKiB = std::max<qint64>(f.peakKiB, o.value(QStringLiteral("peakMemoryKiB")).toVariant().toLongLong());
        }
    };
    proc.waitForStarted(-1);
    while (proc.state() == QProcess::Running) {
        proc.waitForReadyRead(200);
        take();
    }
    proc.waitForFinished(-1);
    take();
    f.wall = clock.elapsed() / 1000.0;
    f.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    return f;
}

} // namespace

int main(int argc, char* argv[])
{
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    QList<int> sizes{20, 200, 1000};
    int jobs = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& s : args.at(++i).split(QLatin1Char(',')))
                sizes << s.toInt();
        } else if (args.at(i) == QLatin1String("--jobs")) {
            jobs = args.at(++i).toInt();
        }
    }

    const TestProfile profile(QStringLiteral("bench-bigdocs"));
    const QString debianData = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    std::printf("small pages (148 x 60 mm, 3 lines, drawn at 150 dpi), %d workers\n\n", jobs);
    std::printf("%6s %10s %10s %12s %14s %14s %10s\n", "pages", "wall s", "pages/s", "peak MiB",
                "first page s", "tesseract s", "ratio");
    std::fflush(stdout);
    for (int pages : qAsConst(sizes)) {
        const QString dir = profile.filesDir() + QStringLiteral("/doc%1").arg(pages);
        QDir().mkpath(dir);
        const QString pdf = dir + QStringLiteral("/doc.pdf");
        drawDocument(pdf, pages);
        const ConvertFigures f = convert(pdf, dir + QStringLiteral("/out.txt"), jobs);
        if (f.status != 0 || f.recognised != pages)
            std::printf("converter: status %d, %d of %d pages recognised\n", f.status, f.recognised, pages);

        // The pages as images for tesseract, drawn at the converter's resolution.
        QProcess draw;
        draw.start(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                              QStringLiteral("150"), QStringLiteral("-o"),
                                              dir + QStringLiteral("/p%d.png"), pdf});
        draw.waitForFinished(-1);
        QList<QStringList> commands;
        for (int n = 1; n <= pages; ++n)
            commands << QStringList{QStringLiteral("tesseract"), dir + QStringLiteral("/p%1.png").arg(n),
                                    QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng"),
                                    QStringLiteral("--tessdata-dir"), debianData};
        const double tess = runAll(commands, jobs);
        std::printf("%6d %10.1f %10.2f %12.1f %14.2f %14.1f %10.2f\n", pages, f.wall, pages / f.wall,
                    f.peakKiB / 1024.0, f.firstPage, tess, tess > 0 ? f.wall / tess : 0.0);
        std::fflush(stdout);
        QDir(dir).removeRecursively();
    }
    return 0;
}
