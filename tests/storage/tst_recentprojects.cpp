/*
 * Checks how RecentProjectsModel lists, names, removes and renames the project files in the
 * projects folder, using real files and modification times made by the helpers below. Every test
 * starts with the store's project closed and the projects folder deleted, and builds only the
 * files it needs. Rows come newest first, so each test sets modification times to fix the order.
 * Locks held through FileLock or an open store stand in for other windows, which the model must
 * mark as in use or refuse to touch.
 */
#include "AppFolders.h"
#include "OcrProjectDb.h"
#include "FileLock.h"
#include "RecentProjectsModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString path(const QString& name) { return projectsDir().absoluteFilePath(name); }

// Truncate matters when a file is rewritten shorter. A failed open fails the test, but QVERIFY
// returns only from this helper, so the caller goes on.
void writeFile(const QString& file, const QByteArray& content)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
}

// The modification time is what the model sorts by and shows as "modified". setFileTime needs an
// open file, hence the ReadWrite open.
void setModified(const QString& file, const QDateTime& time)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Expected texts are formatted with the system locale and local time, so the comparisons hold on
// any machine's locale and time zone.
QString shortText(const QDateTime& time)
{
    return QLocale::system().toString(time.toLocalTime(), QLocale::ShortFormat);
}

// A project file "<name>.brindpro" with log files, modified at the given time,
// and a manifest when one is given.
void makeProject(const QString& name, const QDateTime& modified, const QByteArray& manifest = QByteArray())
{
    const QString file = path(name + ".brindpro");
    // Each project gets three files holding "x"; with a manifest it has four. Two such projects
    // therefore make the 8 files counted in the removal and rename tests.
    for (const QString suffix : {"", "-wal", "-shm"})
        writeFile(file + suffix, "x");
    // Null and empty differ here: the default QByteArray() writes no manifest, while
    // QByteArray("") writes an empty manifest file, as the "empty file" row needs.
    if (!manifest.isNull())
        writeFile(file + ".manifest", manifest);
    // The time is set after all writes, since writing to the file would move it again. Only the
    // main file's time is set.
    setModified(file, modified);
}

// Reads one role from column 0 of every row, in row order, as strings.
QStringList column(const QAbstractItemModel& model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, 0), role).toString();
    return values;
}

} // namespace

