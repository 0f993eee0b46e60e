// The rows of the language list tell whether a language is installed and how
// its download is doing, and announce exactly the rows and roles that change,
// on the real catalogue with a language folder of the test's own.

#include "OcrLangDb.h"
#include "OcrLangsModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using Roles = QVector<int>;

class TestOcrLangsModelRoles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    OcrLangDb m_db;
    std::unique_ptr<OcrLangsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<QSignalSpy> m_changed;

    bool install(const QString& key)
    {
        QFile file(m_db.langFilePath(key));
        return file.open(QIODevice::WriteOnly) && file.write("data") == 4;
    }

    int rowOf(const QString& key) const { return m_model->keys().indexOf(key); }

    QVariant roleOf(const QString& key, int role) const
    {
        return m_model->data(m_model->index(rowOf(key)), role);
    }

    // The one dataChanged since the last call, as its first row, last row
    // and roles (sorted); fails when there was not exactly one.
    void takeOneChange(int* first, int* last, Roles* roles)
    {
        QCOMPARE(m_changed->count(), 1);
        const QList<QVariant> args = m_changed->takeFirst();
        *first = args.at(0).toModelIndex().row();
        *last = args.at(1).toModelIndex().row();
        *roles = args.at(2).value<Roles>();
        std::sort(roles->begin(), roles->end());
    }

    void expectChange(const QString& key, Roles expected)
    {
        int first = -1;
        int last = -1;
        Roles roles;
        takeOneChange(&first, &last, &roles);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(first, rowOf(key));
        QCOMPARE(last, rowOf(key));
        QCOMPARE(roles, expected);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("HOME", QFile::encodeName(m_root.path()));
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        QVERIFY(m_db.langFilePath("eng").startsWith(m_root.path()));
        QVERIFY(install("eng"));
    }

    void init()
    {
        m_model = std::make_unique<OcrLangsModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_changed = std::make_unique<QSignalSpy>(m_model.get(), &QAbstractItemModel::dataChanged);
    }

    void cleanup()
    {
        m_changed.reset();
        m_tester.reset();
        m_model.reset();
        for (const QString& key : {"fra", "deu", "ita"})
            QFile::remove(m_db.langFilePath(key));
    }

    void rolesAreNamed()
    {
        const QHash<int, QByteArray> roles = m_model->roleNames();
        QCOMPARE(roles.value(OcrLangsModel::RowRole), QByteArray("row"));
        QCOMPARE(roles.value(OcrLangsModel::KeyRole), QByteArray("key"));
        QCOMPARE(roles.value(OcrLangsModel::InstalledRole), QByteArray("installed"));
        QCOMPARE(roles.value(OcrLangsModel::DownloadStateRole), QByteArray("downloadState"));
        QCOMPARE(roles.value(OcrLangsModel::DownloadProgressRole), QByteArray("downloadProgress"));
        QCOMPARE(roles.value(OcrLangsModel::DownloadStatusRole), QByteArray("downloadStatus"));
        QCOMPARE(roles.value(OcrLangsModel::DownloadErrorRole), QByteArray("downloadError"));
        QCOMPARE(roles.size(), 7);
        // A new list: the installed languages come first and say so; nothing downloads.
        QCOMPARE(roleOf("eng", OcrLangsModel::InstalledRole).toBool(), true);
        QCOMPARE(roleOf("fra", OcrLangsModel::InstalledRole).toBool(), false);
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadStateRole).toInt(), int(OcrLangsModel::NotDownloaded));
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadProgressRole).toInt(), 0);
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadErrorRole).toString(), QString());
        QVERIFY(!m_model->data(QModelIndex(), OcrLangsModel::InstalledRole).isValid());
        QVERIFY(!m_model->data(m_model->index(123), OcrLangsModel::DownloadStateRole).isValid());
    }

    void aFileInstalledByHandIsFound()
    {
        // GIVEN German was copied into the language folder while the list was shown
        QVERIFY(install("deu"));
        // WHEN the list looks again THEN only German's row changed, in "installed"
        m_model->refreshInstalled();
        expectChange("deu", {OcrLangsModel::InstalledRole});
        QCOMPARE(roleOf("deu", OcrLangsModel::InstalledRole).toBool(), true);
        // AND its place in the list stays until the next search
        QVERIFY(rowOf("deu") > 1);
        // WHEN it looks again with nothing new THEN nothing is announced
        m_model->refreshInstalled();
        QCOMPARE(m_changed->count(), 0);
        // WHEN the file is removed THEN the row changes back
        QVERIFY(QFile::remove(m_db.langFilePath("deu")));
        m_model->refreshInstalled();
        expectChange("deu", {OcrLangsModel::InstalledRole});
        QCOMPARE(roleOf("deu", OcrLangsModel::InstalledRole).toBool(), false);
    }

    void refreshDataReadsTheFileAgain()
    {
        QVERIFY(install("fra"));
        m_model->refreshData(rowOf("fra"), rowOf("fra"));
        QCOMPARE(m_changed->count(), 1);
        QCOMPARE(roleOf("fra", OcrLangsModel::InstalledRole).toBool(), true);
    }

    void aDownloadReportsThroughItsRow_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("fileArrives");
        QTest::addColumn<int>("endState");
        QTest::addColumn<Roles>("endRoles");
        QTest::newRow("installed") << false << QString() << true << int(OcrLangsModel::Downloaded)
                                   << Roles{OcrLangsModel::InstalledRole, OcrLangsModel::DownloadStateRole};
        QTest::newRow("failed") << true << QString("CURL: HTTP 404") << false
                                << int(OcrLangsModel::DownloadFailed)
                                << Roles{OcrLangsModel::DownloadStateRole, OcrLangsModel::DownloadErrorRole};
    }

    void aDownloadReportsThroughItsRow()
    {
        QFETCH(bool, failed);
        QFETCH(QString, error);
        QFETCH(bool, fileArrives);
        QFETCH(int, endState);
        QFETCH(Roles, endRoles);

        // WHEN a download of French starts THEN its row is downloading
        m_model->downloadStarted("fra");
        expectChange("fra", {OcrLangsModel::DownloadStateRole});
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadStateRole).toInt(), int(OcrLangsModel::Downloading));

        // WHEN it reports progress THEN the row carries the value and the text
        m_model->downloadProgress("fra", 40, "1 M/s - 2 M of 5 M");
        expectChange("fra", {OcrLangsModel::DownloadProgressRole, OcrLangsModel::DownloadStatusRole});
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadProgressRole).toInt(), 40);
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadStatusRole).toString(), QString("1 M/s - 2 M of 5 M"));
        // AND a report that changes only the text names only the text
        m_model->downloadProgress("fra", 40, "2 M/s - 2 M of 5 M");
        expectChange("fra", {OcrLangsModel::DownloadStatusRole});
        // AND a report that changes nothing is not announced
        m_model->downloadProgress("fra", 40, "2 M/s - 2 M of 5 M");
        QCOMPARE(m_changed->count(), 0);

        // WHEN it ends
        if (fileArrives)
            QVERIFY(install("fra"));
        m_model->downloadEnded("fra", failed, error);

        // THEN the row says how, in one announcement of the roles that changed
        expectChange("fra", endRoles);
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadStateRole).toInt(), endState);
        QCOMPARE(roleOf("fra", OcrLangsModel::InstalledRole).toBool(), fileArrives);
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadErrorRole).toString(), error);
        // AND progress that arrives after the end changes nothing
        m_model->downloadProgress("fra", 90, "late");
        QCOMPARE(m_changed->count(), 0);
        QCOMPARE(roleOf("fra", OcrLangsModel::DownloadProgressRole).toInt(), 40);
        // AND no other language is downloading
        QCOMPARE(roleOf("deu", OcrLangsModel::DownloadStateRole).toInt(), int(OcrLangsModel::NotDownloaded));
    }

    void aDownloadKeepsItsStateThroughSearches()
    {
        m_model->downloadStarted("ita");
        m_changed->clear();
        // GIVEN a search that hides Italian
        m_model->searchData("deutsch");
        QCOMPARE(rowOf("ita"), -1);
        // WHEN its download reports THEN nothing is announced, as no row shows it
        m_model->downloadProgress("ita", 25, "1 M/s - 1 M of 4 M");
        QCOMPARE(m_changed->count(), 0);
        // WHEN a search shows it again THEN the row tells where the download is
        m_model->searchData("italian");
        QVERIFY(rowOf("ita") >= 0);
        QCOMPARE(roleOf("ita", OcrLangsModel::DownloadStateRole).toInt(), int(OcrLangsModel::Downloading));
        QCOMPARE(roleOf("ita", OcrLangsModel::DownloadProgressRole).toInt(), 25);
        QCOMPARE(roleOf("ita", OcrLangsModel::DownloadStatusRole).toString(), QString("1 M/s - 1 M of 4 M"));
        // AND a key the catalogue does not know is kept quietly
        m_model->downloadStarted("xyz");
        QCOMPARE(m_changed->count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOcrLangsModelRoles)
#include "tst_ocrlangsmodel_roles.moc"
