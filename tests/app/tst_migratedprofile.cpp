// A profile of an earlier version, kept in "Application Data/
// brindlex_img2text_win": after the one-time move into the XDG folders its
// projects open with the key that came along, and the window's list shows
// their pages; the real program makes the move when it starts.

#include "TestProfile.h"

#include "AppConfig.h"
#include "AppFolderMigration.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

// Turns the profile's XDG folders into the layout of earlier versions.
bool makeItAnOldProfile()
{
    const QString old = legacyAppDir().absolutePath();
    if (!QDir().mkpath(QFileInfo(old).absolutePath()))
        return false;
    if (!QDir().rename(appDir(false).absolutePath(), old))
        return false;
    const QString lang = configDir(false).absoluteFilePath("lang.qt");
    return !QFileInfo::exists(lang) || QFile::rename(lang, old + "/lang.qt");
}

} // namespace

class TestMigratedProfile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_profile;

    // A named project with two recognised pages, made with the profile's own
    // key file (not a key from the environment).
    void makeProject(const QString& name)
    {
        QVERIFY(store()->openProject(name));
        for (int i = 0; i < 2; ++i) {
            OcrProjectDb::ItemRow row;
            row.src = row.orgSrc = QStringLiteral("file:///scans/page%1.png").arg(i);
            row.isSuc = true;
            row.html = QStringLiteral("<div>Dear Sir %1</div>").arg(i);
            QVERIFY(store()->saveItemRow(row));
        }
        store()->closeProject();
        QVERIFY(QFileInfo::exists(AppConfig::projectKeyPath()));
    }

private slots:
    // One profile for the run: the store keeps the key it read for the
    // process.
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("migrated"));
        qunsetenv("IMG2TEXT_PROJECT_KEY");
    }

    void projectsOpenAfterTheMove()
    {
        makeProject(QStringLiteral("Letters.brindpro"));
        const QByteArray key = AppConfig::projectKey();
        QVERIFY(makeItAnOldProfile());
        QVERIFY(!QFileInfo::exists(projectsDir().absolutePath()));

        const AppFolderMigration::Outcome outcome = AppFolderMigration::run();
        QVERIFY2(outcome.left.isEmpty(), qPrintable(outcome.left.join('\n')));

        // THEN the key came along and the project loads into the window's list
        QCOMPARE(AppConfig::projectKey(), key);
        const QString path = projectsDir().absoluteFilePath("Letters.brindpro");
        QVERIFY(QFileInfo::exists(path));
        OcrImgModel model;
        const QString error = model.loadProject(path);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(model.total(), 2);
        store()->closeProject();
    }

    void programMovesTheOldFolderAtStart()
    {
        makeProject(QStringLiteral("Invoices.brindpro"));
        QVERIFY(makeItAnOldProfile());
        const QString old = legacyAppDir().absolutePath();

        // WHEN the real program starts (offscreen, without the update check)
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("IMG2TEXT_NO_UPDATE_CHECK", "1");
        program.setProcessEnvironment(env);
        program.start(QString::fromLocal8Bit(qgetenv("IMG2TEXT_EXE")), QStringList());
        QVERIFY(program.waitForStarted(10000));
        // The base languages are copied right after the move.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(tdataDir().absoluteFilePath("osd.traineddata")); },
                                60000));
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(30000));

        // THEN the old folder is gone and its project opens from the new one
        QVERIFY(!QFileInfo::exists(old));
        OcrImgModel model;
        const QString error = model.loadProject(projectsDir().absoluteFilePath("Invoices.brindpro"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(model.total(), 2);
        store()->closeProject();
    }
};

QTEST_MAIN(TestMigratedProfile)
#include "tst_migratedprofile.moc"