class TestRecentProjects : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
    // A fixed local time that tests offset by seconds: +60 is one minute later, +3600 an hour,
    // +7200 two hours.
    const QDateTime m_ten = QDateTime(QDate(2026, 12, 14), QTime(10, 0));

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_tmp.isValid());
        // Set before any model or store is built, so the folders found from the environment are
        // the temporary ones.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }

    void init()
    {
        // The project is closed first so no file in the folder is held while the folder is
        // deleted. The folder is not made again here; tests that need it call mkpath, and the
        // first test relies on it being missing.
        OcrProjectDb::instance(false)->closeProject();
        projectsDir().removeRecursively();
    }

    void missingOrEmptyFolderGivesNoRows()
    {
        RecentProjectsModel missing;
        // The tester checks the model's consistency while it lives, reporting through QtTest.
        QAbstractItemModelTester tester(&missing, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(missing.rowCount(), 0);
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        RecentProjectsModel empty;
        QCOMPARE(empty.rowCount(), 0);
    }

    void namesAndProjectsInUse()
    {
        // GIVEN a project the converter made under a name, one the program
        // named, and a named one another process holds open right now
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("batch 7", m_ten, "{}");
        // A 32-hex-digit name counts as one the program gave itself, so its NameRole is empty.
        makeProject("0123456789abcdef0123456789abcdef", m_ten.addSecs(60), "{}");
        makeProject("held", m_ten.addSecs(120), "{}");
        FileLock holder; // another descriptor: to the lock, another process
        QVERIFY(holder.tryLock(projectsDir().absoluteFilePath("held.brindpro"), FileLock::Exclusive));
        // WHEN the list is read
        RecentProjectsModel model;
        // By time, "held" (+120 s) is row 0, the hex-named project (+60 s) row 1 and "batch 7" row
        // 2.
        QCOMPARE(model.rowCount(), 3);
        // THEN named projects show their name, the program's own show none
        const auto at = [&](int row, int role) { return model.data(model.index(row, 0), role); };
        QCOMPARE(at(0, RecentProjectsModel::NameRole).toString(), QStringLiteral("held"));
        QCOMPARE(at(1, RecentProjectsModel::NameRole).toString(), QString());
        QCOMPARE(at(2, RecentProjectsModel::NameRole).toString(), QStringLiteral("batch 7"));
        // AND the one held elsewhere is marked as in use
        QCOMPARE(at(0, RecentProjectsModel::InUseRole).toBool(), true);
        QCOMPARE(at(1, RecentProjectsModel::InUseRole).toBool(), false);
        QCOMPARE(at(2, RecentProjectsModel::InUseRole).toBool(), false);
    }

    void rolesAndNames()
    {
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        // "created" is seconds since the epoch in UTC; "detail" holds image names separated by a
        // newline.
        makeProject("p", m_ten, R"({"created": 1700000000, "detail": "a.png\nb.png"})");
        RecentProjectsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QHash<int, QByteArray> roles = model.roleNames();
        // Roles are keyed 1 to 7; DisplayRole and role 8 fall outside them and give invalid values
        // below.
        QCOMPARE(roles.size(), 7);
        QCOMPARE(roles.value(1), QByteArray("created"));
        QCOMPARE(roles.value(2), QByteArray("modified"));
        QCOMPARE(roles.value(3), QByteArray("detail"));
        QCOMPARE(roles.value(4), QByteArray("fn"));
        QCOMPARE(roles.value(5), QByteArray("sid"));
        QCOMPARE(roles.value(6), QByteArray("name"));
        QCOMPARE(roles.value(7), QByteArray("inUse"));
        const QModelIndex first = model.index(0, 0);
        QCOMPARE(model.data(first, 4).toString(), QStringLiteral("p.brindpro"));
        // sid is the row number, 0 for the only row.
        QCOMPARE(model.data(first, 5), QVariant(0));
        QCOMPARE(model.data(first, 3).toString(), QStringLiteral("a.png\nb.png"));
        // The manifest's UTC seconds are shown as local time in short format.
        QCOMPARE(model.data(first, 1).toString(), shortText(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)));
        QCOMPARE(model.data(first, 2).toString(), shortText(m_ten));
        QVERIFY(!model.data(first, Qt::DisplayRole).isValid());
        QCOMPARE(model.data(first, 6).toString(), QStringLiteral("p"));
        QCOMPARE(model.data(first, 7), QVariant(false));
        QVERIFY(!model.data(first, 8).isValid());
        // An invalid index and row 1, one past the only row, both give invalid values.
        QVERIFY(!model.data(QModelIndex(), 4).isValid());
        QVERIFY(!model.data(model.index(1, 0), 4).isValid());
    }

    void newestFirst()
    {
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("ten", m_ten);
        makeProject("twelve", m_ten.addSecs(7200));
        makeProject("eleven", m_ten.addSecs(3600));
        // A text file and a folder named like a project are both left out, leaving three rows.
        writeFile(path("notes.txt"), "not a project");
        QVERIFY(QDir().mkpath(path("folder.brindpro")));
        RecentProjectsModel model;
        QCOMPARE(column(model, RecentProjectsModel::FnRole),
                 (QStringList{"twelve.brindpro", "eleven.brindpro", "ten.brindpro"}));
        QCOMPARE(column(model, RecentProjectsModel::ModifiedRole),
                 (QStringList{shortText(m_ten.addSecs(7200)), shortText(m_ten.addSecs(3600)), shortText(m_ten)}));
    }

    void manifestFallbacks_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("createdFromManifest");
        QTest::addColumn<QString>("detail");
        QTest::newRow("missing") << QByteArray() << false << QString();
        // Broken JSON, an array, an empty file and a non-numeric "created" all fall back to the
        // file time. A detail that is a number, as in the "created not a number" row, gives an
        // empty detail.
        QTest::newRow("not JSON") << QByteArray("{created: 12") << false << QString();
        QTest::newRow("array") << QByteArray("[1, 2]") << false << QString();
        QTest::newRow("empty file") << QByteArray("") << false << QString();
        QTest::newRow("without created") << QByteArray(R"({"detail": "x.png"})") << false << "x.png";
        QTest::newRow("created not a number") << QByteArray(R"({"created": "soon", "detail": 3})") << false
                                              << QString();
        QTest::newRow("complete") << QByteArray(R"({"created": 1600000000, "detail": "y.png"})") << true
                                  << "y.png";
    }

    void manifestFallbacks()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(bool, createdFromManifest);
        QFETCH(QString, detail);
        // GIVEN a project whose manifest is missing, broken or partial
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("p", m_ten, manifest);
        // WHEN the list is read
        const QList<RecentProjectEntry> entries = RecentProjectsModel::listProjects();
        // THEN the entry is there; without a usable "created" it shows the file time twice
        QCOMPARE(entries.size(), 1);
        // "modified" always comes from the file time, whatever the manifest says.
        QCOMPARE(entries.first().modified, shortText(m_ten));
        QCOMPARE(entries.first().created, createdFromManifest
                                              ? shortText(QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC))
                                              : shortText(m_ten));
        QCOMPARE(entries.first().detail, detail);
    }

    void removeFirstRow()
    {
        // GIVEN three projects
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("a", m_ten.addSecs(7200), "{}");
        makeProject("b", m_ten.addSecs(3600), "{}");
        makeProject("c", m_ten, "{}");
        RecentProjectsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // WHEN row 0 is removed
        QCOMPARE(model.remove(0), QString());
        // THEN two rows remain, the former rows 1 and 2, numbered 0 and 1
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(column(model, RecentProjectsModel::FnRole), (QStringList{"b.brindpro", "c.brindpro"}));
        // sids are renumbered after removal, so "b" goes from 1 to 0 and "c" from 2 to 1.
        QCOMPARE(column(model, RecentProjectsModel::SidRole), (QStringList{"0", "1"}));
        QCOMPARE(removed.size(), 1);
        // rowsRemoved carries (parent, first, last); at(1) is the first removed row.
        QCOMPARE(removed.first().at(1).toInt(), 0);
        // AND views are told that every moved row changed
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        // AND all four files of the project are gone
        for (const QString suffix : {"", "-wal", "-shm", ".manifest"})
            QVERIFY(!QFile::exists(path("a.brindpro" + suffix)));
        QVERIFY(QFile::exists(path("b.brindpro")));
    }

    void removeOutOfRangeChangesNothing_data()
    {
        QTest::addColumn<int>("row");
        // Both a row equal to the row count and a negative row are out of range. remove returns an
        // empty string and changes nothing.
        QTest::newRow("row count") << 2;
        QTest::newRow("negative") << -1;
    }

    void removeOutOfRangeChangesNothing()
    {
        QFETCH(int, row);
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("a", m_ten.addSecs(60), "{}");
        makeProject("b", m_ten, "{}");
        RecentProjectsModel model;
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QCOMPARE(model.remove(row), QString());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(removed.size(), 0);
        // Two projects of four files each: none was deleted.
        QCOMPARE(projectsDir().entryList(QDir::Files).size(), 8);
    }

    void openProjectIsRefused()
    {
        // GIVEN the project that is open right now, and an older one
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("old", m_ten, "{}");
        OcrProjectDb* store = OcrProjectDb::instance(false);
        // The store creates this project now, so its time is later than "old" and it is row 0.
        QVERIFY2(store->openProject(QStringLiteral("open.brindpro")), qPrintable(store->lastError()));
        RecentProjectsModel model;
        QCOMPARE(column(model, RecentProjectsModel::FnRole), (QStringList{"open.brindpro", "old.brindpro"}));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // WHEN its row is removed
        const QString result = model.remove(0);
        // THEN the model refuses and says so; its files and its row stay
        QCOMPARE(result, RecentProjectsModel::openProjectRefusal());
        QVERIFY(!result.isEmpty());
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(removed.size(), 0);
        QVERIFY(QFile::exists(path("open.brindpro")));
        // The store still writes to the project, so its files were not removed from under it.
        QVERIFY(store->saveField(QStringLiteral("s"), 0, QStringLiteral("still writable"), 1));
        QVERIFY(QFile::exists(path("open.brindpro-wal")));
        // AND other rows can still go
        QCOMPARE(model.remove(1), QString());
        QVERIFY(!QFile::exists(path("old.brindpro")));
        // AND once closed, it can be removed
        store->closeProject();
        // After the close, row 0 is still open.brindpro. Closing through the store also leaves a
        // manifest, as the next test shows, and removal takes that too.
        QCOMPARE(model.remove(0), QString());
        QVERIFY(!QFile::exists(path("open.brindpro")));
        QVERIFY(!QFile::exists(path("open.brindpro.manifest")));
    }

    void manifestOfAClosedProjectIsListed()
    {
        // GIVEN a project written and closed through the store
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QStringLiteral("real.brindpro")));
        QVERIFY(store->withConnection([](Sqlite3DB& db) {
            // One source is a file URL and one a plain path; the detail lists only their base
            // names, one per line, in insertion order.
            db.execute(Sqlite3Stmt("insert into ocritem(src) values('file:///scans/one.png'), ('/two.jpg')"));
            // create_time of the ocrmodel row becomes the entry's created time.
            db.execute(Sqlite3Stmt("insert into ocrmodel(rowid, create_time) values(1, 1650000000)"));
        }));
        store->closeProject();
        // THEN its entry shows the creation time and the image names
        const QList<RecentProjectEntry> entries = RecentProjectsModel::listProjects();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().fn, QStringLiteral("real.brindpro"));
        QCOMPARE(entries.first().created, shortText(QDateTime::fromSecsSinceEpoch(1650000000, Qt::UTC)));
        QCOMPARE(entries.first().detail, QStringLiteral("one.png\ntwo.jpg"));
    }

    void renameMovesTheProjectAndItsFiles()
    {
        // GIVEN a project the program named, with its log files and manifest
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        // The manifest has no "created"; its detail must survive the move.
        makeProject("0123456789abcdef0123456789abcdef", m_ten, R"({"detail": "a.png"})");
        RecentProjectsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // WHEN it is given a name
        QCOMPARE(model.rename(0, QStringLiteral("  Invoices March ")), QString());
        // THEN the row shows it, and every file of the project moved along
        const auto at = [&](int role) { return model.data(model.index(0, 0), role).toString(); };
        QCOMPARE(at(RecentProjectsModel::NameRole), QStringLiteral("Invoices March"));
        QCOMPARE(at(RecentProjectsModel::FnRole), QStringLiteral("Invoices March.brindpro"));
        QCOMPARE(at(RecentProjectsModel::DetailRole), QStringLiteral("a.png"));
        // The one renamed row is reported by a single dataChanged.
        QCOMPARE(changed.count(), 1);
        for (const QString suffix : {"", "-wal", "-shm", ".manifest"}) {
            QVERIFY(QFile::exists(path("Invoices March.brindpro" + suffix)));
            QVERIFY(!QFile::exists(path("0123456789abcdef0123456789abcdef.brindpro" + suffix)));
        }
        // AND a new list reads the name from the folder
        const QList<RecentProjectEntry> entries = RecentProjectsModel::listProjects();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().name, QStringLiteral("Invoices March"));
        QCOMPARE(entries.first().detail, QStringLiteral("a.png"));
    }

    void renameRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("A project needs a name.");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("A project name cannot hold \"/\".");
        QTest::newRow("dot") << QStringLiteral(".hidden") << QStringLiteral("A project name cannot begin with \".\".");
        // 250 characters is over the length the model accepts.
        QTest::newRow("too long") << QString(250, QLatin1Char('n')) << QStringLiteral("This name is too long.");
        // A 32-hex-digit name is kept for program-named projects, even when no such file exists.
        QTest::newRow("program's own") << QStringLiteral("fedcba9876543210fedcba9876543210")
                                       << QStringLiteral("This name is kept for projects the program names itself.");
        // The "taken" reason names the existing file by its native path.
        QTest::newRow("taken") << QStringLiteral("other")
                               << QStringLiteral("A project of this name exists already: %1.")
                                      .arg(QDir::toNativeSeparators(path("other.brindpro")));
    }

    void renameRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("mine", m_ten.addSecs(60), "{}");
        makeProject("other", m_ten, "{}");
        RecentProjectsModel model;
        QCOMPARE(model.data(model.index(0, 0), RecentProjectsModel::FnRole).toString(), QStringLiteral("mine.brindpro"));
        // nameError checks the name alone, so a name taken in the folder passes it and only rename
        // reports the clash.
        QCOMPARE(model.nameError(name), reason.startsWith(QStringLiteral("A project of")) ? QString() : reason);
        QCOMPARE(model.rename(0, name), reason);
        // Nothing moved, and the other project is untouched.
        QCOMPARE(model.data(model.index(0, 0), RecentProjectsModel::NameRole).toString(), QStringLiteral("mine"));
        // Still two projects of four files each, so nothing was renamed or deleted.
        QCOMPARE(projectsDir().entryList(QDir::Files).size(), 8);
        QFile other(path("other.brindpro"));
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("x"));
    }

    void projectsOpenHereOrElsewhereKeepTheirName()
    {
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        makeProject("held", m_ten, "{}");
        FileLock holder; // another descriptor: to the lock, another process
        QVERIFY(holder.tryLock(path("held.brindpro"), FileLock::Exclusive));
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QStringLiteral("open.brindpro")));
        RecentProjectsModel model;
        QCOMPARE(model.rowCount(), 2);
        // The row of "held" is looked up, not assumed, since its order against the newly created
        // open.brindpro comes from file times.
        const int heldRow = model.data(model.index(0, 0), RecentProjectsModel::FnRole).toString()
                                    == QStringLiteral("held.brindpro") ? 0 : 1;
        // The held project is refused as open elsewhere, and the store's open project as open
        // here. Neither file moves and "moved" is never made.
        QVERIFY(model.rename(heldRow, QStringLiteral("moved")).contains(QStringLiteral("open in another")));
        QVERIFY(model.rename(1 - heldRow, QStringLiteral("moved")).contains(QStringLiteral("open here")));
        QVERIFY(QFile::exists(path("held.brindpro")));
        QVERIFY(QFile::exists(path("open.brindpro")));
        QVERIFY(!QFile::exists(path("moved.brindpro")));
        // Once let go, the held one can be renamed.
        holder.unlock();
        // Once the lock is released the same rename succeeds, with the model built before the
        // release.
        QCOMPARE(model.rename(heldRow, QStringLiteral("moved")), QString());
        QVERIFY(QFile::exists(path("moved.brindpro")));
        store->closeProject();
    }
};

QTEST_GUILESS_MAIN(TestRecentProjects)
#include "tst_recentprojects.moc"
