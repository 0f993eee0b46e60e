/*
 * Exercises OcrProjectDb, the process-wide store of encrypted SQLite project files, through its
 * singleton, with HOME and TMPDIR redirected to temporary folders in initTestCase. The first test
 * has to run before any other because it observes the single lazy start that instance(true) makes.
 * Before every later test, init() closes the store and deletes the projects folder, so each test
 * starts from nothing. The tests cover project naming and pruning, schema creation, manifests
 * written on close, item and field operations, transactions, wrong keys and damaged files, and
 * concurrent writers. Two tests run the storage_helper program named by STORAGE_HELPER when they
 * need a fresh process or a writer that gets killed.
 */
#include "AppConfig.h"
#include "AppFolders.h"
#include "OcrProjectDb.h"
#include "Sqlite3DB.h"
#include "Sqlite3Exception.h"
#include "Sqlite3Record.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Names of new projects are 32 lowercase hexadecimal digits plus the .brindpro suffix.
const QRegularExpression kProjectName(QStringLiteral("^[0-9a-f]{32}\\.brindpro$"));

// The same object instance(true) returns, as firstInstanceStartsANewProject checks. The helpers
// pass false and work on whatever project the test has opened.
OcrProjectDb* store() { return OcrProjectDb::instance(false); }

QStringList projectFiles()
{
    // Only plain files ending in .brindpro count, so -wal, -shm and .manifest files and folders
    // are ignored. Sorting by name makes two listings comparable with QCOMPARE.
    return projectsDir().entryList(QStringList{QStringLiteral("*.brindpro")}, QDir::Files, QDir::Name);
}

// Stores an item row the way the item's save does: an item that has a row
// keeps its rowid.
void insertItem(const QString& src, const QString& html = QString())
{
    // withConnection returns false when no project is open or when the callback throws. QVERIFY2
    // in a helper only returns from the helper, but it still marks the test as failed.
    const bool ok = store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Record record;
        // rowidIn yields 0 for an unknown src. Passing the existing rowid makes "replace into"
        // rewrite the same row, which itemAndFieldOperations checks (rowid 2 after b is saved
        // again) and the manifest test relies on for item order.
        if (const int rowid = OcrProjectDb::rowidIn(db, src))
            record.set(QStringLiteral("rowid"), rowid);
        record.set(QStringLiteral("src"), src);
        record.set(QStringLiteral("html"), html);
        record.set(QStringLiteral("is_running"), false);
        db.execute(buildInsert(record, QStringLiteral("ocritem"), QStringLiteral("replace into")));
    });
    QVERIFY2(ok, qPrintable(store()->lastError()));
}

void insertModelRow(int createTime)
{
    const bool ok = store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Record record;
        // The settings table holds a single row at rowid 1. Its create_time reappears as "created"
        // in the manifest.
        record.set(QStringLiteral("rowid"), 1);
        record.set(QStringLiteral("create_time"), createTime);
        record.set(QStringLiteral("mainlang"), QStringLiteral("eng"));
        db.execute(buildInsert(record, QStringLiteral("ocrmodel"), QStringLiteral("replace into")));
    });
    QVERIFY2(ok, qPrintable(store()->lastError()));
}

// ifield -> val of the item's fields, in position order.
QStringList fieldsOf(const QString& src)
{
    QStringList fields;
    // The result is not checked: with no project open, the list simply stays empty.
    store()->withConnection([&](Sqlite3DB& db) {
        // An unknown src gives item 0, so this would list fields stored under iitem 0.
        const int item = OcrProjectDb::rowidIn(db, src);
        Sqlite3Row row = db.query(
            Sqlite3Stmt("select ifield, val from ocritem_field where iitem=? order by ifield asc").bindInt(item));
        while (row.next())
            fields << QStringLiteral("%1:%2").arg(row.getInt(0)).arg(row.getText(1));
    });
    return fields;
}

