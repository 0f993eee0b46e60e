// What the image list does when the project cannot be written or read to
// the end: a failed save is shown on the item and in the window and the
// text stays in memory until a later save succeeds; a load that stops
// part-way still brings every listed item to an end.
#include "TestProfile.h"

#include "ItemStore.h"
#include "ListModeEditFieldsModel.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "AppConfig.h"
#include "OcrProjectDb.h"
#include "Sqlite3DB.h"
#include "Sqlite3Exception.h"
#include "Sqlite3Record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include <sys/mount.h>

namespace {

ImgUrlInputItem input(const QString& src)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = src;
    return in;
}

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

QByteArray projectKey()
{
    return QByteArray::fromBase64(AppConfig::projectKey());
}

bool waitUntilAllFinished(const OcrImgModel& model)
{
    return QTest::qWaitFor([&] { return model.total() > 0 && model.totalFinished() == model.total(); },
                           180000);
}

// One column of the item's row in the open project ("<none>" without a row).
QString stored(const QString& src, const char* column)
{
    QString value = QStringLiteral("<none>");
    const bool ok = store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(
            Sqlite3Stmt(QStringLiteral("select %1 from ocritem where src=?").arg(QLatin1String(column)))
                .bindText(src));
        if (row.next())
            value = row.getText(0);
    });
    return ok ? value : QStringLiteral("<error: %1>").arg(store()->lastError());
}

// A second connection that holds the project's write lock, as another writer
// would: every write of the store fails with SQLite's "database is locked"
// until it lets go.
// The item's list-mode fields as the open project holds them.
QList<OcrImgItemField> storedFields(const QString& src)
{
    QList<OcrImgItemField> fields;
    store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(
            Sqlite3Stmt(QStringLiteral("select val, conf from ocritem_field where iitem=(select rowid from "
                                       "ocritem where src=?) order by ifield"))
                .bindText(src));
        while (row.next())
            fields << OcrImgItemField{row.getText(0), row.getInt(1)};
    });
    return fields;
}

class WriteBlocker
{
public:
    explicit WriteBlocker(const QString& path)
    {
        m_db.open(path, projectKey(), Sqlite3DB::OpenReadWrite);
        QString error;
        m_db.exec(QStringLiteral("PRAGMA busy_timeout=60000;"));
        m_held = m_db.exec(QStringLiteral("BEGIN IMMEDIATE;"), &error) == 0;
        if (!m_held)
            qWarning() << "cannot take the write lock:" << error;
    }
    bool isHeld() const { return m_held; }
    void release()
    {
        if (m_held)
            m_db.exec(QStringLiteral("ROLLBACK;"));
        m_held = false;
    }

private:
    Sqlite3DB m_db;
    bool m_held = false;
};

// A small file system of its own mounted at a folder, filled up on request.
// Mounting needs the right to do so; without it the test is skipped.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString& folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            "size=2m,mode=0700")
                    == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

    // Writes a file until the file system has no room left.
    void fill()
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void makeRoom() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/filler"); }

    QString m_folder;
    bool m_mounted = false;
};

