/*
 * Tests of the folder helpers, each run against a temporary home that init() creates and points
 * HOME at, so every path below resolves inside a throwaway tree. The tests check that the data and
 * config folders follow XDG_DATA_HOME and XDG_CONFIG_HOME, and that merely asking for a path
 * creates nothing, except tdataDir() and langSettingsPath(), which create their own folders.
 * Further tests cover the legacy folder choice, TESSDATA_PREFIX, file-name escaping and recursive
 * removal. Tests that set XDG or TESSDATA variables unset them at their end so later tests see the
 * defaults.
 */
#include "AppFolders.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestAppFolders : public QObject
{
    Q_OBJECT

private:
    // Replaced in each init(); the previous QTemporaryDir is destroyed, which removes the previous
    // home with whatever a test left there.
    std::unique_ptr<QTemporaryDir> m_homeDir;
    QTemporaryDir& home() { return *m_homeDir; }

    // On failure QVERIFY returns only from this helper, so the calling test carries on after a
    // failed touch.
    static void touch(const QString& path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    void init()
    {
        // Every test starts from an empty home folder of its own.
        m_homeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(home().isValid());
        // The tests rely on the helpers reading HOME on each call; unwritableHomeDoesNotCrash
        // changes it in the middle of a test and expects the effect.
        qputenv("HOME", QFile::encodeName(home().path()));
    }

    void foldersFollowTheXdgBaseDirectories_data()
    {
        QTest::addColumn<QString>("dataHome");   // XDG_DATA_HOME, relative to home
        QTest::addColumn<QString>("configHome"); // XDG_CONFIG_HOME, relative to home
        QTest::addColumn<QString>("expectedData");
        QTest::addColumn<QString>("expectedConfig");
        // An empty value does not start with '/', so the lambda below sets the variable to an
        // empty string, which is expected to behave like an unset one.
        QTest::newRow("unset") << "" << "" << ".local/share" << ".config";
        QTest::newRow("set") << "/data" << "/conf" << "data" << "conf";
        // Relative values are ignored, as other desktop programs ignore them.
        QTest::newRow("relative ignored") << "rel-data" << "rel-conf" << ".local/share" << ".config";
    }

    void foldersFollowTheXdgBaseDirectories()
    {
        QFETCH(QString, dataHome);
        QFETCH(QString, configHome);
        QFETCH(QString, expectedData);
        QFETCH(QString, expectedConfig);
        // A leading slash marks a folder under the temporary home, e.g. "/data" becomes
        // "<home>/data"; any other value is passed through unchanged, so "rel-data" stays
        // relative.
        const auto value = [this](const QString& v) {
            return v.startsWith('/') ? QFile::encodeName(home().path() + v) : QFile::encodeName(v);
        };
        qputenv("XDG_DATA_HOME", value(dataHome));
        qputenv("XDG_CONFIG_HOME", value(configHome));
        const QString data = home().path() + "/" + expectedData;
        const QString config = home().path() + "/" + expectedConfig;

        // WHEN the folders are asked for
        const QString projects = projectsDir().absolutePath();

        // THEN they sit below the XDG folders, and nothing was created
        QCOMPARE(appDataDir().absolutePath(), data);
        QCOMPARE(appDir(false).absolutePath(), data + "/img2text");
        QCOMPARE(projects, data + "/img2text/projects");
        QCOMPARE(configDir(false).absolutePath(), config + "/img2text");
        // Only paths have been computed so far; neither base folder may exist yet, although
        // projectsDir() was already called.
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(!QFileInfo::exists(config));

        // WHEN the language data folder is asked for twice
        const QString first = tdataDir().absolutePath();
        const QString second = tdataDir().absolutePath();
        // THEN it is created once, at the same path, and the projects folder still is not
        QCOMPARE(first, data + "/img2text/tdata");
        QCOMPARE(second, first);
        QVERIFY(QFileInfo(first).isDir());
        QVERIFY(!QFileInfo::exists(projects));

        // The language choice is a setting.
        QCOMPARE(langSettingsPath(), config + "/img2text/lang.qt");
        QVERIFY(!QFileInfo::exists(langSettingsPath()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void legacyFolderPrefersRoaming_data()
    {
        QTest::addColumn<bool>("roamingExists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with AppData/Roaming") << true << "AppData/Roaming";
        QTest::newRow("without it") << false << "Application Data";
    }

    void legacyFolderPrefersRoaming()
    {
        QFETCH(bool, roamingExists);
        QFETCH(QString, expected);
        if (roamingExists)
            QVERIFY(QDir(home().path()).mkpath("AppData/Roaming"));
        QCOMPARE(legacyAppDir().absolutePath(), home().path() + "/" + expected + "/brindlex_img2text_win");
    }

    void systemTessdataFollowsTessdataPrefix()
    {
        // Without TESSDATA_PREFIX: the engine's own default, when it exists.
        qunsetenv("TESSDATA_PREFIX");
        // The engine's default differs between systems, so only its shape is checked: either empty
        // or an existing directory.
        const QString fallback = systemTessdataDir();
        QVERIFY(fallback.isEmpty() || QFileInfo(fallback).isDir());
        // With it: that folder, when it exists.
        qputenv("TESSDATA_PREFIX", QFile::encodeName(home().path()));
        QCOMPARE(systemTessdataDir(), home().path());
        qputenv("TESSDATA_PREFIX", QFile::encodeName(home().path() + "/missing"));
        // A prefix that does not exist yields an empty string, not the path that was given.
        QCOMPARE(systemTessdataDir(), QString());
        qunsetenv("TESSDATA_PREFIX");
    }

    void langSettingsPathCreatesTheSettingsFolder()
    {
        const QString path = langSettingsPath();
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        // Asking for the settings path creates the config folder but not the language data folder
        // below the data home.
        QVERIFY(!QFileInfo(home().path() + "/.local/share/img2text/tdata").exists());
    }

    void unwritableHomeDoesNotCrash()
    {
        // GIVEN a home "folder" that is really a file, so nothing can be created below it
        const QString file = home().filePath("plainfile");
        touch(file);
        // With HOME being a regular file, every mkpath below it fails; tdataDir() must then return
        // a directory that does not exist, and langSettingsPath() must still return a path.
        qputenv("HOME", QFile::encodeName(file));

        const QDir tdata = tdataDir();
        QVERIFY(!tdata.exists());
        QVERIFY(!langSettingsPath().isEmpty());
    }

    void toSafeFileName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("plain") << "report.txt" << "report.txt";
        // A bare reserved device name is escaped character by character as '%' plus two lowercase
        // hex digits, e.g. "con" gives %63%6f%6e; the rows below show LPT2, COM10 and names with
        // an extension are left alone.
        QTest::newRow("con") << "con" << "%63%6f%6e";
        QTest::newRow("Nul") << "Nul" << "%4e%75%6c";
        QTest::newRow("CLOCK$") << "clock$" << "%63%6c%6f%63%6b%24";
        QTest::newRow("COM9") << "COM9" << "%43%4f%4d%39";
        QTest::newRow("LPT1") << "lpt1" << "%6c%70%74%31";
        QTest::newRow("LPT2 is not reserved") << "LPT2" << "LPT2";
        QTest::newRow("COM10 is not reserved") << "COM10" << "COM10";
        QTest::newRow("reserved with extension") << "CON.txt" << "CON.txt";
        QTest::newRow("slash and colon") << "a/b:c" << "a%2fb%3ac";
        QTest::newRow("star and question") << "a*b?.txt" << "a%2ab%3f.txt";
        // The '%' itself becomes %25, so an escaped name cannot be mistaken for a literal one.
        QTest::newRow("percent") << "50%" << "50%25";
        QTest::newRow("all refused")
            << QString("\\\"<>|\n\r\t") << "%5c%22%3c%3e%7c%0a%0d%09";
        // Only the listed ASCII characters are escaped; letters outside ASCII pass through
        // unchanged.
        QTest::newRow("non-ASCII stays") << QString::fromUtf8("Grüße 東京.png")
                                         << QString::fromUtf8("Grüße 東京.png");
        QTest::newRow("empty") << "" << "";
    }

    void toSafeFileName()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(::toSafeFileName(input), output);
    }

    void removeDirRecursively_nestedTree()
    {
        const QString root = home().filePath("tree");
        QVERIFY(QDir().mkpath(root + "/a/b/c"));
        touch(root + "/top.png");
        touch(root + "/a/one.png");
        touch(root + "/a/b/c/deep.png");

        ::removeDirRecursively(root);

        QVERIFY(!QFileInfo::exists(root));
    }

    void removeDirRecursively_missingPathDoesNothing()
    {
        ::removeDirRecursively(home().filePath("nothing/here"));
        // An empty home shows that the call on a missing path created nothing along the way.
        QVERIFY(QDir(home().path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void removeDirRecursively_hiddenFileSurvives()
    {
        const QString root = home().filePath("tree");
        QVERIFY(QDir().mkpath(root + "/sub"));
        touch(root + "/visible.png");
        touch(root + "/sub/.hidden");

        ::removeDirRecursively(root);

        // Hidden entries are not removed, so "sub" and the root stay too; only the visible file
        // must be gone.
        QVERIFY(QFileInfo::exists(root + "/sub/.hidden"));
        QVERIFY(!QFileInfo::exists(root + "/visible.png"));
    }

    void removeDirRecursively_doesNotFollowLinks()
    {
        // GIVEN a folder outside the tree, linked from inside it and linked as the tree itself
        const QString outside = home().filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        touch(outside + "/keep.png");
        const QString root = home().filePath("tree");
        QVERIFY(QDir().mkpath(root));
        // QFile::link makes a symbolic link here; removal must delete the link and not descend
        // into "outside".
        QVERIFY(QFile::link(outside, root + "/link"));
        const QString topLink = home().filePath("toplink");
        QVERIFY(QFile::link(outside, topLink));

        ::removeDirRecursively(root);
        ::removeDirRecursively(topLink);

        // THEN the links are gone and what they point to is intact
        QVERIFY(!QFileInfo::exists(root));
        // The top-level link itself is gone, and the folder it pointed to keeps its file.
        QVERIFY(!QFileInfo(topLink).isSymLink());
        QVERIFY(QFileInfo::exists(outside + "/keep.png"));
    }
};

QTEST_GUILESS_MAIN(TestAppFolders)
#include "tst_appfolders.moc"