QString scalar(const char* sql)
{
    QString value;
    const bool ok = store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt(sql));
        if (row.next())
            value = row.getText(0);
        // throwIfFailed turns a step error into an exception, so withConnection returns false. The
        // caller then gets "<error: ...>" in the compared text instead of a misleading empty
        // string.
        row.throwIfFailed();
    });
    return ok ? value : QStringLiteral("<error: %1>").arg(store()->lastError());
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as empty. The encryption and race tests rely on this for -wal files
    // that closing has removed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProjectDb : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;

    // projectsDir() is derived from HOME, so this resolves inside m_home once initTestCase has
    // run.
    QString projectPath(const QString& name) const { return projectsDir().absoluteFilePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_tmp.isValid());
        // HOME and TMPDIR are set before the store is first touched, so the projects folder and
        // the key file land in the temporary folders.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        // Unset so the key comes from the per-user key file, which the first test checks for.
        qunsetenv("IMG2TEXT_PROJECT_KEY");
    }

    // Must run first: the first lazy open of the process.
    void firstInstanceStartsANewProject()
    {
        // GIVEN no projects folder
        QVERIFY(!projectsDir().exists());
        // WHEN the store is asked for with a project
        OcrProjectDb* db = OcrProjectDb::instance(true);
        // THEN a new project file is open, named by 32 hexadecimal digits
        QVERIFY2(db->isOpen(), qPrintable(db->lastError()));
        QCOMPARE(db, store());
        const QStringList files = projectFiles();
        QCOMPARE(files.size(), 1);
        // The file name is printed on a mismatch so the failure shows what was generated.
        QVERIFY2(kProjectName.match(files.first()).hasMatch(), qPrintable(files.first()));
        QCOMPARE(db->filePath(), projectPath(files.first()));
        // AND it holds the three tables, in write-ahead-log mode, with both log files
        QCOMPARE(scalar("select group_concat(name) from (select name from sqlite_master where type='table' "
                        "order by name)"),
                 QStringLiteral("ocritem,ocritem_field,ocrmodel"));
        QCOMPARE(scalar("PRAGMA journal_mode"), QStringLiteral("wal"));
        // Both log files exist while the project is open; closing removes the -wal file, as the
        // manifest test checks.
        QVERIFY(QFile::exists(db->filePath() + "-wal"));
        QVERIFY(QFile::exists(db->filePath() + "-shm"));
        // AND the key came from the per-user key file
        QVERIFY(QFile::exists(AppConfig::projectKeyPath()));
        // AND asking again keeps the same project
        QCOMPARE(OcrProjectDb::instance(true)->filePath(), db->filePath());
    }

    void init()
    {
        // Skipped for the first test: closedStoreStartsNoProjectLazily shows that after
        // closeProject instance(true) no longer starts a project, so closing here would disable
        // the very lazy start that test observes.
        if (QByteArray(QTest::currentTestFunction()) == "firstInstanceStartsANewProject")
            return;
        // Closing before deleting keeps the files from vanishing under an open connection, and
        // closing also writes the manifest of the previous project.
        store()->closeProject();
        projectsDir().removeRecursively();
    }

    void closedStoreStartsNoProjectLazily()
    {
        // GIVEN a store closed for the program's exit
        QVERIFY(store()->openProject(QString()));
        store()->closeProject();
        const QStringList before = projectFiles();
        // WHEN a late worker asks for a project
        OcrProjectDb* db = OcrProjectDb::instance(true);
        // THEN none is started, and writes fail
        QVERIFY(!db->isOpen());
        QCOMPARE(projectFiles(), before);
        QVERIFY(!db->saveField(QStringLiteral("a"), 0, QStringLiteral("x"), 1));
        QCOMPARE(db->lastError(), QStringLiteral("invalid db."));
        // AND an explicit open works again
        QVERIFY(db->openProject(QString()));
        // After the explicit open, instance(true) returns an open store again.
        QVERIFY(OcrProjectDb::instance(true)->isOpen());
    }

    void operationsWithoutProjectFail_data()
    {
        // Each number selects a case of the switch in the test body.
        QTest::addColumn<int>("operation");
        QTest::newRow("saveField") << 0;
        QTest::newRow("removeField") << 1;
        QTest::newRow("removeItem") << 2;
        QTest::newRow("updateHtml") << 3;
        QTest::newRow("rowidOf") << 4;
        QTest::newRow("withConnection") << 5;
    }

    void operationsWithoutProjectFail()
    {
        QFETCH(int, operation);
        // GIVEN no open project (an open that failed)
        QDir().mkpath(projectsDir().absolutePath());
        // 11 bytes repeated 200 times, 2200 bytes of text that no key can decrypt, so the open
        // fails.
        writeFile(projectPath(QStringLiteral("broken.brindpro")), QByteArray("no database").repeated(200));
        QVERIFY(!store()->openProject(QStringLiteral("broken.brindpro")));
        QVERIFY(!store()->isOpen());
        const QStringList before = projectFiles();
        // Clearing the error proves that the operation itself set "invalid db." rather than the
        // failed open.
        store()->setLastError(QString());
        // WHEN an operation runs
        const QString src = QStringLiteral("file:///a.png");
        bool ok = true;
        switch (operation) {
        case 0: ok = store()->saveField(src, 0, QStringLiteral("x"), 50); break;
        case 1: ok = store()->removeField(src, 0); break;
        case 2: ok = store()->removeItem(src); break;
        case 3: ok = store()->updateHtml(src, QStringLiteral("<div>x</div>")); break;
        // rowidOf signals failure by returning 0.
        case 4: ok = store()->rowidOf(src) != 0; break;
        case 5: ok = store()->withConnection([](Sqlite3DB&) {}); break;
        }
        // THEN it fails with "invalid db." and touches no file
        QVERIFY(!ok);
        QCOMPARE(store()->lastError(), QStringLiteral("invalid db."));
        QCOMPARE(projectFiles(), before);
        QCOMPARE(store()->filePath(), QString());
    }

    // Twelve old projects plus the new one would make 13. The three oldest go, 12 - 3 + 1 = 10,
    // and their manifests are kept.
    void newProjectPrunesToTen()
    {
        // GIVEN 12 project files with log files and manifests, one hour apart
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        QStringList byAge; // oldest first
        for (int i = 0; i < 12; ++i) {
            // Zero-padded to 32 decimal digits, so every name has the length of a generated one.
            const QString name = QStringLiteral("%1.brindpro").arg(i, 32, 10, QLatin1Char('0'));
            for (const QString suffix : {"", "-wal", "-shm", ".manifest"}) {
                writeFile(projectPath(name + suffix), "x");
                QFile file(projectPath(name + suffix));
                // setFileTime needs an open file, so each file is reopened after writing.
                QVERIFY(file.open(QIODevice::ReadWrite));
                // File i is i hours newer than base, so i = 0 is the oldest.
                QVERIFY(file.setFileTime(base.addSecs(3600 * i), QFileDevice::FileModificationTime));
            }
            byAge << name;
        }
        // WHEN a new project is started
        QVERIFY2(store()->openProject(QString()), qPrintable(store()->lastError()));
        // THEN the 3 oldest are gone with their log files, their manifests stay
        const QStringList files = projectFiles();
        QCOMPARE(files.size(), 10);
        for (int i = 0; i < 12; ++i) {
            const QString path = projectPath(byAge.at(i));
            // Only the first three by age (i = 0, 1, 2) are removed.
            const bool kept = i >= 3;
            QCOMPARE(QFile::exists(path), kept);
            QCOMPARE(QFile::exists(path + "-wal"), kept);
            QCOMPARE(QFile::exists(path + "-shm"), kept);
            QVERIFY(QFile::exists(path + ".manifest"));
        }
        // The new project is one of the ten kept.
        QVERIFY(files.contains(QFileInfo(store()->filePath()).fileName()));
    }

    void missingNamedProjectIsCreated()
    {
        QVERIFY2(store()->openProject(QStringLiteral("named.brindpro")), qPrintable(store()->lastError()));
        QCOMPARE(store()->filePath(), projectPath(QStringLiteral("named.brindpro")));
        // A missing named file is created with the three tables and no items.
        QCOMPARE(scalar("select count(*) from sqlite_master where type='table'"), QStringLiteral("3"));
        QCOMPARE(scalar("select count(*) from ocritem"), QStringLiteral("0"));
    }

    void emptyExistingFileGetsTheSchema()
    {
        // A file left empty by a crash right after it was created.
        QDir().mkpath(projectsDir().absolutePath());
        // A zero-byte file must get the schema rather than be refused.
        writeFile(projectPath(QStringLiteral("empty.brindpro")), QByteArray());
        QVERIFY2(store()->openProject(QStringLiteral("empty.brindpro")), qPrintable(store()->lastError()));
        QCOMPARE(scalar("select count(*) from sqlite_master where type='table'"), QStringLiteral("3"));
    }

    void manifestIsWrittenWhenTheProjectCloses()
    {
        // GIVEN a project with a settings row and three items
        QVERIFY(store()->openProject(QStringLiteral("first.brindpro")));
        // 1700000000 becomes the manifest's "created" value.
        insertModelRow(1700000000);
        // The encoded %20 is expected back as a space in the manifest's file name.
        insertItem(QStringLiteral("file:///home/u/scans/b%20c.png"));
        insertItem(QStringLiteral("/home/u/a.png"));
        insertItem(QStringLiteral("file:///tmp/z.jpg"));
        insertItem(QStringLiteral("/home/u/a.png")); // saved again, keeps its place
        // WHEN another project is opened
        QVERIFY(store()->openProject(QStringLiteral("second.brindpro")));
        // THEN the first project's manifest lists created, then the names in item order
        const QByteArray text = readFile(projectPath(QStringLiteral("first.brindpro.manifest")));
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        QVERIFY(doc.isObject());
        // QJsonObject::keys() is sorted, so the written order of the keys is checked on the raw
        // text below.
        QCOMPARE(doc.object().keys(), (QStringList{"created", "detail"}));
        QVERIFY(text.indexOf("\"created\"") < text.indexOf("\"detail\""));
        // Four spaces before a key means the indented JSON form.
        QVERIFY(text.contains("\n    \"")); // indented form
        QCOMPARE(doc.object().value("created").toDouble(), 1700000000.0);
        // Only the file names are listed, decoded from file URLs or taken from plain paths, one
        // per line in rowid order. The repeated a.png stays second because its row was rewritten
        // in place.
        QCOMPARE(doc.object().value("detail").toString(), QStringLiteral("b c.png\na.png\nz.jpg"));

        // AND a project without a settings row has no "created"
        insertItem(QStringLiteral("/x/only.png"));
        store()->closeProject();
        const QJsonObject second =
            QJsonDocument::fromJson(readFile(projectPath(QStringLiteral("second.brindpro.manifest")))).object();
        QCOMPARE(second.keys(), QStringList{"detail"});
        QCOMPARE(second.value("detail").toString(), QStringLiteral("only.png"));
        // AND closing checkpoints and removes the log files
        QVERIFY(!QFile::exists(projectPath(QStringLiteral("second.brindpro-wal"))));
    }

    void itemAndFieldOperations()
    {
        QVERIFY(store()->openProject(QString()));
        const QString a = QStringLiteral("file:///a.png");
        const QString b = QStringLiteral("file:///b.png");
        insertItem(a);
        insertItem(b);
        // rowidOf
        QCOMPARE(store()->rowidOf(a), 1);
        // Rowids follow insertion order: a is 1 and b is 2.
        QCOMPARE(store()->rowidOf(b), 2);
        QCOMPARE(store()->rowidOf(QStringLiteral("file:///none.png")), 0);
        // saveField stores and replaces by position
        QVERIFY(store()->saveField(a, 0, QStringLiteral("one"), 90));
        QVERIFY(store()->saveField(a, 1, QStringLiteral("two"), 80));
        // Saving position 0 again replaces its value and confidence instead of adding a row.
        QVERIFY(store()->saveField(a, 0, QStringLiteral("uno"), 70));
        QVERIFY(store()->saveField(b, 0, QStringLiteral("bee"), 60));
        QCOMPARE(fieldsOf(a), (QStringList{"0:uno", "1:two"}));
        QCOMPARE(scalar("select conf from ocritem_field where iitem=1 and ifield=0"), QStringLiteral("70"));
        // updateHtml, also without a matching row
        QVERIFY(store()->updateHtml(a, QStringLiteral("<div>h\u00e9</div>")));
        QCOMPARE(scalar("select html from ocritem where rowid=1"), QStringLiteral("<div>h\u00e9</div>"));
        // An unknown src matches no row, which still counts as success.
        QVERIFY(store()->updateHtml(QStringLiteral("file:///none.png"), QStringLiteral("x")));
        // removeItem takes the row and its fields
        QVERIFY(store()->removeItem(a));
        QCOMPARE(store()->rowidOf(a), 0);
        // Removing an item also removes its fields.
        QCOMPARE(scalar("select count(*) from ocritem_field where iitem=1"), QStringLiteral("0"));
        QCOMPARE(fieldsOf(b), QStringList{"0:bee"});
        // an item saved again keeps its rowid
        insertItem(b, QStringLiteral("again"));
        QCOMPARE(store()->rowidOf(b), 2);
    }

    void removeFieldRenumbersLaterFields_data()
    {
        QTest::addColumn<QList<int>>("insertOrder");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("expected");
        // For example, fields 0 to 3 with field 1 removed: f0 stays at 0, f2 moves to 1 and f3
        // moves to 2.
        QTest::newRow("middle") << QList<int>{0, 1, 2, 3} << 1 << QStringList{"0:f0", "1:f2", "2:f3"};
        QTest::newRow("middle, stored backwards") << QList<int>{3, 2, 1, 0} << 1
                                                  << QStringList{"0:f0", "1:f2", "2:f3"};
        QTest::newRow("stored shuffled") << QList<int>{2, 0, 3, 1} << 0 << QStringList{"0:f1", "1:f2", "2:f3"};
        QTest::newRow("last") << QList<int>{0, 1, 2, 3} << 3 << QStringList{"0:f0", "1:f1", "2:f2"};
        // Removing a position that does not exist changes nothing and still succeeds.
        QTest::newRow("missing position") << QList<int>{0, 1} << 5 << QStringList{"0:f0", "1:f1"};
    }

    void removeFieldRenumbersLaterFields()
    {
        QFETCH(QList<int>, insertOrder);
        QFETCH(int, removed);
        QFETCH(QStringList, expected);
        // GIVEN an item with fields, and a second item whose fields must not move
        QVERIFY(store()->openProject(QString()));
        const QString src = QStringLiteral("file:///page.png");
        insertItem(QStringLiteral("file:///other.png"));
        insertItem(src);
        for (int position : insertOrder)
            QVERIFY(store()->saveField(src, position, QStringLiteral("f%1").arg(position), 90));
        // Field 2 of the other item lies above most removed positions, so it catches renumbering
        // that is not limited to one item.
        QVERIFY(store()->saveField(QStringLiteral("file:///other.png"), 2, QStringLiteral("o2"), 90));
        // WHEN one field is removed
        QVERIFY2(store()->removeField(src, removed), qPrintable(store()->lastError()));
        // THEN the later fields moved down by one
        QCOMPARE(fieldsOf(src), expected);
        QCOMPARE(fieldsOf(QStringLiteral("file:///other.png")), QStringList{"2:o2"});
    }

    // A store call made inside the store's own callback on the same thread must fail at once with
    // an error text instead of waiting on the connection it already holds. The outer call still
    // succeeds and the project stays open.
    void reentryFailsInsteadOfDeadlocking()
    {
        QVERIFY(store()->openProject(QString()));
        int inner = -1;
        QString innerError;
        const bool ok = store()->withConnection([&](Sqlite3DB&) {
            inner = store()->rowidOf(QStringLiteral("x"));
            innerError = store()->lastError();
        });
        QVERIFY(ok);
        QCOMPARE(inner, 0);
        QVERIFY(innerError.contains(QLatin1String("inside one of its own operations")));
        QVERIFY(store()->isOpen());
    }

    void failedTransactionLeavesNothing()
    {
        QVERIFY(store()->openProject(QString()));
        const bool ok = store()->withConnection([](Sqlite3DB& db) {
            // The failing insert throws out of inTransaction and then out of withConnection, which
            // returns false with SQLite's message.
            OcrProjectDb::inTransaction(db, [&] {
                OcrProjectDb::storeField(db, 1, 0, QStringLiteral("kept?"), 1);
                db.execute(Sqlite3Stmt("insert into nosuch values(1)"));
            });
        });
        QVERIFY(!ok);
        QCOMPARE(store()->lastError(), QStringLiteral("no such table: nosuch"));
        // The field stored before the failure was rolled back.
        QCOMPARE(scalar("select count(*) from ocritem_field"), QStringLiteral("0"));
        // A later write works, so no transaction was left open on the connection.
        QVERIFY(store()->saveField(QStringLiteral("a"), 0, QStringLiteral("after"), 1));
    }

    void languageText()
    {
        QCOMPARE(OcrProjectDb::joinLangs({"deu", "fra"}), QStringLiteral("deu+fra"));
        QCOMPARE(OcrProjectDb::joinLangs({}), QString());
        // Empty parts between "+" separators are dropped.
        QCOMPARE(OcrProjectDb::splitLangs(QStringLiteral("+deu++fra")), (QStringList{"deu", "fra"}));
        QCOMPARE(OcrProjectDb::splitLangs(QString()), QStringList());
    }

    void newProjectFileNamesAreDigests()
    {
        QSet<QString> names;
        for (int i = 0; i < 200; ++i) {
            const QString name = OcrProjectDb::newProjectFileName();
            QVERIFY2(kProjectName.match(name).hasMatch(), qPrintable(name));
            names.insert(name);
        }
        // 200 calls give 200 different names.
        QCOMPARE(names.size(), 200);
    }

    void wrongKeyFailsOnFirstRead()
    {
        // GIVEN a project file made with another key
        QDir().mkpath(projectsDir().absolutePath());
        const QString path = projectPath(QStringLiteral("foreign.brindpro"));
        {
            Sqlite3DB other;
            // A 24-byte key, the same length as the real project key but different, so the file is
            // a valid encrypted database that this store cannot read.
            other.open(path, QByteArray(24, 'k'), Sqlite3DB::OpenReadWriteCreate);
            // The block closes this connection before the store opens the file.
            QCOMPARE(other.exec(OcrProjectDb::schemaScript()), 0);
        }
        // WHEN it is opened
        // THEN the open fails with a sentence about the user's file (SQLite's
        // own words go to the log) and no project is open
        QVERIFY(!store()->openProject(QStringLiteral("foreign.brindpro")));
        QCOMPARE(store()->lastError(),
                 QStringLiteral("This file is not an img2text project, or it is damaged: %1.").arg(path));
        // lastOpenFailure classifies the failure, separately from the text.
        QCOMPARE(store()->lastOpenFailure(), OcrProjectDb::OpenFailure::NotAProject);
        QVERIFY(!store()->isOpen());
        QVERIFY(!store()->updateHtml(QStringLiteral("a"), QStringLiteral("b")));
        // After a failed open, the store behaves as if no project were open.
        QCOMPARE(store()->lastError(), QStringLiteral("invalid db."));
    }

    void badProjectFilesGiveAClearError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("text file") << 0;
        QTest::newRow("truncated to 100 bytes") << 1;
        QTest::newRow("truncated to 3 pages") << 2;
        QTest::newRow("a folder") << 3;
    }

    void badProjectFilesGiveAClearError()
    {
        QFETCH(int, kind);
        // GIVEN a real project with some content, then damaged
        QVERIFY(store()->openProject(QStringLiteral("victim.brindpro")));
        for (int i = 0; i < 40; ++i)
            insertItem(QStringLiteral("file:///p%1.png").arg(i), QString(500, QLatin1Char('h')));
        store()->closeProject();
        const QString path = projectPath(QStringLiteral("victim.brindpro"));
        const QByteArray whole = readFile(path);
        QVERIFY(whole.size() > 8 * 1024);
        switch (kind) {
        case 0: writeFile(path, "not a database\n"); break;
        case 1: writeFile(path, whole.left(100)); break;
        case 2: writeFile(path, whole.left(3 * 1024)); break;
        case 3: QFile::remove(path); QVERIFY(QDir().mkpath(path)); break;
        }
        // WHEN it is opened and read
        const bool opened = store()->openProject(QStringLiteral("victim.brindpro"));
        // Damage may surface at the open or only at the first read, so both count as one failure.
        const bool read = opened && store()->withConnection([](Sqlite3DB& db) {
            Sqlite3Row row = db.query(Sqlite3Stmt("select src, html from ocritem"));
            while (row.next()) {}
            row.throwIfFailed();
        });
        // THEN it fails with a clear error text, and nothing crashed
        QVERIFY(!read);
        QVERIFY(!store()->lastError().isEmpty());
        // The text must come from the open or the read itself, not the generic "invalid db." used
        // when no project is open.
        QVERIFY2(store()->lastError() != QLatin1String("invalid db."), qPrintable(store()->lastError()));
        qInfo().noquote() << "error text:" << store()->lastError();
    }

    void uncreatableProjectsFolderFails()
    {
        // GIVEN a file where the projects folder belongs
        QVERIFY(appDir(true).exists());
        // A plain file at the projects folder's path makes creating the folder fail.
        writeFile(projectsDir().absolutePath(), "in the way");
        // WHEN a new project is started
        // THEN it fails with a clear text
        QVERIFY(!store()->openProject(QString()));
        QVERIFY2(store()->lastError().startsWith(QLatin1String("cannot create the projects folder ")),
                 qPrintable(store()->lastError()));
        QVERIFY(!store()->isOpen());
        // The blocking file is removed so later tests can create the folder.
        QFile::remove(projectsDir().absolutePath());
    }

    void projectFileIsEncrypted()
    {
        // GIVEN texts written through the store
        QVERIFY(store()->openProject(QStringLiteral("enc.brindpro")));
        const QString marker = QStringLiteral("marker-enc-53c1");
        insertItem(QStringLiteral("file:///%1-src.png").arg(marker), marker + "-html");
        QVERIFY(store()->saveField(QStringLiteral("file:///%1-src.png").arg(marker), 0, marker + "-field", 90));
        const QString path = store()->filePath();
        // THEN neither the database nor its log holds them, open or closed
        for (int closed = 0; closed < 2; ++closed) {
            for (const QString suffix : {"", "-wal"}) {
                const QByteArray bytes = readFile(path + suffix);
                // Neither the marker text nor part of it may appear in the database or its log.
                QVERIFY(!bytes.contains("marker-enc"));
            }
            store()->closeProject();
        }
        // An encrypted file lacks the plain SQLite header text.
        QVERIFY(!readFile(path).startsWith("SQLite format 3"));
        // AND SQLite without the key cannot read it
        Sqlite3DB plain;
        plain.open(path, QByteArray(), Sqlite3DB::OpenReadWrite);
        // Opening succeeds without a key, but the first query fails and throws.
        QVERIFY_EXCEPTION_THROWN(plain.query(Sqlite3Stmt("select * from ocritem")), Sqlite3Exception);
    }

    void writersRaceAgainstClosing()
    {
        // GIVEN four threads writing fields through the store
        QVERIFY(store()->openProject(QStringLiteral("race-a.brindpro")));
        constexpr int kWriters = 4;
        std::atomic<bool> stop{false};
        std::atomic<bool> closedForGood{false};
        std::atomic<int> writesAfterClose{0};
        std::vector<std::vector<int>> written(kWriters);
        std::vector<QStringList> badErrors(kWriters);
        std::vector<std::thread> writers;
        for (int k = 0; k < kWriters; ++k) {
            writers.emplace_back([&, k] {
                for (int i = 0; !stop.load(); ++i) {
                    const bool sawClosed = closedForGood.load();
                    // Positions are unique per writer and iteration, so each stored ifield can be
                    // traced to the single write that made it.
                    const int position = k * 1000000 + i;
                    const QString src = QStringLiteral("file:///w%1.png").arg(k);
                    // Every third iteration updates the HTML instead. Such writes are not
                    // recorded, because they leave no field row.
                    const bool ok = (i % 3 == 2) ? store()->updateHtml(src, QStringLiteral("x"))
                                                 : store()->saveField(src, position, QStringLiteral("v%1").arg(position), 50);
                    // sawClosed is read before the write, so a write that succeeds after it has
                    // seen the final close is counted as a write after close.
                    if (ok && sawClosed)
                        ++writesAfterClose;
                    if (ok && i % 3 != 2)
                        written[k].push_back(position);
                    if (!ok) {
                        const QString error = store()->lastError();
                        if (error != QLatin1String("invalid db."))
                            badErrors[k] << error;
                    }
                }
            });
        }
        // WHEN another thread closes and reopens projects again and again
        for (int round = 0; round < 40; ++round) {
            store()->closeProject();
            QThread::msleep(1);
            // Even rounds open race-b and odd rounds open race-a, so writes land in both files.
            QVERIFY(store()->openProject(round % 2 ? QStringLiteral("race-a.brindpro")
                                                   : QStringLiteral("race-b.brindpro")));
            QThread::msleep(3);
        }
        store()->closeProject();
        closedForGood = true;
        const QString a = projectPath(QStringLiteral("race-a.brindpro"));
        const QString b = projectPath(QStringLiteral("race-b.brindpro"));
        // Taken right after the final close. The files must stay the same while the writers keep
        // trying for another 200 ms.
        const QByteArray snapshot = readFile(a) + readFile(b) + readFile(a + "-wal") + readFile(b + "-wal");
        QThread::msleep(200);
        stop = true;
        for (std::thread& writer : writers)
            writer.join();

        // THEN only "invalid db." failures happened, and nothing was written after the close
        for (const QStringList& errors : badErrors)
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
        QCOMPARE(writesAfterClose.load(), 0);
        QCOMPARE(readFile(a) + readFile(b) + readFile(a + "-wal") + readFile(b + "-wal"), snapshot);
        // AND every write that returned true is in one of the two projects
        QSet<int> expected;
        for (const std::vector<int>& positions : written)
            for (int position : positions)
                expected.insert(position);
        QVERIFY(!expected.isEmpty());
        QSet<int> stored;
        // Each file is reopened in turn to collect the field positions actually stored.
        for (const QString& name : {QStringLiteral("race-a.brindpro"), QStringLiteral("race-b.brindpro")}) {
            QVERIFY(store()->openProject(name));
            QVERIFY(store()->withConnection([&](Sqlite3DB& db) {
                Sqlite3Row row = db.query(Sqlite3Stmt("select ifield from ocritem_field"));
                while (row.next())
                    stored.insert(row.getInt(0));
                row.throwIfFailed();
            }));
            QCOMPARE(scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
        }
        // Every saveField that returned true is stored, and nothing else is.
        QCOMPARE(stored, expected);
        qInfo() << "writes stored:" << expected.size();
    }

    void missingKeyFailsClearly()
    {
        // The key is decoded once per process, so a fresh process checks this.
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("IMG2TEXT_PROJECT_KEY"), QStringLiteral("not-a-key"));
        helper.setProcessEnvironment(env);
        helper.start(QString::fromLocal8Bit(qgetenv("STORAGE_HELPER")), {QStringLiteral("open")});
        QVERIFY(helper.waitForFinished(60000));
        const QString out = QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
        QVERIFY2(out.startsWith(QLatin1String("failed: no project key: ")), qPrintable(out));
    }

    void killedWriterLosesNoReturnedRow()
    {
        // GIVEN a child process writing one row after another
        QVERIFY(store()->openProject(QStringLiteral("crash.brindpro")));
        store()->closeProject();
        QProcess writer;
        writer.start(QString::fromLocal8Bit(qgetenv("STORAGE_HELPER")),
                     {QStringLiteral("write"), QStringLiteral("crash.brindpro")});
        QVERIFY(writer.waitForStarted());
        int confirmed = -1;
        QByteArray pending;
        // Reads until at least 300 writes are confirmed, or until the helper stops.
        while (confirmed < 300 && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(10000);
            pending += writer.readAllStandardOutput();
            // Only complete lines are parsed, and the tail without a newline waits in pending. For
            // example, "ok 1\nok 2\nok" yields "ok 1", "ok 2" and an empty line, and keeps "ok".
            // Without a newline, end is -1 and nothing is parsed.
            const int end = pending.lastIndexOf('\n');
            const QList<QByteArray> lines = pending.left(end + 1).split('\n');
            pending = pending.mid(end + 1);
            for (const QByteArray& line : lines) {
                QVERIFY2(line.isEmpty() || line.startsWith("ok "), line.constData());
                if (line.startsWith("ok "))
                    confirmed = line.mid(3).toInt();
            }
        }
        // WHEN it is killed in the middle of its writes
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished(30000));
        // Lines printed before the kill but not yet read can raise confirmed further.
        pending += writer.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n'))
            if (line.startsWith("ok "))
                confirmed = line.mid(3).toInt();
        QVERIFY(confirmed >= 300);
        QVERIFY(QFile::exists(projectPath(QStringLiteral("crash.brindpro-wal"))));
        // THEN every row whose write had returned is there, and the file is sound
        QVERIFY2(store()->openProject(QStringLiteral("crash.brindpro")), qPrintable(store()->lastError()));
        QCOMPARE(scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
        QString counts;
        store()->withConnection([&](Sqlite3DB& db) {
            // The helper never stores an item row, so its fields sit under iitem 0. Rows past
            // confirmed may exist because they were written before their line was printed, so the
            // count is limited to ifield <= confirmed.
            Sqlite3Row row = db.query(Sqlite3Stmt("select count(*), min(ifield), max(ifield) from ocritem_field "
                                                  "where iitem=0 and ifield<=?").bindInt(confirmed));
            if (row.next())
                counts = QStringLiteral("%1 %2 %3").arg(row.getInt(0)).arg(row.getInt(1)).arg(row.getInt(2));
        });
        // Positions 0 to confirmed must all be present. For example, confirmed = 312 gives "313 0
        // 312".
        QCOMPARE(counts, QStringLiteral("%1 0 %2").arg(confirmed + 1).arg(confirmed));
        // The helper writes the value "row <n>" at position n.
        QCOMPARE(scalar("select val from ocritem_field where iitem=0 and ifield=0"), QStringLiteral("row 0"));
    }
};

QTEST_GUILESS_MAIN(TestProjectDb)
#include "tst_projectdb.moc"