QString manifestDetail(const QString& projectPath)
{
    QFile file(projectPath + QStringLiteral(".manifest"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no manifest>");
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object().value(QStringLiteral("detail")).toString() : QStringLiteral("<not JSON>");
}

} // namespace

class TestProjectWrites : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(store()->openProject(QString()));
    }
    void cleanup()
    {
        store()->closeProject();
        m_env.reset();
    }

    void failedSaveIsShownUntilALaterSaveSucceeds()
    {
        // GIVEN a project that another writer holds locked
        OcrImgModel model;
        QSignalSpy windowNotice(&model, &OcrImgModel::saveErrChanged);
        WriteBlocker blocker(store()->filePath());
        QVERIFY(blocker.isHeld());

        // WHEN a page is added and recognised
        const QString page = m_env->textPage(QStringLiteral("locked.png"), {"Invoice total 42"});
        model.addItems({input(page)});
        QVERIFY(waitUntilAllFinished(model));

        // THEN the item has its text in memory but says it is not stored, and why
        OcrImgItem* item = model.item(0);
        QVERIFY2(item->isSuc(), qPrintable(item->errStr()));
        QVERIFY2(item->htmlResult().contains(QLatin1String("Invoice")), qPrintable(item->htmlResult()));
        QVERIFY2(item->saveErr().contains(QLatin1String("locked")), qPrintable(item->saveErr()));
        // AND the window is told that the project could not be written
        QCOMPARE(model.totalUnsaved(), 1);
        QVERIFY2(model.saveErr().contains(QLatin1String("locked")), qPrintable(model.saveErr()));
        QVERIFY(windowNotice.count() >= 1);
        QCOMPARE(stored(page, "is_running"), QStringLiteral("<none>"));

        // WHEN the store can write again and the user edits the text
        blocker.release();
        model.setEditedHtml(0, QStringLiteral("<div>edited</div>"));

        // THEN the whole item is stored, and both notices are gone
        QCOMPARE(item->saveErr(), QString());
        QCOMPARE(model.totalUnsaved(), 0);
        QCOMPARE(model.saveErr(), QString());
        QCOMPARE(stored(page, "is_running"), QStringLiteral("0"));
        QCOMPARE(stored(page, "is_suc"), QStringLiteral("1"));
        QCOMPARE(stored(page, "html"), QStringLiteral("<div>edited</div>"));
    }

    // Every kind of write the user makes is checked: when the project
    // cannot take it, the window says so, and a retry stores it.
    void writeThatCannotBeStoredIsShown_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("edited text") << "html";
        QTest::newRow("field edited") << "field";
        QTest::newRow("field added") << "add field";
        QTest::newRow("field removed") << "remove field";
        QTest::newRow("image removed") << "remove";
        QTest::newRow("settings row") << "settings";
    }

    void writeThatCannotBeStoredIsShown()
    {
        QFETCH(QString, write);
        // GIVEN a finished image with two list-mode fields, stored
        OcrImgModel model;
        const QString src = QStringLiteral("file:///nowhere/edit.png");
        model.addItems({input(src)});
        QVERIFY(waitUntilAllFinished(model));
        OcrImgItem* item = model.item(0);
        item->setFields({OcrImgItemField{QStringLiteral("one"), 80}, OcrImgItemField{QStringLiteral("two"), 90}});
        QVERIFY(ItemStore::saveFields(item));
        QCOMPARE(model.totalUnsaved(), 0);

        // WHEN another writer holds the project and the user makes the write
        WriteBlocker blocker(store()->filePath());
        QVERIFY(blocker.isHeld());
        ListModeEditFieldsModel fields;
        fields.setItem(item);
        if (write == "html")
            model.setEditedHtml(0, QStringLiteral("<div>typed</div>"));
        else if (write == "field")
            fields.saveField(0, QStringLiteral("changed"));
        else if (write == "add field")
            fields.addField(QStringLiteral("three"));
        else if (write == "remove field")
            fields.removeField(0);
        else if (write == "remove")
            model.remove(0);
        else if (write == "settings") {
            model.setFieldWidth(140);
            model.save2ProjectDb();
        }

        // THEN the window is told that it is not stored
        QVERIFY2(!model.saveErr().isEmpty(), "a write that was not stored looks stored");
        QVERIFY(model.totalUnsaved() >= (write == "settings" ? 0 : 1));

        // WHEN the project can be written again and the user retries
        blocker.release();
        model.retrySaves();

        // THEN it is stored and the notice is gone
        QCOMPARE(model.saveErr(), QString());
        QCOMPARE(model.totalUnsaved(), 0);
        if (write == "remove")
            QCOMPARE(stored(src, "src"), QStringLiteral("<none>"));
        else if (write == "html")
            QCOMPARE(stored(src, "html"), QStringLiteral("<div>typed</div>"));
        else if (write != "settings")
            QCOMPARE(storedFields(src), item->fields());
    }

    void fullDiskOnARealFileSystem()
    {
        // GIVEN the projects folder on a small file system of its own
        store()->closeProject();
        SmallFileSystem disk(projectsDir().absolutePath());
        if (!disk.isMounted())
            QSKIP("mounting a small file system is not allowed here");
        QVERIFY2(store()->openProject(QString()), qPrintable(store()->lastError()));
        const QString project = store()->filePath();
        OcrImgModel model;
        const QString first = m_env->textPage(QStringLiteral("first.png"), {"Invoice total 42"});
        model.addItems({input(first)});
        QVERIFY(waitUntilAllFinished(model));
        QCOMPARE(model.item(0)->saveErr(), QString());
        // AND a manifest written when the project was last closed
        store()->closeProject();
        QCOMPARE(manifestDetail(project), QStringLiteral("first.png"));
        QVERIFY(store()->openProject(project));

        // WHEN the disk is full and another page is recognised
        disk.fill();
        const QString second = m_env->textPage(QStringLiteral("second.png"),
                                               {"Delivery of coffee and paper", "Total amount 1234 EUR"});
        model.addItems({input(second)});
        QVERIFY(waitUntilAllFinished(model));

        // THEN its text is in memory, and both the item and the window say it is not stored
        OcrImgItem* item = model.item(1);
        QVERIFY2(item->htmlResult().contains(QLatin1String("coffee")), qPrintable(item->htmlResult()));
        QVERIFY2(!item->saveErr().isEmpty(), "a save on a full disk looks stored");
        qInfo().noquote() << "the store's reason:" << item->saveErr();
        QVERIFY(!model.saveErr().isEmpty());
        QVERIFY(model.totalUnsaved() >= 1);

        // WHEN the project is closed on the full disk
        store()->closeProject();
        // THEN the manifest is the previous one, not an empty file
        QCOMPARE(manifestDetail(project), QStringLiteral("first.png"));

        // WHEN there is room again
        disk.makeRoom();
        QVERIFY(store()->openProject(project));
        model.retrySaves();
        // THEN everything is stored and the notices are gone
        QCOMPARE(item->saveErr(), QString());
        QCOMPARE(model.saveErr(), QString());
        QCOMPARE(model.totalUnsaved(), 0);
        QCOMPARE(stored(second, "is_running"), QStringLiteral("0"));
        QVERIFY(stored(second, "html").contains(QLatin1String("coffee")));
        store()->closeProject();
        QCOMPARE(manifestDetail(project), QStringLiteral("first.png\nsecond.png"));
    }

    void loadStoppingPartWayClosesTheProjectUntouched()
    {
        // GIVEN a project of three items, the first saved while still
        // running, whose third item's fields cannot be read
        const QString project = store()->filePath();
        const bool made = store()->withConnection([](Sqlite3DB& db) {
            for (int i = 1; i <= 3; ++i) {
                Sqlite3Record record;
                record.set(QStringLiteral("src"), QStringLiteral("file:///nowhere/%1.png").arg(i));
                record.set(QStringLiteral("is_running"), i == 1);
                record.set(QStringLiteral("is_suc"), i != 1);
                db.execute(buildInsert(record, QStringLiteral("ocritem"), QStringLiteral("replace into")));
            }
            // Reading item 3's fields fails with SQLite's "integer overflow"
            // (the index keeps the other items' reads away from its row).
            QString error;
            if (db.exec(QStringLiteral(
                            "drop table ocritem_field;"
                            "create table fields(iitem int, ifield int, val varchar, conf int);"
                            "create index fields_iitem on fields(iitem);"
                            "insert into fields values(3, 0, 'x', 100);"
                            "create view ocritem_field as select * from fields where "
                            "case when iitem >= 3 then abs(-9223372036854775807 - 1) else 1 end;"),
                        &error)
                != 0)
                throw std::runtime_error(error.toStdString());
        });
        QVERIFY2(made, qPrintable(store()->lastError()));
        store()->closeProject();

        QFile file(project);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // WHEN it is loaded
        OcrImgModel model;
        const QString error = model.loadProject(project);

        // THEN the load reports the failure, and the project is closed
        // untouched with an empty list: nothing read before the failure is
        // run again into a file that cannot be read whole
        QVERIFY(!error.isEmpty());
        qInfo().noquote() << "load error:" << error;
        QCOMPARE(model.total(), 0);
        QVERIFY(!store()->isOpen());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
};

QTEST_MAIN(TestProjectWrites)
#include "tst_projectwrites.moc"
