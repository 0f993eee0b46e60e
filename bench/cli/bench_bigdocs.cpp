// Long documents in the command-line converter.
//
// For documents of 20, 200 and 1,000 pages (--sizes), drawn here, converts
// each and prints, per size: pages per second, the converter's peak resident
// memory (the largest peakMemoryKiB of its --json lines), the time to the
// first page's line, and (--tesseract) the same pages recognised by Debian's
// tesseract program page by page with as many at once as the converter's
// workers (the page images drawn beforehand by mutool, not timed).
//
// The pages are real-size by default: A4 with about 350 words of printed
// text, as a scanned book or report has them (--small: strips of three
// lines, quick to recognise). The conversion is the one a user runs on such
// a document: one merged Word file and a project (--format, --no-project).
//
// --draw FILE PAGES only draws such a document, for measuring by hand.
//
// Every process runs Tesseract with one OpenMP thread, as the converter does.
//
// Usage: bench_bigdocs [--sizes 20,200,1000] [--jobs N] [--small] [--format docx]
//                      [--no-project] [--tesseract] [--draw FILE PAGES]

#include "TestProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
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

void drawSmallDocument(const QString& path, int pages)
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

// A4 pages of dense printed text: a heading and about 350 words in 10.5 pt
// lines across a 160 mm column, different on every page (a fixed sequence
// of words, so every run draws the same document).
void drawRealDocument(const QString& path, int pages)
{
    static const char* const kWords[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by",
        "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had",
        "they", "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if",
        "more", "when", "will", "would", "who", "so", "no", "report", "council", "harbour", "century",
        "measure", "village", "railway", "evidence", "quarter", "account", "committee", "merchant",
        "question", "river", "history", "parish", "meeting", "summer", "letters", "workers", "market",
        "production", "against", "between", "whether", "through", "during", "without", "together",
        "considerable", "government", "particular", "information", "afterwards", "correspondence"};
    constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter p(&writer);
    QFont heading(QStringLiteral("DejaVu Serif"));
    heading.setPointSizeF(16);
    heading.setBold(true);
    QFont body(QStringLiteral("DejaVu Serif"));
    body.setPointSizeF(10.5);
    const QFontMetrics metrics(body, &writer);
    const int left = 300 * 250 / 254; // 25 mm at 300 dpi
    const int width = 300 * 1600 / 254;
    const int lineHeight = metrics.lineSpacing() * 13 / 10;
    quint32 seed = 12345;
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        p.setFont(heading);
        int y = 300 * 300 / 254;
        p.drawText(left, y, QStringLiteral("Chapter %1: the records of page %1").arg(n));
        y += lineHeight * 2;
        p.setFont(body);
        int words = 0;
        while (words < 350) {
            QString line;
            while (true) {
                seed = seed * 1103515245u + 12345u;
                const QString word = QString::fromLatin1(kWords[(seed >> 16) % kWordCount]);
                const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (metrics.horizontalAdvance(longer) > width)
                    break;
                line = longer;
                ++words;
            }
            p.drawText(left, y, line);
            y += lineHeight;
        }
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
    // The largest peakMemoryKiB of the --json lines, and the whole process's
    // peak (its output written too) as /usr/bin/time saw it.
    qint64 peakKiB = -1;
    qint64 processPeakKiB = -1;
    int recognised = 0;
    int status = -1;
};

ConvertFigures convert(const QStringList& args, const QString& timeFile)
{
    ConvertFigures f;
    QProcess proc;
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    const QString time = QStringLiteral("/usr/bin/time");
    if (QFileInfo(time).isExecutable())
        proc.start(time, QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), timeFile,
                                     QStringLiteral(IMG2TEXT_CONVERT)} + args);
    else
        proc.start(QStringLiteral(IMG2TEXT_CONVERT), args);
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
    QFile timed(timeFile);
    if (timed.open(QIODevice::ReadOnly)) {
        // The last line: a failed command adds a line about its status first.
        const QList<QByteArray> lines = timed.readAll().trimmed().split('\n');
        bool ok = false;
        const qint64 kib = lines.last().trimmed().toLongLong(&ok);
        if (ok)
            f.processPeakKiB = kib;
    }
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
    bool small = false;
    bool project = true;
    bool tesseract = false;
    QString format = QStringLiteral("docx");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--sizes") && hasValue) {
            sizes.clear();
            for (const QString& s : args.at(++i).split(QLatin1Char(',')))
                sizes << s.toInt();
        } else if (a == QLatin1String("--jobs") && hasValue) {
            jobs = args.at(++i).toInt();
        } else if (a == QLatin1String("--format") && hasValue) {
            format = args.at(++i);
        } else if (a == QLatin1String("--small")) {
            small = true;
        } else if (a == QLatin1String("--no-project")) {
            project = false;
        } else if (a == QLatin1String("--tesseract")) {
            tesseract = true;
        } else if (a == QLatin1String("--draw") && i + 2 < args.size()) {
            const QString path = args.at(i + 1);
            const int pages = args.at(i + 2).toInt();
            if (small)
                drawSmallDocument(path, pages);
            else
                drawRealDocument(path, pages);
            return 0;
        }
    }

    const TestProfile profile(QStringLiteral("bench-bigdocs"));
    const QString debianData = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    std::printf("%s, %d workers, -f %s --merge%s\n\n",
                small ? "small pages (148 x 60 mm, 3 lines)" : "A4 pages of about 350 words", jobs,
                qPrintable(format), project ? " --project" : "");
    std::printf("%6s %9s %9s %14s %14s %13s %12s %8s\n", "pages", "wall s", "pages/s", "peak MiB (json)",
                "peak MiB (all)", "first page s", "tesseract s", "ratio");
    std::fflush(stdout);
    for (int pages : qAsConst(sizes)) {
        const QString dir = profile.filesDir() + QStringLiteral("/doc%1").arg(pages);
        QDir().mkpath(dir);
        const QString pdf = dir + QStringLiteral("/doc.pdf");
        if (small)
            drawSmallDocument(pdf, pages);
        else
            drawRealDocument(pdf, pages);
        QStringList convertArgs{pdf, QStringLiteral("-j"), QString::number(jobs), QStringLiteral("--json"),
                                QStringLiteral("-q"), QStringLiteral("--merge"), QStringLiteral("-f"), format,
                                QStringLiteral("-o"), dir + QStringLiteral("/out.") + format};
        if (project)
            convertArgs << QStringLiteral("--project") << QStringLiteral("bench-bigdocs-%1").arg(pages);
        const ConvertFigures f = convert(convertArgs, dir + QStringLiteral("/time.txt"));
        if (f.status != 0 || f.recognised != pages)
            std::printf("converter: status %d, %d of %d pages recognised\n", f.status, f.recognised, pages);

        double tess = -1;
        if (tesseract) {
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
            tess = runAll(commands, jobs);
        }
        std::printf("%6d %9.1f %9.2f %14.1f %14.1f %13.2f %12.1f %8.2f\n", pages, f.wall, pages / f.wall,
                    f.peakKiB / 1024.0, f.processPeakKiB / 1024.0, f.firstPage, tess,
                    tess > 0 ? f.wall / tess : 0.0);
        std::fflush(stdout);
        QDir(dir).removeRecursively();
    }
    return 0;
}
