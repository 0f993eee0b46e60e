// Long documents in the command-line converter.
//
// For documents of 20, 200 and 1,000 pages (--sizes), drawn here, converts
// each and prints, per size: pages per second, the converter's peak resident
// memory (the largest peakMemoryKiB of its --json lines, and the whole
// process's as /usr/bin/time saw it), the time to the first page's line, and
// for the sizes of --tesseract-sizes (--tesseract: every size) the same pages
// recognised by Debian's tesseract program page by page with as many at once
// as the converter's workers (the page images drawn beforehand by mutool at
// the converter's 150 dpi, not timed), with the converter's time over
// tesseract's. Last, the growth of the peak from each size to the next.
//
// The pages are real-size by default: A4 with about 350 words of printed
// text, as a scanned book or report has them. --a6: A6 pages of one
// paragraph of real prose (about 80 words), a quarter of the A4 page, so a
// 1,000-page document converts within the benchmark's time on a shared
// machine; --small: strips of three lines, quick to recognise. The
// conversion is the one a user runs on such a document: one merged Word
// file and a project (--format, --no-project).
//
// --draw FILE PAGES only draws such a document, for measuring by hand;
// --convert PROGRAM runs that copy of the converter (a copy keeps a long
// run apart from rebuilds).
//
// Every process runs Tesseract with one OpenMP thread, as the converter does.
//
// Usage: bench_bigdocs [--sizes 20,200,1000] [--jobs N] [--a6 | --small] [--format docx]
//                      [--no-project] [--tesseract | --tesseract-sizes 20,200]
//                      [--convert PROGRAM] [--draw FILE PAGES]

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
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <cstdio>
#include <iterator>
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

// A6 pages (105 x 148 mm) as a pocket book or a printed form has them: a
// heading and one paragraph of real prose (about 80 words) in 10 pt lines
// across an 80 mm column; the paragraphs take turns, so consecutive pages
// differ. A quarter of an A4 page's area and of its words, so a 1,000-page
// document converts in this benchmark's time on a shared machine.
void drawShortDocument(const QString& path, int pages)
{
    static const char* const kParagraphs[] = {
        "The harbour committee met on the first Tuesday of the month in the old customs house. Mr. Hale "
        "reported that the eastern quay had been repaired at a cost of forty pounds, and that the merchants "
        "of the lower town had asked for a second crane before the autumn trade began. After some discussion "
        "the members agreed to write to the railway company, whose wagons now carried most of the grain, "
        "and to ask whether it would share the expense.",
        "In the summer of that year the village school was enlarged by a room for the younger children. The "
        "parish paid for the timber, and the farmers lent their horses to bring the stone from the quarry "
        "above the river. The master kept a careful account of every day's work in a small brown book, "
        "which survives in the county archive and gives the names of the men, the hours they worked and "
        "the wages they were paid.",
        "Letters from the period show that the market was held twice a week, on Wednesdays and Saturdays, "
        "and that traders came from as far as the coast. Butter, eggs and cheese were sold under the arches "
        "of the town hall, while cattle were driven to the field behind the church. The council fixed the "
        "tolls each spring and published them on a board beside the door, where anyone could read them "
        "before the stalls opened.",
        "The evidence given to the inquiry was not always consistent. Some witnesses said the bridge had "
        "been unsafe for years; others insisted that it was sound until the flood of March, when the water "
        "rose higher than anyone could remember. The engineer's report, printed at the end of this volume, "
        "concludes that the foundations were weakened long before, and that the flood only made visible a "
        "failure which had been growing slowly in the dark.",
        "Production at the mill rose steadily during the decade. In the first year the workers made about "
        "two thousand yards of cloth a week; by the tenth they made more than five thousand, with hardly "
        "more hands. The owners explained the difference by the new looms bought from a firm in the north, "
        "but the workers themselves pointed to the longer hours and to the children who were employed, "
        "against the law, to mend the broken threads.",
        "Travellers who crossed the moor in winter were advised to keep to the road marked by tall stones, "
        "set up for that purpose by the parish a century before. Snow could cover the track in an hour, and "
        "the stones were then the only guide between the inn at the bridge and the first houses of the "
        "town. A bell was rung from the chapel tower on stormy evenings, so that anyone lost on the hill "
        "might follow the sound down to safety."};
    constexpr int kCount = int(sizeof(kParagraphs) / sizeof(kParagraphs[0]));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter p(&writer);
    QFont heading(QStringLiteral("DejaVu Serif"));
    heading.setPointSizeF(12);
    heading.setBold(true);
    QFont body(QStringLiteral("DejaVu Serif"));
    body.setPointSizeF(10);
    const QFontMetrics metrics(body, &writer);
    const int left = 300 * 120 / 254; // 12 mm at 300 dpi
    const int width = 300 * 810 / 254;
    const int lineHeight = metrics.lineSpacing() * 13 / 10;
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        p.setFont(heading);
        int y = 300 * 180 / 254;
        p.drawText(left, y, QStringLiteral("%1. Notes on page %1").arg(n));
        y += lineHeight * 2;
        p.setFont(body);
        const QStringList words = QString::fromLatin1(kParagraphs[(n - 1) % kCount]).split(QLatin1Char(' '));
        QString line;
        for (const QString& word : words) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                p.drawText(left, y, line);
                y += lineHeight;
                line = word;
            } else {
                line = longer;
            }
        }
        if (!line.isEmpty())
            p.drawText(left, y, line);
    }
}

