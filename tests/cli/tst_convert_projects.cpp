// The converter's --project against other processes: a project another
// process has open is refused with a sentence, two converters creating the
// same new project cannot both have it, the empty file a kill during
// creation leaves does not block the name, and what a killed converter left
// (its throw-away project and its language folder) is gone after the next
// start.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "Platform.h"

#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

QString storageHelper() { return QString::fromLocal8Bit(qgetenv("STORAGE_HELPER")); }

QStringList entriesOf(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList(QStringList{pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestConvertProjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("convert-projects"));
        m_page = m_profile->textPagePath(QStringLiteral("page.png"), {QStringLiteral("Shared page")});
    }

    void projectOpenElsewhereIsRefused()
    {
        // GIVEN a project another process (a window, say) has open
        QProcess holder;
        holder.start(storageHelper(), {QStringLiteral("hold"), QStringLiteral("held batch.brindpro")});
        QVERIFY(holder.waitForStarted(30000));
        QVERIFY(holder.waitForReadyRead(60000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("opened"));
        const QString file = projectsDir().absoluteFilePath(QStringLiteral("held batch.brindpro"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // WHEN the converter is asked to keep its work in it
        const ConvertRun run = runConvert({m_page, QStringLiteral("--project"), QStringLiteral("held batch"),
                                           QStringLiteral("-q")});
        // THEN it refuses with a sentence naming the reason, exit status 1
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("open in another img2text window or converter")),
                 qPrintable(run.err));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
    }

    void twoConvertersCannotBothCreateOneProject_data()
    {
        QTest::addColumn<QString>("name");
        for (int round = 0; round < 3; ++round)
            QTest::addRow("round %d", round) << QStringLiteral("race %1").arg(round);
    }

    void twoConvertersCannotBothCreateOneProject()
    {
        QFETCH(QString, name);
        // GIVEN two converters started together with the same new --project
        QProcess a;
        QProcess b;
        const QStringList args{m_page, QStringLiteral("--project"), name, QStringLiteral("-q")};
        a.start(convertProgram(), args);
        b.start(convertProgram(), args);
        QVERIFY(a.waitForFinished(300000));
        QVERIFY(b.waitForFinished(300000));
        // THEN one of them has it and the other refused with a sentence
        const QList<int> statuses{a.exitCode(), b.exitCode()};
        QCOMPARE(statuses.count(0), 1);
        QProcess& loser = statuses.at(0) == 0 ? b : a;
        const QString err = QString::fromLocal8Bit(loser.readAllStandardError());
        QVERIFY2(loser.exitCode() == 1 || loser.exitCode() == 2, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("open in another img2text window or converter"))
                     || err.contains(QStringLiteral("already exists")),
                 qPrintable(err));
        // AND the project holds the winner's page once, readable
        OcrImgModel model;
        QCOMPARE(model.loadProject(projectsDir().absoluteFilePath(name + QStringLiteral(".brindpro"))),
                 QString());
        QCOMPARE(model.total(), 1);
        OcrProjectDb::instance(false)->closeProject();
    }

    void emptyFileOfAKilledCreationDoesNotBlockTheName()
    {
        // GIVEN the empty project file a converter killed while creating
        // its project left
        QDir().mkpath(projectsDir().absolutePath());
        const QString file = projectsDir().absoluteFilePath(QStringLiteral("monday.brindpro"));
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // WHEN the same name is used again
        const ConvertRun run = runConvert({m_page, QStringLiteral("--project"), QStringLiteral("monday"),
                                           QStringLiteral("-q")});
        // THEN the run succeeds and the project holds its page
        QVERIFY2(run.status == 0, qPrintable(run.err));
        OcrImgModel model;
        QCOMPARE(model.loadProject(file), QString());
        QCOMPARE(model.total(), 1);
        OcrProjectDb::instance(false)->closeProject();
    }

    void killedConverterLeavesNothingAfterTheNextStart()
    {
        // GIVEN a converter without --project whose languages come from two
        // folders (so it makes a language folder of its own), on a long document
        const QString extra = m_profile->homePath() + QStringLiteral("/more-tessdata");
        QVERIFY(QDir().mkpath(extra));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                            extra + QStringLiteral("/enm.traineddata")));
        QStringList pages;
        for (int i = 0; i < 40; ++i)
            pages << QStringLiteral("Long document page %1").arg(i + 1);
        const QString pdf = m_profile->filesDir() + QStringLiteral("/long.pdf");
        drawPdf(pdf, pages);
        const QString temp = m_profile->tmpPath() + QStringLiteral("/img2text-%1").arg(::getuid());
        QProcess victim;
        victim.start(convertProgram(), {pdf, QStringLiteral("-l"), QStringLiteral("eng+enm"),
                                        QStringLiteral("--tessdata"), extra, QStringLiteral("-j"),
                                        QStringLiteral("1"), QStringLiteral("--json")});
        QVERIFY(victim.waitForStarted(30000));
        // WHEN it is killed once it has made its project and its language folder
        QVERIFY(victim.waitForReadyRead(300000)); // a first page is done
        const QString pid = QString::number(victim.processId());
        const QString mine = QStringLiteral("convert-%1-*").arg(pid);
        QVERIFY2(entriesOf(temp, mine).contains(QStringLiteral("convert-%1-tessdata").arg(pid)),
                 qPrintable(entriesOf(temp, QStringLiteral("*")).join(' ')));
        QVERIFY(!entriesOf(temp, QStringLiteral("convert-%1-*.brindpro").arg(pid)).isEmpty());
        ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
        QVERIFY(victim.waitForFinished(30000));
        QVERIFY(!entriesOf(temp, mine).isEmpty());
        // AND the converter is started again
        const ConvertRun next = runConvert({m_page, QStringLiteral("--json")});
        QVERIFY2(next.status == 0, qPrintable(next.err));
        // THEN the killed run's project and language folder are gone
        QCOMPARE(entriesOf(temp, mine), QStringList());
        QCOMPARE(entriesOf(temp, QStringLiteral(".creating-*")), QStringList());
    }

private:
    std::unique_ptr<TestProfile> m_profile;
    QString m_page;
};

QTEST_MAIN(TestConvertProjects)
#include "tst_convert_projects.moc"
