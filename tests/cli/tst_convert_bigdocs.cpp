// Long documents and batches in the converter: results from the first page
// while the rest is still to be drawn, memory that does not grow with the
// page count, a --project run killed again and again that goes on where it
// stopped (--resume), and shares of one batch (--shard, or a scheduler's
// environment) over one output folder, one of them killed and started again.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// Small pages (a strip of 100 × 30 mm with one line of text) keep a document
// of many pages quick to recognise.
void drawSmallPdf(const QString& path, int pages, const QString& word)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(100, 30), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        p.drawText(20, 60, QStringLiteral("%1 page %2").arg(word).arg(n));
    }
}

// The largest peakMemoryKiB of a run's lines.
qint64 peakOf(const ConvertRun& run)
{
    qint64 peak = -1;
    for (const QJsonObject& o : run.jsonLines())
        peak = std::max<qint64>(peak, o.value(QStringLiteral("peakMemoryKiB")).toVariant().toLongLong());
    return peak;
}

// A run and the peak resident memory of the whole process, its output
// written too, as wait4() reports it when the process has ended.
struct MeasuredRun
{
    ConvertRun run;
    qint64 peakKiB = -1;
};

MeasuredRun runMeasured(const QStringList& args, const QString& outFile, const QString& errFile)
{
    MeasuredRun m;
    QList<QByteArray> argBytes{QFile::encodeName(convertProgram())};
    for (const QString& a : args)
        argBytes << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(outFile);
    const QByteArray err = QFile::encodeName(errFile);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return m;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKiB = usage.ru_maxrss;
    QFile o(outFile);
    if (o.open(QIODevice::ReadOnly))
        m.run.out = o.readAll();
    QFile e(errFile);
    if (e.open(QIODevice::ReadOnly))
        m.run.err = QString::fromLocal8Bit(e.readAll());
    return m;
}

// runConvert without its five-minute limit: 200 pages on a busy machine
// may take longer.
ConvertRun runLong(const QStringList& args)
{
    QProcess proc;
    proc.start(convertProgram(), args);
    proc.waitForFinished(-1);
    ConvertRun run;
    run.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    run.out = proc.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of a folder with its content.
QMap<QString, QByteArray> folderContent(const QString& folder)
{
    QMap<QString, QByteArray> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        out.insert(f.fileName(), fileContent(f.absoluteFilePath()));
    return out;
}

// Starts the converter and reads its --json lines until it has reported
// `lines` pages recognised (or ended), lets it go on for `later` times the
// last of those pages' seconds (a kill then lands anywhere in its work: a
// page half recognised, a save, the output being written), then kills it
// with SIGKILL. Returns what it wrote.
QByteArray runAndKillAfter(const QStringList& args, int lines, const QProcessEnvironment& env, double later = 0)
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(convertProgram(), args);
    if (!proc.waitForStarted())
        return QByteArray();
    QByteArray out;
    while (out.count("\"state\":\"ok\"") < lines && proc.state() == QProcess::Running) {
        proc.waitForReadyRead(1000);
        out += proc.readAllStandardOutput();
    }
    double pageSeconds = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok"))
            pageSeconds = o.value(QStringLiteral("seconds")).toDouble();
    }
    const qint64 laterMs = qint64(later * pageSeconds * 1000);
    QElapsedTimer clock;
    clock.start();
    while (proc.state() == QProcess::Running && clock.elapsed() < laterMs) {
        proc.waitForReadyRead(int(std::max<qint64>(1, laterMs - clock.elapsed())));
        out += proc.readAllStandardOutput();
    }
    if (proc.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(proc.processId()), SIGKILL);
    proc.waitForFinished(-1);
    out += proc.readAllStandardOutput();
    return out;
}

QMap<int, int> okCountByPage(const QByteArray& out)
{
    ConvertRun run;
    run.out = out;
    QMap<int, int> counts;
    for (const QJsonObject& o : run.jsonLines()) {
        if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok"))
            ++counts[o.value(QStringLiteral("page")).toInt()];
    }
    return counts;
}

} // namespace