enum class Recipe { A4, A6, Strip };

void drawDocument(Recipe recipe, const QString& path, int pages)
{
    switch (recipe) {
    case Recipe::A4: drawRealDocument(path, pages); break;
    case Recipe::A6: drawShortDocument(path, pages); break;
    case Recipe::Strip: drawSmallDocument(path, pages); break;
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

ConvertFigures convert(const QString& program, const QStringList& args, const QString& timeFile)
{
    ConvertFigures f;
    QProcess proc;
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    const QString time = QStringLiteral("/usr/bin/time");
    if (QFileInfo(time).isExecutable())
        proc.start(time, QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), timeFile,
                                     program} + args);
    else
        proc.start(program, args);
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
    QList<int> tesseractSizes;
    int jobs = 2;
    Recipe recipe = Recipe::A4;
    bool project = true;
    QString format = QStringLiteral("docx");
    QString converter = QStringLiteral(IMG2TEXT_CONVERT);
    const auto sizeList = [](const QString& text) {
        QList<int> list;
        for (const QString& s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
            list << s.toInt();
        return list;
    };
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--sizes") && hasValue) {
            sizes = sizeList(args.at(++i));
        } else if (a == QLatin1String("--jobs") && hasValue) {
            jobs = args.at(++i).toInt();
        } else if (a == QLatin1String("--format") && hasValue) {
            format = args.at(++i);
        } else if (a == QLatin1String("--convert") && hasValue) {
            converter = args.at(++i);
        } else if (a == QLatin1String("--small")) {
            recipe = Recipe::Strip;
        } else if (a == QLatin1String("--a6")) {
            recipe = Recipe::A6;
        } else if (a == QLatin1String("--no-project")) {
            project = false;
        } else if (a == QLatin1String("--tesseract")) {
            tesseractSizes = sizes;
        } else if (a == QLatin1String("--tesseract-sizes") && hasValue) {
            tesseractSizes = sizeList(args.at(++i));
        } else if (a == QLatin1String("--draw") && i + 2 < args.size()) {
            const QString path = args.at(i + 1);
            const int pages = args.at(i + 2).toInt();
            drawDocument(recipe, path, pages);
            return 0;
        }
    }
    const TestProfile profile(QStringLiteral("bench-bigdocs"));
    const QString debianData = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
    const char* const recipeName = recipe == Recipe::A4 ? "A4 pages of about 350 words"
                                   : recipe == Recipe::A6
                                       ? "A6 pages (105 x 148 mm) of one paragraph, about 80 words"
                                       : "small pages (148 x 60 mm, 3 lines)";
    std::printf("%s, drawn at 150 dpi; %d workers, -f %s --merge%s; tesseract page by page, %d at once\n\n",
                recipeName, jobs, qPrintable(format), project ? " --project" : "", jobs);
    std::printf("%6s %9s %9s %14s %14s %13s %12s %8s\n", "pages", "wall s", "pages/s", "peak MiB (json)",
                "peak MiB (all)", "first page s", "tesseract s", "ratio");
    std::fflush(stdout);
    QMap<int, ConvertFigures> figures;
    for (int pages : qAsConst(sizes)) {
        const QString dir = profile.filesDir() + QStringLiteral("/doc%1").arg(pages);
        QDir().mkpath(dir);
        const QString pdf = dir + QStringLiteral("/doc.pdf");
        drawDocument(recipe, pdf, pages);
        QStringList convertArgs{pdf, QStringLiteral("-j"), QString::number(jobs), QStringLiteral("--json"),
                                QStringLiteral("-q"), QStringLiteral("--merge"), QStringLiteral("-f"), format,
                                QStringLiteral("-o"), dir + QStringLiteral("/out.") + format};
        if (project)
            convertArgs << QStringLiteral("--project") << QStringLiteral("bench-bigdocs-%1").arg(pages);
        const ConvertFigures f = convert(converter, convertArgs, dir + QStringLiteral("/time.txt"));
        figures.insert(pages, f);
        if (f.status != 0 || f.recognised != pages)
            std::printf("converter: status %d, %d of %d pages recognised\n", f.status, f.recognised, pages);

        double tess = -1;
        if (tesseractSizes.contains(pages)) {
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
        std::printf("%6d %9.1f %9.2f %14.1f %14.1f %13.2f %12s %8s\n", pages, f.wall, pages / f.wall,
                    f.peakKiB / 1024.0, f.processPeakKiB / 1024.0, f.firstPage,
                    tess > 0 ? qPrintable(QString::number(tess, 'f', 1)) : "-",
                    tess > 0 ? qPrintable(QString::number(f.wall / tess, 'f', 2)) : "-");
        std::fflush(stdout);
        QDir(dir).removeRecursively();
    }
    // The growth of the peak from each size to the next larger one.
    for (auto it = figures.cbegin(); it != figures.cend() && std::next(it) != figures.cend(); ++it) {
        const ConvertFigures& a = it.value();
        const ConvertFigures& b = std::next(it).value();
        std::printf("peak from %d to %d pages: %+.1f MiB (json), %+.1f MiB (all)\n", it.key(), std::next(it).key(),
                    (b.peakKiB - a.peakKiB) / 1024.0, (b.processPeakKiB - a.processPeakKiB) / 1024.0);
    }
    return 0;
}
