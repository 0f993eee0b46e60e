// The switch for the update check at start: on by default, kept in the
// settings file across restarts, and off whatever the file says when
// IMG2TEXT_NO_UPDATE_CHECK is set (then it cannot be changed either).

#include "AppSettings.h"
#include "AppFolders.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdateCheckSwitch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("IMG2TEXT_NO_UPDATE_CHECK");
        QFile::remove(AppSettings::settingsPath());
    }

    void onByDefaultAndRemembered()
    {
        AppSettings settings;
        QVERIFY(settings.updateCheckEnabled());
        QVERIFY(!settings.updateCheckLocked());
        QSignalSpy changed(&settings, &AppSettings::updateCheckEnabledChanged);

        settings.setUpdateCheckEnabled(false);
        QCOMPARE(changed.count(), 1);
        // A later start reads it from the settings folder.
        QCOMPARE(AppSettings::settingsPath(), m_home.path() + "/.config/img2text/settings.ini");
        QVERIFY(!AppSettings().updateCheckEnabled());
        settings.setUpdateCheckEnabled(false);
        QCOMPARE(changed.count(), 1);
        settings.setUpdateCheckEnabled(true);
        QVERIFY(AppSettings().updateCheckEnabled());
    }

    void environmentSwitchesItOff_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("0") << QByteArray("0") << true;
        QTest::newRow("empty") << QByteArray("") << true;
    }

    void environmentSwitchesItOff()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, enabled);
        qputenv("IMG2TEXT_NO_UPDATE_CHECK", value);
        AppSettings settings;
        QCOMPARE(settings.updateCheckEnabled(), enabled);
        QCOMPARE(settings.updateCheckLocked(), !enabled);
        // Locked, the setting is left as the user had it.
        settings.setUpdateCheckEnabled(!enabled);
        qunsetenv("IMG2TEXT_NO_UPDATE_CHECK");
        QCOMPARE(AppSettings().updateCheckEnabled(), enabled ? false : true);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheckSwitch)
#include "tst_updatecheckswitch.moc"
