/*
 * Checks the platform helpers and the per-user project key against a throwaway HOME and TMPDIR,
 * which init() points the environment at before every test. The private temporary folder is
 * expected at TMPDIR/img2text-<effective uid> with mode 0700, and tempPathFor builds file names
 * inside it from md5Hex of the source. The data-driven refusal test plants something at that path
 * first and expects both calls to return empty strings. The key tests cover the key file under
 * HOME, the IMG2TEXT_PROJECT_KEY override and a damaged file, and the last test covers the
 * configured URLs and their environment override.
 */
#include "AppConfig.h"
#include "AppFolders.h"
#include "Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestPlatform : public QObject
{
    Q_OBJECT

private:
    // Both folders live as long as the test object, so every test reuses them and init() has to
    // clear what earlier tests left behind.
    QTemporaryDir m_tmp;
    QTemporaryDir m_home;

    // The folder is named per effective user id, so two users sharing one TMPDIR get different
    // folders.
    QString expectedPrivateDir() const
    {
        return m_tmp.path() + QStringLiteral("/img2text-%1").arg(::geteuid());
    }

    // lstat reports a symlink itself rather than its target. The 07777 mask keeps the permission,
    // setuid, setgid and sticky bits and drops the file type. If lstat fails, st stays zeroed and
    // the result is 0.
    static int modeOf(const QString& path)
    {
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

private slots:
    void init()
    {
        QVERIFY(m_tmp.isValid());
        QVERIFY(m_home.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("IMG2TEXT_PROJECT_KEY");
        // A previous test may have left a plain file, a symlink or a folder at the private path,
        // so both removals are tried.
        QFile::remove(expectedPrivateDir());
        QDir(expectedPrivateDir()).removeRecursively();
        // Dropping .local/share removes the project key file, so each key test starts without one.
        QDir(m_home.path() + "/.local/share").removeRecursively();
    }

    void privateTempDirIsCreatedPrivate()
    {
        QString error;
        const QString dir = platform::privateTempDir(&error);
        QCOMPARE(dir, expectedPrivateDir());
        QVERIFY(error.isEmpty());
        // A second call must hand back the same folder.
        QCOMPARE(modeOf(dir), 0700);
        // A second call reuses it.
        QCOMPARE(platform::privateTempDir(), dir);
    }

    void tempPathForUsesTheDigestOfTheSource()
    {
        // Pins md5Hex to a fixed lowercase 32-digit digest for the empty string, so the
        // tempPathFor check below is tied to that exact encoding.
        QCOMPARE(platform::md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(platform::tempPathFor(QStringLiteral("/a/b.png"), QStringLiteral(".jpg")),
                 expectedPrivateDir() + "/" + platform::md5Hex("/a/b.png") + ".jpg");
    }

    void refusesAFolderOthersControl_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::newRow("symlink to a folder") << "symlink";
        QTest::newRow("plain file") << "file";
        QTest::newRow("open to others") << "mode0777";
        QTest::newRow("owned by another user") << "foreign";
    }

    // Each row plants something at the expected private path. The call must refuse it with a
    // warning and an error naming the path, and tempPathFor must then return an empty string
    // instead of a path inside it.
    void refusesAFolderOthersControl()
    {
        QFETCH(QString, plant);
        const QString path = expectedPrivateDir();
        // The folder the symlink row points at, so the link resolves to a real directory.
        const QString target = m_tmp.path() + "/attacker";
        QVERIFY(QDir().mkpath(target));
        if (plant == "symlink") {
            QVERIFY(QFile::link(target, path));
        } else if (plant == "file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (plant == "mode0777") {
            QVERIFY(QDir().mkdir(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0777), 0);
        } else {
            // chown to another uid needs privilege, so this row is skipped for ordinary users.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(QDir().mkdir(path));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }

        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the temporary folder"));
        QCOMPARE(platform::privateTempDir(&error), QString());
        QVERIFY(error.contains(path));
        QCOMPARE(platform::tempPathFor("x"), QString());
    }

    void machineFacts()
    {
        // Only plausibility bounds: more than 64 MiB of memory and at least one processor.
        QVERIFY(platform::physicalMemoryBytes() > 64ull * 1024 * 1024);
        QVERIFY(platform::processorCount() >= 1);
    }

    void projectKeyIsMadeOnceAndKeptPrivate()
    {
        QString error;
        const QByteArray key = AppConfig::projectKey(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(key.size(), 32);
        // 32 base64 characters decode to 32 / 4 * 3 = 24 bytes, the key length the code expects.
        QCOMPARE(QByteArray::fromBase64(key).size(), 24);

        const QString path = AppConfig::projectKeyPath();
        QCOMPARE(path, m_home.path() + "/.local/share/img2text/project.key");
        QCOMPARE(modeOf(path), 0600);
        // A second call reads back the same key instead of making a new one.
        QCOMPARE(AppConfig::projectKey(), key);

        // Another user profile gets another key.
        QTemporaryDir otherHome;
        // otherHome is deleted at the end of this test while HOME still points at it; the next
        // init() resets HOME.
        qputenv("HOME", QFile::encodeName(otherHome.path()));
        QVERIFY(AppConfig::projectKey() != key);
    }

    void projectKeyFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << QByteArray("AAECAwQFBgcICQoLDA0ODxAREhMUFRYX") << true;
        // 8 base64 characters decode to only 6 bytes, so the length check rejects this value.
        QTest::newRow("too short") << QByteArray("AAECAwQF") << false;
        QTest::newRow("not base64") << QByteArray("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!") << false;
    }

    void projectKeyFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        qputenv("IMG2TEXT_PROJECT_KEY", value);
        QString error;
        if (!valid)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no project key"));
        const QByteArray key = AppConfig::projectKey(&error);
        // A valid variable is returned exactly as given; any invalid value yields an empty key
        // together with an error, never a fallback to the key file.
        QCOMPARE(key, valid ? value : QByteArray());
        QCOMPARE(error.isEmpty(), valid);
        // The environment never leads to a key file being written.
        QVERIFY(!QFileInfo::exists(AppConfig::projectKeyPath()));
    }

    void damagedKeyFileIsRefused()
    {
        QVERIFY(QDir().mkpath(QFileInfo(AppConfig::projectKeyPath()).absolutePath()));
        QFile f(AppConfig::projectKeyPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a key");
        f.close();

        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no project key"));
        QCOMPARE(AppConfig::projectKey(&error), QByteArray());
        // The error names the key file so the user can find it.
        QVERIFY(error.contains("project.key"));
    }

    void settingsHaveDefaultsAndOverrides()
    {
        QVERIFY(AppConfig::serviceBaseUrl().startsWith("https://"));
        qputenv("IMG2TEXT_SERVICE_URL", "http://127.0.0.1:8080");
        QCOMPARE(AppConfig::serviceBaseUrl(), QStringLiteral("http://127.0.0.1:8080"));
        // Unset again so later tests see the default URL.
        qunsetenv("IMG2TEXT_SERVICE_URL");
        QVERIFY(!AppConfig::helpUrl().isEmpty());
        QVERIFY(!AppConfig::homeUrl().isEmpty());
        QVERIFY(!AppConfig::promotionUrl().isEmpty());
        QVERIFY(!AppConfig::promotionText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
