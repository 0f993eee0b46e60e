// Pages of documents in the converter: drawn one by one as recognition needs
// them, so Ctrl+C to the whole process group ends at once, says so and
// leaves no page image behind; two converters on one document keep their
// pages apart; --pages chooses pages; a TIFF of several pages gives all of
// them; page folders of killed runs are removed by the next start.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include "Platform.h"

#include <QCoreApplication>
#include <QtTest>

#include <leptonica/allheaders.h>

#include <csignal>
#include <memory>

namespace {

QStringList pageTexts(int count, const QString& word)
{
    QStringList texts;
    for (int n = 1; n <= count; ++n)
        texts << QStringLiteral("%1 page %2").arg(word).arg(n);
    return texts;
}

// Page images and drawings in the private temporary folder.
QStringList pageFiles(const QString& tempDir)
{
    QStringList out;
    for (const QString& entry : listing(tempDir)) {
        if (entry.endsWith(QLatin1String(".png")))
            out << entry;
    }
    return out;
}

QStringList pageFolders(const QString& tempDir)
{
    return QDir(tempDir).entryList({QStringLiteral("????????????????????????????????-*-*")},
                                   QDir::Dirs | QDir::NoDotAndDotDot);
}

QMap<int, QString> statesByPage(const ConvertRun& run)
{
    QMap<int, QString> states;
    for (const QJsonObject& o : run.jsonLines())
        states.insert(o.value(QStringLiteral("page")).toInt(), o.value(QStringLiteral("state")).toString());
    return states;
}

} // namespace

class TestConvertPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_profile;

    QString privateTemp() const
    {
        return m_profile->tmpPath() + QStringLiteral("/img2text-%1").arg(::geteuid());
    }

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("convertpages"));
        QDir().mkpath(m_profile->filesDir());
    }

    void interruptToTheProcessGroupEndsAtOnceAndLeavesNoPages()
    {
        // GIVEN a converter on a document of many pages, in a process group
        // of its own as a shell starts it
        const QString pdf = m_profile->filesDir() + QStringLiteral("/long.pdf");
        drawPdf(pdf, pageTexts(60, QStringLiteral("Interrupted")));
        QProcess proc;
        proc.start(QStringLiteral("setsid"), {convertProgram(), pdf, QStringLiteral("--json"), QStringLiteral("-j"),
                                              QStringLiteral("1"), QStringLiteral("--project"),
                                              QStringLiteral("interrupted-pages")});
        QVERIFY(proc.waitForStarted());
        QByteArray out;
        while (!out.contains('\n') && proc.state() == QProcess::Running) {
            proc.waitForReadyRead(60000);
            out += proc.readAllStandardOutput();
        }
        QVERIFY2(proc.state() == QProcess::Running, "the document ended before the signal");

        // WHEN, after its first page, Ctrl+C reaches the whole process group
        // (the converter and the mutool drawing a page, if one is)
        QVERIFY(::kill(-static_cast<pid_t>(proc.processId()), SIGINT) == 0);

        // THEN it ends as interrupted, without waiting for the other pages
        QVERIFY(proc.waitForFinished(120000));
        out += proc.readAllStandardOutput();
        const QString err = QString::fromLocal8Bit(proc.readAllStandardError());
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 130);
        QVERIFY2(err.contains(QStringLiteral("stopped:")), qPrintable(err));
        ConvertRun run;
        run.out = out;
        int recognised = 0;
        for (const QJsonObject& o : run.jsonLines()) {
            const QString state = o.value(QStringLiteral("state")).toString();
            const QString error = o.value(QStringLiteral("error")).toString();
            QVERIFY2(!error.contains(QStringLiteral("crashed"), Qt::CaseInsensitive), qPrintable(error));
            if (state == QLatin1String("ok"))
                ++recognised;
            else if (state == QLatin1String("failed"))
                QVERIFY2(error.startsWith(QStringLiteral("Interrupted")), qPrintable(error));
        }
        QVERIFY(recognised >= 1);
        QVERIFY2(recognised < 60, "every page was recognised: the signal came too late to tell");
        // AND no page image is left in the temporary folder
        QCOMPARE(pageFiles(privateTemp()), QStringList());
        QCOMPARE(pageFolders(privateTemp()), QStringList());
    }

    void twoConvertersOnOneDocumentBothSucceed()
    {
        // GIVEN a document of 30 pages
        const QString pdf = m_profile->filesDir() + QStringLiteral("/shared.pdf");
        drawPdf(pdf, pageTexts(30, QStringLiteral("Shared")));

        // WHEN two converters start on it at the same time
        QProcess a, b;
        for (QProcess* p : {&a, &b})
            p->start(convertProgram(), {pdf, QStringLiteral("--json")});
        QVERIFY(a.waitForStarted() && b.waitForStarted());
        QVERIFY(a.waitForFinished(600000));
        QVERIFY(b.waitForFinished(600000));

        // THEN both recognise every page, each from its own page images
        for (QProcess* p : {&a, &b}) {
            ConvertRun run;
            run.out = p->readAllStandardOutput();
            run.err = QString::fromLocal8Bit(p->readAllStandardError());
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, qPrintable(run.err));
            const QList<QJsonObject> lines = run.jsonLines();
            QCOMPARE(lines.size(), 30);
            QSet<int> pages;
            for (const QJsonObject& o : lines) {
                QCOMPARE(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
                pages.insert(o.value(QStringLiteral("page")).toInt());
            }
            QCOMPARE(pages.size(), 30);
        }
        // AND neither leaves its pages behind
        QCOMPARE(pageFiles(privateTemp()), QStringList());
    }

    void pagesOptionChoosesPages()
    {
        // GIVEN a document of four pages
        const QString pdf = m_profile->filesDir() + QStringLiteral("/four.pdf");
        drawPdf(pdf, pageTexts(4, QStringLiteral("Chosen")));

        // WHEN pages 2-3 and 9 are asked for
        const ConvertRun run = runConvert({pdf, QStringLiteral("--json"), QStringLiteral("--pages"),
                                           QStringLiteral("2-3,9"), QStringLiteral("--merge"), QStringLiteral("-o"),
                                           m_profile->filesDir() + QStringLiteral("/four.txt")});

        // THEN pages 2 and 3 are recognised, and page 9 is reported, not ignored
        QCOMPARE(run.status, 1);
        QStringList ok;
        QString failure;
        for (const QJsonObject& o : run.jsonLines()) {
            if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok"))
                ok << QString::number(o.value(QStringLiteral("page")).toInt());
            else
                failure = o.value(QStringLiteral("error")).toString();
        }
        QCOMPARE(ok, (QStringList{"2", "3"}));
        QCOMPARE(failure, QStringLiteral("four.pdf has 4 pages; the page range asks for pages beyond its end: 9."));
        QFile text(m_profile->filesDir() + "/four.txt");
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(text.readAll());
        QVERIFY2(written.contains(QStringLiteral("Chosen page 2")) && written.contains(QStringLiteral("Chosen page 3"))
                     && !written.contains(QStringLiteral("Chosen page 1")),
                 qPrintable(written));
    }

    void badPageRangeIsAUsageError()
    {
        const ConvertRun run = runConvert({m_profile->filesDir() + QStringLiteral("/four.pdf"), QStringLiteral("--json"),
                                           QStringLiteral("--pages"), QStringLiteral("3-1")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--pages: the range \"3-1\" runs backwards")), qPrintable(run.err));
    }

    void multiPageTiffGivesEveryPage()
    {
        // GIVEN a TIFF of three pages of text
        const QString tiff = m_profile->filesDir() + QStringLiteral("/scan.tiff");
        for (int n = 1; n <= 3; ++n) {
            const QString png = m_profile->textPagePath(QStringLiteral("tiffpage%1.png").arg(n),
                                                        {QStringLiteral("Scanned sheet %1").arg(n)});
            PIX* pix = pixRead(QFile::encodeName(png).constData());
            QVERIFY(pix);
            QCOMPARE(pixWriteTiff(QFile::encodeName(tiff).constData(), pix, IFF_TIFF_ZIP, n == 1 ? "w" : "a"), 0);
            pixDestroy(&pix);
        }

        // WHEN it is converted
        const ConvertRun run = runConvert({tiff, QStringLiteral("--json")});

        // THEN each of its pages is recognised, not only the first
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QMap<int, QString> states = statesByPage(run);
        QCOMPARE(states.keys(), (QList<int>{1, 2, 3}));
        for (const QString& state : states)
            QCOMPARE(state, QStringLiteral("ok"));
    }

    void pageFoldersOfKilledRunsAreRemovedAtStart()
    {
        // GIVEN page folders that a killed run left, and one of a living process
        QProcess ended;
        ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(ended.waitForFinished());
        const qint64 deadPid = ended.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(deadPid > 0);
        QDir temp(privateTemp());
        const QString dead = platform::md5Hex(QStringLiteral("/x/killed.pdf")) + QStringLiteral("-%1-3").arg(deadPid);
        const QString alive = platform::md5Hex(QStringLiteral("/x/open.pdf"))
                              + QStringLiteral("-%1-1").arg(QCoreApplication::applicationPid());
        for (const QString& folder : {dead, alive}) {
            QVERIFY(temp.mkpath(folder));
            QFile page(temp.filePath(folder + QStringLiteral("/killed.pdf-page1.png")));
            QVERIFY(page.open(QIODevice::WriteOnly));
        }

        // WHEN the converter starts
        runConvert({QStringLiteral("--json"), m_profile->filesDir() + QStringLiteral("/none.png")});

        // THEN the killed run's folder is gone, the living process keeps its own
        QVERIFY(!temp.exists(dead));
        QVERIFY(temp.exists(alive));
        QVERIFY(QDir(temp.filePath(alive)).removeRecursively());
    }
};

QTEST_MAIN(TestConvertPages)
#include "tst_convert_pages.moc"
