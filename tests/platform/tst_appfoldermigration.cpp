// The one-time move of an earlier version's application folder
// ("Application Data/brindlex_img2text_win") into the XDG folders.

#include "AppFolderMigration.h"
#include "AppFolders.h"
#include "FileLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestAppFolderMigration : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

    QString old(const QString& rel) const { return legacyAppDir().absoluteFilePath(rel); }
    QString data(const QString& rel) const { return appDir(false).absoluteFilePath(rel); }
    QString config(const QString& rel) const { return configDir(false).absoluteFilePath(rel); }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // An old profile: key, settings, languages, two projects with companions.
    void makeOldProfile()
    {
        write(old("project.key"), "KEYKEYKEYKEYKEYKEYKEYKEYKEYKEY00");
        write(old("lang.qt"), "deu+eng");
        write(old("settings.ini"), "[export]\nfolder=file:///tmp\n");
        write(old("tdata/eng.traineddata"), "eng data");
        write(old("tdata/deu.traineddata"), "deu data");
        write(old("projects/Letters.brindpro"), "letters");
        write(old("projects/Letters.brindpro.manifest"), "letters manifest");
        write(old("projects/Invoices.brindpro"), "invoices");
        write(old("projects/Invoices.brindpro-wal"), "invoices wal");
        write(old("projects/Invoices.brindpro.manifest"), "invoices manifest");
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void nothingToMoveWithoutAnOldFolder()
    {
        const AppFolderMigration::Outcome outcome = AppFolderMigration::run();
        QVERIFY(outcome.moved.isEmpty());
        QVERIFY(outcome.left.isEmpty());
        QVERIFY(!QFileInfo::exists(appDir(false).absolutePath()));
    }

    void movesEverythingOnce_data()
    {
        QTest::addColumn<bool>("roaming");
        QTest::newRow("Application Data") << false;
        QTest::newRow("AppData/Roaming") << true;
    }

    void movesEverythingOnce()
    {
        QFETCH(bool, roaming);
        if (roaming)
            QVERIFY(QDir(m_home->path()).mkpath("AppData/Roaming"));
        makeOldProfile();
        const QString oldPath = legacyAppDir().absolutePath();

        const AppFolderMigration::Outcome outcome = AppFolderMigration::run();

        // THEN every entry sits in its new place with its bytes, and the old folder is gone
        QVERIFY2(outcome.left.isEmpty(), qPrintable(outcome.left.join('\n')));
        QCOMPARE(read(data("project.key")), QByteArray("KEYKEYKEYKEYKEYKEYKEYKEYKEYKEY00"));
        QCOMPARE(read(config("lang.qt")), QByteArray("deu+eng"));
        QCOMPARE(read(langSettingsPath()), QByteArray("deu+eng"));
        QVERIFY(read(config("settings.ini")).contains("folder=file:///tmp"));
        QCOMPARE(read(tdataDir().absoluteFilePath("deu.traineddata")), QByteArray("deu data"));
        QCOMPARE(read(projectsDir().absoluteFilePath("Letters.brindpro")), QByteArray("letters"));
        QCOMPARE(read(projectsDir().absoluteFilePath("Letters.brindpro.manifest")), QByteArray("letters manifest"));
        QCOMPARE(read(projectsDir().absoluteFilePath("Invoices.brindpro-wal")), QByteArray("invoices wal"));
        QVERIFY(!QFileInfo::exists(oldPath));

        // AND a second start finds nothing to do
        const AppFolderMigration::Outcome again = AppFolderMigration::run();
        QVERIFY(again.moved.isEmpty());
        QVERIFY(again.left.isEmpty());
    }

    void projectOpenInAnotherProcessStays()
    {
        makeOldProfile();
        // GIVEN another process holds the lock of one project, as a program that has it open does
        const QString busy = old("projects/Invoices.brindpro");
        QProcess holder;
        // (the shell becomes the sleeping process, so killing it drops the lock)
        holder.start("bash", {"-c", "exec 9<\"$1\" && flock -x 9 && exec sleep 60", "holder", busy});
        QVERIFY(holder.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return FileLock::isLockedByAnyone(busy); }, 20000));

        const AppFolderMigration::Outcome first = AppFolderMigration::run();

        // THEN that project and its companions stay where its owner has them; the rest moved
        QVERIFY(QFileInfo::exists(busy));
        QVERIFY(QFileInfo::exists(busy + "-wal"));
        QVERIFY(QFileInfo::exists(busy + ".manifest"));
        QVERIFY(!QFileInfo::exists(projectsDir().absoluteFilePath("Invoices.brindpro")));
        QVERIFY(!QFileInfo::exists(projectsDir().absoluteFilePath("Invoices.brindpro-wal")));
        QCOMPARE(first.left.size(), 3);
        QCOMPARE(read(projectsDir().absoluteFilePath("Letters.brindpro")), QByteArray("letters"));
        QCOMPARE(read(data("project.key")), QByteArray("KEYKEYKEYKEYKEYKEYKEYKEYKEYKEY00"));

        // WHEN the other process has closed it, the next start moves it too
        holder.kill();
        QVERIFY(holder.waitForFinished());
        const AppFolderMigration::Outcome second = AppFolderMigration::run();
        QVERIFY2(second.left.isEmpty(), qPrintable(second.left.join('\n')));
        QCOMPARE(read(projectsDir().absoluteFilePath("Invoices.brindpro")), QByteArray("invoices"));
        QCOMPARE(read(projectsDir().absoluteFilePath("Invoices.brindpro-wal")), QByteArray("invoices wal"));
        QVERIFY(!QFileInfo::exists(legacyAppDir().absolutePath()));
    }

    void newFolderWinsAndLanguagesMerge()
    {
        makeOldProfile();
        // GIVEN the new folder already has a key, an English file and a project of the same name
        write(data("project.key"), "NEWKEY");
        write(data("tdata/eng.traineddata"), "new eng");
        write(data("projects/Letters.brindpro"), "new letters");

        const AppFolderMigration::Outcome outcome = AppFolderMigration::run();

        // THEN nothing in the new folder is overwritten; what clashed stays in the old one
        QCOMPARE(read(data("project.key")), QByteArray("NEWKEY"));
        QCOMPARE(read(data("tdata/eng.traineddata")), QByteArray("new eng"));
        QCOMPARE(read(data("projects/Letters.brindpro")), QByteArray("new letters"));
        QCOMPARE(read(old("project.key")), QByteArray("KEYKEYKEYKEYKEYKEYKEYKEYKEYKEY00"));
        QCOMPARE(read(old("projects/Letters.brindpro")), QByteArray("letters"));
        // AND the languages the new folder lacked were added to it
        QCOMPARE(read(data("tdata/deu.traineddata")), QByteArray("deu data"));
        QCOMPARE(read(data("projects/Invoices.brindpro")), QByteArray("invoices"));
        QCOMPARE(outcome.left.size(), 3); // key, English file, project
    }
};

QTEST_GUILESS_MAIN(TestAppFolderMigration)
#include "tst_appfoldermigration.moc"
