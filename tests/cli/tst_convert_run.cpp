// Real conversions with the converter: drawn pages and a drawn PDF through
// the real engine and mutool; --json lines; --project leaving a project the
// window's image list loads; nothing left behind without it; a folder with
// broken files; paths from standard input; progress on standard error.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QDirIterator>
#include <QtTest>


// Each slot runs the converter on inputs it builds under one shared TestProfile, then checks its
// exit status, its --json lines, its standard error and the files it left; copyPage and writeFile
// make the inputs, and every helper relies on m_profile, so initTestCase has to run before any of
// them.
class TestConvertRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The profile's home, files and temporary folders are what later slots write into and
        // compare listings of; QtTest calls initTestCase before the first test slot, so m_profile
        // is set by then.
        m_profile = std::make_unique<TestProfile>(QStringLiteral("convert"));
    }

    // Pages and a two-page PDF in a folder: one JSON line per page, in
    // file-name order, with PDF pages numbered.
    void jsonLinesMatchThePages()
    {
        const QString dir = m_profile->homePath() + QStringLiteral("/scans");
        // Making the sub folder also makes the scans folder itself, so one call is enough for
        // a.png, b.pdf and sub/c.png.
        QDir().mkpath(dir + QStringLiteral("/sub"));
        copyPage(QStringLiteral("Alpha invoice"), dir + QStringLiteral("/a.png"));
        copyPage(QStringLiteral("Gamma letter"), dir + QStringLiteral("/sub/c.png"));
        drawPdf(dir + QStringLiteral("/b.pdf"), {QStringLiteral("First page"), QStringLiteral("Second page")});
        // notes.txt holds the bytes of a PNG, yet the test expects no line for it: the four lines
        // below come only from a.png, the two pages of b.pdf and sub/c.png.
        QFile::copy(dir + QStringLiteral("/a.png"), dir + QStringLiteral("/notes.txt"));

        const ConvertRun run = runConvert({dir, QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QList<QJsonObject> lines = run.jsonLines();
        // Four lines: a.png, b.pdf page 1, b.pdf page 2 and sub/c.png, the last found by going
        // into the sub folder.
        QCOMPARE(lines.size(), 4);
        // Finish order may differ from input order with two workers.
        std::sort(lines.begin(), lines.end(), [](const QJsonObject& a, const QJsonObject& b) {
            // Ordering by path, then page number, sorts the two b.pdf lines as page 1 before page
            // 2; the paths order as "/a.png" < "/b.pdf" < "/sub/c.png" because 'a' < 'b' < 's'.
            return std::make_pair(a.value(QStringLiteral("path")).toString(), a.value(QStringLiteral("page")).toInt())
                   < std::make_pair(b.value(QStringLiteral("path")).toString(), b.value(QStringLiteral("page")).toInt());
        });
        const QStringList paths = {dir + QStringLiteral("/a.png"), dir + QStringLiteral("/b.pdf"),
                                   dir + QStringLiteral("/b.pdf"), dir + QStringLiteral("/sub/c.png")};
        const QList<int> pages = {1, 1, 2, 1};
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject& o = lines.at(i);
            QCOMPARE(o.value(QStringLiteral("path")).toString(), paths.at(i));
            QCOMPARE(o.value(QStringLiteral("page")).toInt(), pages.at(i));
            QCOMPARE(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
            QCOMPARE(o.value(QStringLiteral("error")).toString(), QString());
            QVERIFY(o.value(QStringLiteral("seconds")).toDouble() > 0);
            QVERIFY(o.value(QStringLiteral("confidence")).toDouble() > 50);
        }
    }

    // Without --project, not even the user's key file: the profile and the
    // temporary folder look as they did.
    void leavesNothingBehind()
    {
        const QString page = m_profile->textPagePath(QStringLiteral("clean.png"), {QStringLiteral("Nothing stays")});
        const QString pdf = m_profile->filesDir() + QStringLiteral("/clean.pdf");
        drawPdf(pdf, {QStringLiteral("Gone soon")});
        // The listings taken here must match those taken after the run, so any file the run
        // creates or leaves in either folder fails the test.
        const QStringList homeBefore = listing(m_profile->homePath());
        const QStringList tmpBefore = listing(m_profile->tmpPath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The converter runs with IMG2TEXT_PROJECT_KEY removed from its environment; the home
        // listing must still be unchanged afterwards.
        env.remove(QStringLiteral("IMG2TEXT_PROJECT_KEY"));

        // The second argument is the standard input (none here) and the third the environment the
        // converter runs with.
        const ConvertRun run = runConvert({page, pdf, QStringLiteral("--json")}, {}, env);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.jsonLines().size(), 2);
        QCOMPARE(listing(m_profile->homePath()), homeBefore);
        QCOMPARE(listing(m_profile->tmpPath()), tmpBefore);
    }

    // --project keeps the work where the window's Recent Projects finds it,
    // and the window's image list loads every page with its text.
    void projectLoadsInTheImageList()
    {
        const QString a = m_profile->textPagePath(QStringLiteral("p1.png"), {QStringLiteral("Kept page one")});
        const QString pdf = m_profile->filesDir() + QStringLiteral("/kept.pdf");
        drawPdf(pdf, {QStringLiteral("Document page")});
        const ConvertRun run = runConvert({a, pdf, QStringLiteral("--project"), QStringLiteral("batch 7"),
                                           QStringLiteral("-q"), QStringLiteral("--dewarp")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString file = projectsDir().absoluteFilePath(QStringLiteral("batch 7.brindpro"));
        QVERIFY(QFileInfo::exists(file));
        // The manifest must exist beside the project file.
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".manifest")));

        OcrImgModel model;
        QCOMPARE(model.loadProject(file), QString());
        QCOMPARE(model.total(), 2);
        QCOMPARE(model.totalFinished(), 2);
        QCOMPARE(model.totalErr(), 0);
        QVERIFY(model.pageDewarp());
        QVERIFY(model.item(0)->htmlResult().contains(QStringLiteral("Kept")));
        QVERIFY(model.item(1)->htmlResult().contains(QStringLiteral("Document")));
        // A PDF page keeps the PDF's own file URL as its source.
        QCOMPARE(model.item(1)->orgSrc(), QUrl::fromLocalFile(pdf).toString());
        QVERIFY(model.item(0)->pageDewarp());
        // The project is closed here so that the next run meets only an existing name, not a
        // project open in this process, which would be refused with status 1 and a different
        // sentence.
        OcrProjectDb::instance(false)->closeProject();

        // The same name again is refused rather than mixed into.
        const ConvertRun again = runConvert({a, QStringLiteral("--project"), QStringLiteral("batch 7")});
        // Status 2 is the usage-level refusal, as opposed to status 1 for failed pages.
        QCOMPARE(again.status, 2);
        QVERIFY2(again.err.contains(QStringLiteral("already exists")), qPrintable(again.err));
    }

    // Good pages, a file that is no image, a PDF that is no document and a
    // path that does not exist: the good pages are done, every failure is
    // named with its reason, and the status is 1.
    void mixedFolderReportsEachFailure()
    {
        const QString dir = m_profile->homePath() + QStringLiteral("/mixed");
        QDir().mkpath(dir);
        copyPage(QStringLiteral("Good one"), dir + QStringLiteral("/1.png"));
        copyPage(QStringLiteral("Good two"), dir + QStringLiteral("/4.png"));
        writeFile(dir + QStringLiteral("/2-broken.png"), "this is not a picture");
        // The file starts like a PDF but has no body, so it is handled as a document and fails
        // while its pages are drawn, with "pdf2img failed.".
        writeFile(dir + QStringLiteral("/3-broken.pdf"), "%PDF-1.4 and then nothing");
        // The missing path is never created, so it is expected to be reported as a failed entry
        // rather than skipped.
        const QString missing = m_profile->homePath() + QStringLiteral("/nowhere.png");

        const ConvertRun run = runConvert({dir, missing, QStringLiteral("--json")});
        QCOMPARE(run.status, 1);
        QMap<QString, QJsonObject> byName;
        for (const QJsonObject& o : run.jsonLines())
            byName.insert(QFileInfo(o.value(QStringLiteral("path")).toString()).fileName(), o);
        // Five entries: the four files of the folder and the missing path.
        QCOMPARE(byName.size(), 5);
        QCOMPARE(byName.value(QStringLiteral("1.png")).value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        QCOMPARE(byName.value(QStringLiteral("4.png")).value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        const QMap<QString, QString> reasons = {
            {QStringLiteral("2-broken.png"), QStringLiteral("This file could not be read as an image: 2-broken.png.")},
            {QStringLiteral("3-broken.pdf"), QStringLiteral("pdf2img failed.")},
            {QStringLiteral("nowhere.png"), QStringLiteral("no such file or folder")}};
        for (auto it = reasons.cbegin(); it != reasons.cend(); ++it) {
            const QJsonObject o = byName.value(it.key());
            QCOMPARE(o.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
            // The reasons are prefixes; the converter may add detail after them.
            QVERIFY2(o.value(QStringLiteral("error")).toString().startsWith(it.value()),
                     qPrintable(o.value(QStringLiteral("error")).toString()));
            QVERIFY2(run.err.contains(QStringLiteral("failed: ") + o.value(QStringLiteral("path")).toString()),
                     qPrintable(run.err));
        }
        // Three failures (broken PNG, broken PDF, missing path) out of five entries.
        QVERIFY2(run.err.contains(QStringLiteral("3 of 5 pages failed")), qPrintable(run.err));
    }

    // Paths from standard input, one per line.
    void pathsFromStandardInput()
    {
        const QString a = m_profile->textPagePath(QStringLiteral("in1.png"), {QStringLiteral("From stdin")});
        const QString b = m_profile->textPagePath(QStringLiteral("in2.png"), {QStringLiteral("Second line")});
        // The input mixes a plain newline, a CRLF and a trailing empty line; exactly two JSON
        // lines are expected, so the carriage return must not become part of a path and the empty
        // line must not count as one.
        const ConvertRun run = runConvert({QStringLiteral("-"), QStringLiteral("--json")},
                                          (a + QLatin1Char('\n') + b + QStringLiteral("\r\n\n")).toLocal8Bit());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.jsonLines().size(), 2);
    }

    // Progress on standard error: a bar redrawn in place on a terminal (a
    // pseudo-terminal made by script(1)), one line per page otherwise, and
    // with -q only the failures.
    void progressOnStandardError_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("unexpected");
        // Every case expects this failure sentence, with the absolute path of broken.png under the
        // files folder.
        const QString failure = QStringLiteral("failed: %1/broken.png: This file could not be read as an image: broken.png.").arg(m_profile->filesDir());
        // On a terminal the bar is redrawn with a carriage return and an erase-line escape, ending
        // with the count "2/2 pages, 1 failed", and no per-page "[1/2]" line is printed.
        QTest::newRow("terminal") << true << false
                                  << QStringList{QStringLiteral("\r\x1b[K["), QStringLiteral("] 2/2 pages, 1 failed"), failure}
                                  << QStringList{QStringLiteral("[1/2]")};
        // Without a terminal each page gets its own "] ok <path> (" line and no escape sequence
        // appears.
        QTest::newRow("lines") << false << false
                               << QStringList{QStringLiteral("] ok ") + m_profile->filesDir() + QStringLiteral("/good.png ("), failure}
                               << QStringList{QStringLiteral("\x1b")};
        // With -q the ok lines are dropped but the failure is still printed.
        QTest::newRow("quiet") << false << true << QStringList{failure}
                               << QStringList{QStringLiteral("] ok "), QStringLiteral("\x1b")};
    }

    void progressOnStandardError()
    {
        QFETCH(bool, terminal);
        QFETCH(bool, quiet);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, unexpected);
        const QString good = m_profile->textPagePath(QStringLiteral("good.png"), {QStringLiteral("Progress shown")});
        const QString broken = m_profile->plainFile(QStringLiteral("broken.png"), "not an image");
        QStringList args = {good, QUrl(broken).toLocalFile(), QStringLiteral("--json")};
        if (quiet)
            args << QStringLiteral("-q");
        QString err;
        if (terminal) {
            // script runs the command line under a pseudo-terminal (-q no banner, -f flush, -e
            // pass on the child's exit status, -c the command) and discards its typescript in
            // /dev/null; the converter's standard error reaches script's standard output, hence
            // run.out. The shell splits the joined command on spaces, so these paths must hold
            // none.
            const ConvertRun run = runConvert({QStringLiteral("-qfec"), convertProgram() + QLatin1Char(' ') + args.join(QLatin1Char(' ')),
                                               QStringLiteral("/dev/null")}, {}, QProcessEnvironment::systemEnvironment(),
                                              QStringLiteral("script"));
            QCOMPARE(run.status, 1);
            err = QString::fromLocal8Bit(run.out);
        } else {
            const ConvertRun run = runConvert(args);
            QCOMPARE(run.status, 1);
            err = run.err;
        }
        for (const QString& text : expected)
            QVERIFY2(err.contains(text), qPrintable(QStringLiteral("no \"%1\" in: %2").arg(text, err)));
        for (const QString& text : unexpected)
            QVERIFY2(!err.contains(text), qPrintable(QStringLiteral("\"%1\" in: %2").arg(text, err)));
    }

private:
    // The page is drawn under a fixed name and moved into place; the target is removed first
    // because QFile::rename does not replace an existing file.
    void copyPage(const QString& text, const QString& target)
    {
        const QString made = m_profile->textPagePath(QStringLiteral("tmp-page.png"), {text});
        QFile::remove(target);
        QVERIFY(QFile::rename(made, target));
    }

    // A failed QVERIFY here records the failure and returns from this helper only, so the calling
    // slot keeps running; the file is closed, and its data written, when f goes out of scope.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestConvertRun)
#include "tst_convert_run.moc"
