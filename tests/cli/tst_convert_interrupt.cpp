// Ctrl+C in the middle of a batch with --project: the converter stops
// cleanly and the project stays sound.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include "OcrProjectDb.h"
#include "Sqlite3Row.h"
#include "Sqlite3Stmt.h"

#include <QtTest>

#include <csignal>

namespace {

QString scalar(const QString& sql)
{
    QString value;
    OcrProjectDb::instance(false)->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt(sql.toUtf8().constData()));
        if (row.next())
            value = row.getText(0);
    });
    return value;
}

} // namespace

class TestConvertInterrupt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("interrupt"));
    }

    // Ctrl+C in the middle of a batch: the converter stops with 130, and the
    // project passes SQLite's integrity check and holds every page that was
    // reported finished. A second Ctrl+C abandons the running page at once.
    void interruptKeepsTheProjectSound_data()
    {
        QTest::addColumn<int>("signalCount");
        QTest::newRow("once") << 1;
        QTest::newRow("twice") << 2;
    }

    void interruptKeepsTheProjectSound()
    {
        QFETCH(int, signalCount);
        const QString name = QStringLiteral("stopped%1").arg(signalCount);
        QStringList args;
        for (int i = 0; i < 8; ++i)
            args << m_profile->textPagePath(QStringLiteral("int%1.png").arg(i),
                                            {QStringLiteral("Interrupted batch page %1").arg(i),
                                             QStringLiteral("with a second line of words")});
        args << QStringLiteral("--project") << name << QStringLiteral("--json")
             << QStringLiteral("-j") << QStringLiteral("1");
        QProcess proc;
        proc.start(convertProgram(), args);
        QVERIFY(proc.waitForStarted());
        QByteArray out;
        while (!out.contains('\n') && proc.state() == QProcess::Running) {
            proc.waitForReadyRead(60000);
            out += proc.readAllStandardOutput();
        }
        QVERIFY2(proc.state() == QProcess::Running, "the batch ended before the signal");
        for (int i = 0; i < signalCount; ++i) {
            ::kill(static_cast<pid_t>(proc.processId()), SIGINT);
            QThread::msleep(50); // no events: the process stays unfinished until waited for
        }
        QVERIFY(proc.waitForFinished(120000));
        out += proc.readAllStandardOutput();
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 130);

        ConvertRun run;
        run.out = out;
        int finished = 0;
        int stopped = 0;
        for (const QJsonObject& o : run.jsonLines()) {
            if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok"))
                ++finished;
            else if (o.value(QStringLiteral("state")).toString() == QLatin1String("stopped"))
                ++stopped;
        }
        QVERIFY(finished >= 1);
        if (signalCount == 1) {
            QVERIFY2(stopped >= 1, out.constData());
            QCOMPARE(finished + stopped, 8);
        }

        const QString file = projectsDir().absoluteFilePath(name + QStringLiteral(".brindpro"));
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(file), qPrintable(store->lastError()));
        QCOMPARE(scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from ocritem")), QStringLiteral("8"));
        const int saved = scalar(QStringLiteral("select count(*) from ocritem where is_running=0 and is_suc=1 "
                                                "and html like '%Interrupted%'")).toInt();
        // Abandoning may end the program after a page was saved but before
        // it was reported.
        if (signalCount == 1)
            QCOMPARE(saved, finished);
        else
            QVERIFY(saved >= finished);
        store->closeProject();
    }

private:
    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestConvertInterrupt)
#include "tst_convert_interrupt.moc"