class TestConvertBigDocs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_profile;

    QString privateTemp() const
    {
        return m_profile->tmpPath() + QStringLiteral("/img2text-%1").arg(::geteuid());
    }
    QString file(const QString& name) const { return m_profile->filesDir() + QLatin1Char('/') + name; }

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("convertbig"));
        QDir().mkpath(m_profile->filesDir());
    }

    void theFirstPageComesBeforeTheTwentiethIsDrawn()
    {
        // GIVEN a document of 40 pages
        const QString pdf = file(QStringLiteral("first.pdf"));
        drawSmallPdf(pdf, 40, QStringLiteral("First"));

        // WHEN the converter gives its first page's line
        QProcess proc;
        proc.start(convertProgram(), {pdf, QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2")});
        QVERIFY(proc.waitForStarted());
        QByteArray out;
        while (!out.contains('\n') && proc.state() == QProcess::Running) {
            proc.waitForReadyRead(60000);
            out += proc.readAllStandardOutput();
        }
        QStringList drawn;
        for (const QString& entry : listing(privateTemp())) {
            if (entry.endsWith(QLatin1String(".png")))
                drawn << entry;
        }
        proc.waitForFinished(600000);
        out += proc.readAllStandardOutput();

        // THEN the page images drawn by then are a few (the pages being
        // recognised and the ones drawn ahead), the 20th not among them
        ConvertRun run;
        run.out = out;
        QCOMPARE(proc.exitCode(), 0);
        QCOMPARE(run.jsonLines().size(), 40);
        QVERIFY2(drawn.size() <= 6, qPrintable(drawn.join(QLatin1Char(' '))));
        for (const QString& entry : qAsConst(drawn))
            QVERIFY2(!entry.endsWith(QLatin1String("-page20.png")), qPrintable(entry));
        // AND no page image is left at the end
        for (const QString& entry : listing(privateTemp()))
            QVERIFY2(!entry.endsWith(QLatin1String(".png")), qPrintable(entry));
    }

    // The formats that once kept every page until the end: one merged
    // file written as the pages come, with and without a project.
    void peakMemoryDoesNotGrowWithThePageCount_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("project");
        QTest::newRow("txt with a project") << QStringLiteral("txt") << true;
        QTest::newRow("docx with a project") << QStringLiteral("docx") << true;
        QTest::newRow("searchable pdf") << QStringLiteral("pdf") << false;
    }

    void peakMemoryDoesNotGrowWithThePageCount()
    {
        QFETCH(QString, format);
        QFETCH(bool, project);
        // GIVEN documents of 20 and 200 pages
        const QString small = file(QStringLiteral("twenty.pdf"));
        const QString large = file(QStringLiteral("twohundred.pdf"));
        if (!QFileInfo::exists(large)) {
            drawSmallPdf(small, 20, QStringLiteral("Memory"));
            drawSmallPdf(large, 200, QStringLiteral("Memory"));
        }

        // WHEN each is converted into one file
        auto argsOf = [&](const QString& pdf, int pages) {
            QStringList args{pdf, QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2"),
                             QStringLiteral("--merge"), QStringLiteral("-f"), format, QStringLiteral("-o"),
                             file(QStringLiteral("memory-%1.%2").arg(pages).arg(format))};
            if (project)
                args << QStringLiteral("--project") << QStringLiteral("memory-%1-%2").arg(format).arg(pages);
            return args;
        };
        const MeasuredRun a = runMeasured(argsOf(small, 20), file(QStringLiteral("a.out")), file(QStringLiteral("a.err")));
        const MeasuredRun b = runMeasured(argsOf(large, 200), file(QStringLiteral("b.out")), file(QStringLiteral("b.err")));
        QVERIFY2(a.run.status == 0, qPrintable(a.run.err));
        QVERIFY2(b.run.status == 0, qPrintable(b.run.err));
        QCOMPARE(b.run.jsonLines().size(), 200);
        QVERIFY(QFileInfo(file(QStringLiteral("memory-200.%1").arg(format))).size() > 0);

        // THEN the larger run's peak, over its pages (its lines) and over the
        // whole process (its output written too), is within a fixed margin
        // of the smaller's
        const qint64 lines20 = peakOf(a.run);
        const qint64 lines200 = peakOf(b.run);
        qInfo("peak resident memory: 20 pages %lld KiB (lines %lld), 200 pages %lld KiB (lines %lld)", a.peakKiB,
              lines20, b.peakKiB, lines200);
        QVERIFY(lines20 > 0 && a.peakKiB > 0);
        QVERIFY2(lines200 - lines20 < 40 * 1024,
                 qPrintable(QStringLiteral("20 pages %1 KiB, 200 pages %2 KiB").arg(lines20).arg(lines200)));
        QVERIFY2(b.peakKiB - a.peakKiB < 40 * 1024,
                 qPrintable(QStringLiteral("20 pages %1 KiB, 200 pages %2 KiB").arg(a.peakKiB).arg(b.peakKiB)));
    }

    void aKilledRunKeepsTheFilesItFinished()
    {
        // GIVEN a document of 8 pages and its uninterrupted conversion into
        // one file per page
        const QString pdf = file(QStringLiteral("kept.pdf"));
        drawSmallPdf(pdf, 8, QStringLiteral("Kept"));
        const QString single = file(QStringLiteral("kept-single"));
        QCOMPARE(runConvert({pdf, QStringLiteral("-q"), QStringLiteral("--split-pdf"), QStringLiteral("-j"),
                             QStringLiteral("1"), QStringLiteral("-o"), single + QLatin1Char('/')})
                     .status,
                 0);
        const QMap<QString, QByteArray> expected = folderContent(single);
        QCOMPARE(expected.size(), 8);

        // WHEN the same conversion is killed (SIGKILL) after its fourth
        // page's line
        const QString out = file(QStringLiteral("kept-out"));
        const QStringList args{pdf, QStringLiteral("--json"), QStringLiteral("-q"), QStringLiteral("--split-pdf"),
                               QStringLiteral("-j"), QStringLiteral("1"), QStringLiteral("--skip-existing"),
                               QStringLiteral("-o"), out + QLatin1Char('/')};
        runAndKillAfter(args, 4, QProcessEnvironment::systemEnvironment());

        // THEN the files of the pages it finished are there, each whole
        // (equal to the uninterrupted run's), the others are not
        const QMap<QString, QByteArray> kept = folderContent(out);
        QVERIFY2(!kept.isEmpty(), "a killed run kept none of the files it finished");
        QVERIFY(kept.size() < 8);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            QCOMPARE(it.value(), expected.value(it.key()));

        // AND the run started again converts only the rest, leaving no
        // staging folder of the killed run behind
        const ConvertRun again = runConvert(args);
        QCOMPARE(again.status, 0);
        int skipped = 0;
        int recognised = 0;
        for (const QJsonObject& o : again.jsonLines()) {
            skipped += o.value(QStringLiteral("state")).toString() == QLatin1String("skipped");
            recognised += o.value(QStringLiteral("state")).toString() == QLatin1String("ok");
        }
        QCOMPARE(skipped, kept.size());
        QCOMPARE(recognised, 8 - kept.size());
        QCOMPARE(folderContent(out), expected);
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 8);
    }

    void aProjectKilledThreeTimesGoesOnWhereItStopped()
    {
        // GIVEN a document of 30 pages and its uninterrupted conversion
        const QString pdf = file(QStringLiteral("resume.pdf"));
        drawSmallPdf(pdf, 30, QStringLiteral("Resume"));
        const QString whole = file(QStringLiteral("whole.txt"));
        const ConvertRun single = runConvert({pdf, QStringLiteral("-q"), QStringLiteral("--merge"),
                                              QStringLiteral("-o"), whole});
        QCOMPARE(single.status, 0);

        // WHEN the same --project --resume command is killed (SIGKILL)
        // at a random point (after a random number of pages and a random
        // part of a page's time more), three times in a row, and then run
        // to its end
        const QString out = file(QStringLiteral("resumed.txt"));
        const QStringList args{pdf, QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2"),
                               QStringLiteral("--merge"), QStringLiteral("-o"), out,
                               QStringLiteral("--project"), QStringLiteral("killed"), QStringLiteral("--resume")};
        QMap<int, int> ok;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int lines = 1 + QRandomGenerator::global()->bounded(5);
            const QByteArray written =
                runAndKillAfter(args, attempt == 0 ? lines : lines + 1, QProcessEnvironment::systemEnvironment(),
                                QRandomGenerator::global()->generateDouble());
            const QMap<int, int> counts = okCountByPage(written);
            for (auto it = counts.begin(); it != counts.end(); ++it)
                ok[it.key()] += it.value();
        }
        QVERIFY2(!QFileInfo::exists(out), "a killed run wrote its output");
        const ConvertRun last = runConvert(args);
        QCOMPARE(last.status, 0);

        // THEN every page was recognised once overall: a page reported
        // recognised is never recognised again, and the last run reports
        // every other page recognised or kept
        const QMap<int, int> lastOk = okCountByPage(last.out);
        for (auto it = lastOk.begin(); it != lastOk.end(); ++it)
            ok[it.key()] += it.value();
        QSet<int> kept;
        for (const QJsonObject& o : last.jsonLines()) {
            if (o.value(QStringLiteral("state")).toString() == QLatin1String("skipped"))
                kept.insert(o.value(QStringLiteral("page")).toInt());
        }
        QCOMPARE(last.jsonLines().size(), 30);
        QVERIFY2(!kept.isEmpty(), "the last run recognised every page again");
        for (int page = 1; page <= 30; ++page) {
            QVERIFY2(ok.value(page) <= 1, qPrintable(QStringLiteral("page %1 recognised %2 times")
                                                         .arg(page).arg(ok.value(page))));
            QVERIFY2(ok.value(page) == 1 || kept.contains(page), qPrintable(QStringLiteral("page %1").arg(page)));
            // a page kept from the project was recognised by an earlier run
            if (lastOk.value(page) == 1)
                QVERIFY(!kept.contains(page));
        }
        // AND the output equals the uninterrupted run's
        QCOMPARE(fileContent(out), fileContent(whole));
    }

    void aSecondRunWithoutResumeIsStillRefused()
    {
        const QString image = m_profile->textPagePath(QStringLiteral("refused.png"), {QStringLiteral("Refused")});
        QCOMPARE(runConvert({image, QStringLiteral("-q"), QStringLiteral("--project"), QStringLiteral("once")}).status, 0);
        const ConvertRun again = runConvert({image, QStringLiteral("-q"), QStringLiteral("--project"), QStringLiteral("once")});
        QCOMPARE(again.status, 2);
        QVERIFY2(again.err.contains(QStringLiteral("--resume")), qPrintable(again.err));
    }

    void fourSharesOverOneFolderOneKilledAndStartedAgain()
    {
        // GIVEN a document of 10 pages and two images, and their conversion
        // by one process into one file per page
        const QString folder = file(QStringLiteral("batch"));
        QDir().mkpath(folder);
        drawSmallPdf(folder + QStringLiteral("/book.pdf"), 10, QStringLiteral("Shard"));
        m_profile->textPagePath(QStringLiteral("batch/alpha.png"), {QStringLiteral("Alpha")});
        m_profile->textPagePath(QStringLiteral("batch/omega.png"), {QStringLiteral("Omega")});
        const QString single = file(QStringLiteral("single"));
        QCOMPARE(runConvert({folder, QStringLiteral("-q"), QStringLiteral("--split-pdf"), QStringLiteral("-j"),
                             QStringLiteral("1"), QStringLiteral("-o"), single + QLatin1Char('/')})
                     .status,
                 0);
        const QMap<QString, QByteArray> expected = folderContent(single);
        QCOMPARE(expected.size(), 12);

        // WHEN four shares start at once over one output folder, share 1 is
        // killed after its first page and started again
        const QString shared = file(QStringLiteral("shared"));
        auto argsOf = [&](int k) {
            return QStringList{folder, QStringLiteral("--json"), QStringLiteral("-q"), QStringLiteral("-j"),
                               QStringLiteral("1"), QStringLiteral("--skip-existing"),
                               QStringLiteral("--shard"), QStringLiteral("%1/4").arg(k),
                               QStringLiteral("-o"), shared + QLatin1Char('/')};
        };
        QList<QProcess*> procs;
        for (int k : {0, 2, 3}) {
            auto* p = new QProcess(this);
            p->start(convertProgram(), argsOf(k));
            procs << p;
        }
        const QByteArray killed = runAndKillAfter(argsOf(1), 1, QProcessEnvironment::systemEnvironment());
        QVERIFY(!killed.isEmpty());
        const ConvertRun again = runConvert(argsOf(1));
        QCOMPARE(again.status, 0);
        QSet<QString> pagesSeen;
        for (QProcess* p : qAsConst(procs)) {
            QVERIFY(p->waitForFinished(600000));
            QCOMPARE(p->exitCode(), 0);
            ConvertRun run;
            run.out = p->readAllStandardOutput();
            for (const QJsonObject& o : run.jsonLines()) {
                QVERIFY(o.value(QStringLiteral("shard")).toString().endsWith(QLatin1String("/4")));
                const QString key = o.value(QStringLiteral("path")).toString() + QLatin1Char('#')
                                    + QString::number(o.value(QStringLiteral("page")).toInt());
                QVERIFY2(!pagesSeen.contains(key), qPrintable(key));
                pagesSeen.insert(key);
            }
            delete p;
        }
        for (const QJsonObject& o : again.jsonLines()) {
            const QString key = o.value(QStringLiteral("path")).toString() + QLatin1Char('#')
                                + QString::number(o.value(QStringLiteral("page")).toInt());
            QVERIFY2(!pagesSeen.contains(key), qPrintable(key));
            pagesSeen.insert(key);
        }

        // THEN every page's output is there once, equal to the single
        // process's, and the shares took every page once between them
        QCOMPARE(pagesSeen.size(), 12);
        QCOMPARE(folderContent(shared), expected);

        // AND a share with nothing to do ends well
        const ConvertRun idle = runConvert({folder, QStringLiteral("-q"), QStringLiteral("--shard"),
                                            QStringLiteral("15/16"), QStringLiteral("-o"),
                                            file(QStringLiteral("idle")) + QLatin1Char('/')});
        QCOMPARE(idle.status, 0);
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("idle"))));
    }

    void sharesAndResumingRefuseWhatCannotWork_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("resume without a project") << QStringList{QStringLiteral("--resume"), QStringLiteral("-o"),
                                                                 QStringLiteral("out/")}
                                                  << QStringLiteral("--resume");
        QTest::newRow("share past the count") << QStringList{QStringLiteral("--shard"), QStringLiteral("4/4"),
                                                             QStringLiteral("-o"), QStringLiteral("out/")}
                                              << QStringLiteral("--shard");
        QTest::newRow("share of a merged file") << QStringList{QStringLiteral("--shard"), QStringLiteral("0/2"),
                                                               QStringLiteral("--merge"), QStringLiteral("-o"),
                                                               QStringLiteral("out.txt")}
                                                << QStringLiteral("--merge");
        QTest::newRow("skip existing of a merged file")
            << QStringList{QStringLiteral("--skip-existing"), QStringLiteral("--merge"), QStringLiteral("-o"),
                           QStringLiteral("out.txt")}
            << QStringLiteral("--skip-existing");
    }

    void sharesAndResumingRefuseWhatCannotWork()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const QString image = m_profile->textPagePath(QStringLiteral("usage.png"), {QStringLiteral("Usage")});
        const ConvertRun run = runConvert(QStringList{image} + args);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
    }

    void theShareComesFromTheSchedulersEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("share");
        QTest::newRow("slurm array") << QStringList{QStringLiteral("SLURM_ARRAY_TASK_ID=2"),
                                                    QStringLiteral("SLURM_ARRAY_TASK_COUNT=3")}
                                     << QStringLiteral("2/3");
        QTest::newRow("slurm array from 1") << QStringList{QStringLiteral("SLURM_ARRAY_TASK_ID=3"),
                                                           QStringLiteral("SLURM_ARRAY_TASK_MIN=1"),
                                                           QStringLiteral("SLURM_ARRAY_TASK_COUNT=3")}
                                            << QStringLiteral("2/3");
        QTest::newRow("indexed job") << QStringList{QStringLiteral("JOB_COMPLETION_INDEX=2"),
                                                    QStringLiteral("IMG2TEXT_SHARD_COUNT=3")}
                                     << QStringLiteral("2/3");
    }

    void theShareComesFromTheSchedulersEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, share);
        // GIVEN three images and a scheduler's variables instead of --shard
        const QString folder = file(QStringLiteral("env"));
        QDir().mkpath(folder);
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            m_profile->textPagePath(QStringLiteral("env/%1.png").arg(name), {name.toUpper() + QStringLiteral(" page")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& v : qAsConst(variables))
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));

        // WHEN the converter runs
        const ConvertRun run = runConvert({folder, QStringLiteral("--json"), QStringLiteral("-q")}, QByteArray(), env);

        // THEN it takes the share they name: the last of the three images
        QCOMPARE(run.status, 0);
        const QList<QJsonObject> lines = run.jsonLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().value(QStringLiteral("path")).toString().endsWith(QLatin1String("/c.png")),
                 run.out.constData());
        QCOMPARE(lines.first().value(QStringLiteral("shard")).toString(), share);
    }
};

QTEST_MAIN(TestConvertBigDocs)
#include "tst_convert_bigdocs.moc"
