// Starts the real program offscreen and checks what start-up leaves on disk
// and how the process ends.

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

const qint64 kOsdSize = 10562727;

QString exePath()
{
    return QString::fromLocal8Bit(qgetenv("IMG2TEXT_EXE"));
}

QString tdataIn(const QString& home)
{
    return home + "/.local/share/img2text/tdata";
}

bool waitForFile(const QString& path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QFileInfo::exists(path))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// True once the process holds SIGTERM back or catches it, read from
// /proc/<pid>/status. Until then the default action would kill it, which is
// what a slow start under load looks like to a test that signals too early:
// the dynamic loader can take longer than any fixed wait before main() runs.
bool termIsHandled(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 termBit = quint64(1) << (SIGTERM - 1);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("SigBlk:") && !line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        if (ok && (mask & termBit))
            return true;
    }
    return false;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    void startProgram(QProcess& proc, const QString& exe, const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("TMPDIR", m_home.path());
        proc.setProcessEnvironment(env);
        proc.start(exe, QStringList());
        QVERIFY2(proc.waitForStarted(10000), qPrintable(proc.errorString()));
    }

    // Asks the running program to close as a session logout would, and
    // returns its exit status.
    void terminate(QProcess& proc)
    {
        QTest::qWait(1000);
        QCOMPARE(proc.state(), QProcess::Running);
        QVERIFY(QTest::qWaitFor([&] { return termIsHandled(proc.processId()); }, 20000));
        ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
        QVERIFY(proc.waitForFinished(15000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
    }

    static void writeFile(const QString& path, const QByteArray& data)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

private slots:
    void init()
    {
        QVERIFY(QFileInfo(exePath()).isExecutable());
        QVERIFY(m_home.isValid());
        QDir(m_home.path() + "/.local/share").removeRecursively();
    }

    void copiesOnlyMissingBaseFiles_data()
    {
        QTest::addColumn<QByteArray>("presentEng");
        QTest::addColumn<bool>("osdPresent");
        QTest::newRow("fresh profile") << QByteArray() << false;
        QTest::newRow("zero-length eng stays") << QByteArray("") << false;
        QTest::newRow("both present") << QByteArray("damaged") << true;
    }

    void copiesOnlyMissingBaseFiles()
    {
        QFETCH(QByteArray, presentEng);
        QFETCH(bool, osdPresent);
        const QString tdata = tdataIn(m_home.path());
        const bool engPresent = !presentEng.isNull();
        if (engPresent)
            writeFile(tdata + "/eng.traineddata", presentEng);
        if (osdPresent)
            writeFile(tdata + "/osd.traineddata", "old osd");

        QProcess proc;
        startProgram(proc, exePath(), m_home.path());
        QVERIFY(waitForFile(tdata + "/osd.traineddata", 10000));
        terminate(proc);

        const QFileInfo eng(tdata + "/eng.traineddata");
        const QFileInfo osd(tdata + "/osd.traineddata");
        if (engPresent) {
            QCOMPARE(eng.size(), qint64(presentEng.size()));
        } else {
            QVERIFY(eng.size() > 1000000);
            QCOMPARE(int(eng.permissions() & 0x7777), 0x6600);
        }
        QCOMPARE(osd.size(), osdPresent ? qint64(7) : kOsdSize);

        const QByteArray errors = proc.readAllStandardError();
        QVERIFY2(!errors.contains("qrc:/"), errors.constData());
    }

    void unwritableHomeStillOpensTheWindow()
    {
        const QString file = m_home.path() + "/home-is-a-file";
        writeFile(file, "x");
        QProcess proc;
        startProgram(proc, exePath(), file);
        terminate(proc);
        const QByteArray errors = proc.readAllStandardError();
        QVERIFY2(!errors.contains("qrc:/"), errors.constData());
    }

    void runsTesseractWithOneOpenMpThread()
    {
        // GIVEN an environment without OMP_THREAD_LIMIT
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("OMP_THREAD_LIMIT");
        env.insert("HOME", m_home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        proc.setProcessEnvironment(env);
        proc.start(exePath(), QStringList());
        QVERIFY(proc.waitForStarted(10000));
        QVERIFY(waitForFile(tdataIn(m_home.path()) + "/osd.traineddata", 10000));

        // THEN the running program has set it for the engine, in the same process
        QFile environ(QStringLiteral("/proc/%1/environ").arg(proc.processId()));
        QVERIFY(environ.open(QIODevice::ReadOnly));
        QVERIFY(environ.readAll().split('\0').contains("OMP_THREAD_LIMIT=1"));
        terminate(proc);
    }

    void exitsWithZeroWhenMainQmlCannotLoad()
    {
        // GIVEN a copy of the program whose qt.conf points the QML imports at an
        // empty folder, so "qrc:/main.qml" fails on its first import
        QTemporaryDir binDir;
        const QString exe = binDir.path() + "/img2text";
        QVERIFY(QFile::copy(exePath(), exe));
        writeFile(binDir.path() + "/qt.conf",
                  "[Paths]\nPlugins=" + QLibraryInfo::location(QLibraryInfo::PluginsPath).toUtf8()
                      + "\nQml2Imports=" + binDir.path().toUtf8() + "/no-qml\n");

        QProcess proc;
        startProgram(proc, exe, m_home.path());

        // THEN it ends by itself, with status 0
        QVERIFY(proc.waitForFinished(15000));
        QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
        QCOMPARE(proc.exitCode(), 0);
        QVERIFY(proc.readAllStandardError().contains("qrc:/main.qml"));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
