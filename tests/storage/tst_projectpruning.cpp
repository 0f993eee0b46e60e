// Pruning and removal of projects against other instances of the program and
// against starts that fail: a project some process has open is never
// deleted, and a project file that could not be made costs no other project.
#include "AppFolders.h"
#include "OcrProjectDb.h"
#include "RecentProjectsModel.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString projectPath(const QString& name) { return projectsDir().absoluteFilePath(name); }

QStringList projectFiles()
{
    return projectsDir().entryList(QStringList{QStringLiteral("*.brindpro")}, QDir::Files, QDir::Name);
}

QStringList leftovers()
{
    return projectsDir().entryList(QStringList{QStringLiteral("*-journal"), QStringLiteral("*.brindpro-wal")},
                                   QDir::Files, QDir::Name);
}

void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Stand-ins for older projects: files with content, one hour apart, oldest
// first in the returned list.
QStringList makeOldProjects(int count)
{
    QDir().mkpath(projectsDir().absolutePath());
    const QDateTime base = QDateTime::currentDateTime().addDays(-2);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.brindpro").arg(i, 32, 10, QLatin1Char('0'));
        QFile file(projectPath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("an older project");
        file.close();
        setModified(projectPath(name), base.addSecs(3600 * i));
        names << name;
    }
    return names;
}

int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

QString helperPath() { return QString::fromLocal8Bit(qgetenv("STORAGE_HELPER")); }

} // namespace

class TestProjectPruning : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;

    // A second instance of the program: a real process that keeps the named
    // project open.
    bool startHolder(QProcess* holder, const QString& name)
    {
        holder->start(helperPath(), {QStringLiteral("hold"), name});
        if (!holder->waitForStarted(30000) || !holder->waitForReadyRead(60000))
            return false;
        return holder->readLine().trimmed() == "opened";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_tmp.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
    }

    void init()
    {
        OcrProjectDb::instance(false)->closeProject();
        projectsDir().removeRecursively();
    }

    void projectOpenInAnotherInstanceIsNeverPruned()
    {
        // GIVEN twelve older projects, the oldest of them open in another instance
        const QStringList byAge = makeOldProjects(12);
        QVERIFY(QFile::remove(projectPath(byAge.first()))); // the other instance makes a real one
        QProcess holder;
        QVERIFY(startHolder(&holder, byAge.first()));
        setModified(projectPath(byAge.first()), QDateTime::currentDateTime().addDays(-3));
        QVERIFY(QFile::exists(projectPath(byAge.first() + "-wal")));
        // WHEN this instance starts a new project
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(QString()), qPrintable(store->lastError()));
        // THEN the other instance's project and its log files are still there
        QVERIFY(QFile::exists(projectPath(byAge.first())));
        QVERIFY(QFile::exists(projectPath(byAge.first() + "-wal")));
        QVERIFY(QFile::exists(projectPath(byAge.first() + "-shm")));
        // AND of the others only the ten newest (the new one among them) stay
        for (int i = 1; i <= 2; ++i)
            QVERIFY2(!QFile::exists(projectPath(byAge.at(i))), qPrintable(byAge.at(i)));
        QVERIFY(QFile::exists(projectPath(byAge.at(3))));
        QCOMPARE(projectFiles().size(), 11);

        // AND Recent Projects refuses to delete it while the other instance has it open
        RecentProjectsModel recent;
        const int row = recent.rowCount() - 1;
        QCOMPARE(recent.data(recent.index(row, 0), RecentProjectsModel::FnRole).toString(), byAge.first());
        QCOMPARE(recent.remove(row), RecentProjectsModel::openProjectRefusal());
        QVERIFY(QFile::exists(projectPath(byAge.first())));
        QCOMPARE(recent.rowCount(), 11);

        // WHEN the other instance dies without closing anything
        holder.kill(); // SIGKILL: the kernel drops its lock
        QVERIFY(holder.waitForFinished(30000));
        // THEN its project can be removed like any other
        QCOMPARE(recent.remove(row), QString());
        QVERIFY(!QFile::exists(projectPath(byAge.first())));
        QVERIFY(!QFile::exists(projectPath(byAge.first() + "-wal")));
    }

    void projectOpenHereIsHeldAgainstOtherInstances()
    {
        // GIVEN a project open in this process
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(QStringLiteral("mine.brindpro")), qPrintable(store->lastError()));
        // THEN another instance that deletes projects finds it held
        QVERIFY(!store->deleteProjectUnlessOpen(projectPath(QStringLiteral("mine.brindpro")), true));
        QVERIFY(QFile::exists(projectPath(QStringLiteral("mine.brindpro"))));
        // AND once closed it is free again
        store->closeProject();
        QVERIFY(store->deleteProjectUnlessOpen(projectPath(QStringLiteral("mine.brindpro")), true));
        QVERIFY(!QFile::exists(projectPath(QStringLiteral("mine.brindpro"))));
    }

    void failedStartsDeleteNoProject()
    {
        // GIVEN nine older projects
        const QStringList byAge = makeOldProjects(9);
        // WHEN an instance that cannot write any file (a full disk: the
        // process may not grow a file beyond 0 bytes) tries five times to
        // start a project, as five saves in a row would
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral("bash"),
                     {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$0\" open 5"),
                      helperPath()});
        QVERIFY(helper.waitForFinished(120000));
        const QString out = QString::fromUtf8(helper.readAll());
        QCOMPARE(out.count(QStringLiteral("failed: ")), 5);
        // THEN all nine are still there, and nothing the failed starts made is left
        QCOMPARE(projectFiles(), byAge);
        QCOMPARE(leftovers(), QStringList());
    }

    void emptyLeftoverIsRemovedAndNotCounted()
    {
        // GIVEN ten older projects and an empty project file a failed start left
        const QStringList byAge = makeOldProjects(10);
        QFile empty(projectPath(QStringLiteral("ffffffffffffffffffffffffffffffff.brindpro")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        setModified(empty.fileName(), QDateTime::currentDateTime().addSecs(-600));
        // WHEN a new project is started
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(QString()), qPrintable(store->lastError()));
        // THEN the empty file is gone and only the oldest real project made room
        QVERIFY(!empty.exists());
        QVERIFY(!QFile::exists(projectPath(byAge.first())));
        for (int i = 1; i < 10; ++i)
            QVERIFY2(QFile::exists(projectPath(byAge.at(i))), qPrintable(byAge.at(i)));
        QCOMPARE(projectFiles().size(), 10);
    }

    void projectsFolderAndManifestAreTheUsersAlone()
    {
        // GIVEN a projects folder an older version made readable by everyone
        ::umask(022);
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        QVERIFY(QFile::setPermissions(projectsDir().absolutePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther));
        // WHEN a project is started and closed
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(QString()), qPrintable(store->lastError()));
        const QString project = store->filePath();
        store->closeProject();
        // THEN the folder and the manifest, which lists the image names, are the user's alone
        QCOMPARE(modeOf(projectsDir().absolutePath()), 0700);
        QCOMPARE(modeOf(project + ".manifest"), 0600);
    }
};

QTEST_GUILESS_MAIN(TestProjectPruning)
#include "tst_projectpruning.moc"
