// The project store's rows on a real SQLCipher project file. This test links
// the storage library alone: the store stands without the image list.

#include "OcrProjectDb.h"
#include "Sqlite3DB.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

QString describe(const OcrProjectDb::ItemRow& row)
{
    return QStringLiteral("src=%1 org=%2 running=%3 suc=%4 err=%5 dewarp=%6 tables=%7 html=%8 main=%9 "
                          "other=%10 ocrres=%11 turn=%12/%13")
        .arg(row.src, row.orgSrc)
        .arg(row.isRunning)
        .arg(row.isSuc)
        .arg(row.err)
        .arg(row.pageDewarp)
        .arg(row.detectTables)
        .arg(row.html, row.mainlang, row.otherlangs, QString::fromLatin1(row.ocrres.toHex()))
        .arg(row.turn)
        .arg(row.turnByUser);
}

QString describe(const QList<OcrProjectDb::FieldRow>& fields)
{
    QStringList parts;
    for (const OcrProjectDb::FieldRow& field : fields)
        parts << QStringLiteral("%1@%2").arg(field.text).arg(field.conf);
    return parts.join(QLatin1Char('|'));
}

QString describe(const OcrProjectDb::SettingsRow& row)
{
    return QStringLiteral("dewarp=%1 tables=%2 cspan=%3 width=%4 main=%5 other=%6 created=%7")
        .arg(row.pageDewarp)
        .arg(row.detectTables)
        .arg(row.fieldCspan)
        .arg(row.fieldWidth)
        .arg(row.mainlang, row.otherlangs)
        .arg(row.createTime);
}

// What readRows hands over, in order.
struct ReadBack
{
    bool ok = false;
    std::optional<OcrProjectDb::SettingsRow> settings;
    QStringList items;  // described item rows
    QStringList fields; // described field lists, one per item
    QStringList srcs;
};

ReadBack readAll()
{
    ReadBack back;
    back.ok = store()->readRows(
        [&](const std::optional<OcrProjectDb::SettingsRow>& settings) { back.settings = settings; },
        [&](const OcrProjectDb::ItemRow& item, const QList<OcrProjectDb::FieldRow>& fields) {
            back.items << describe(item);
            back.fields << describe(fields);
            back.srcs << item.src;
        });
    return back;
}

// The first row of sql, its columns as text joined with ",".
QString storedRow(const char* sql)
{
    QString out;
    const bool ok = store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt(sql));
        if (row.next()) {
            QStringList columns;
            for (int i = 0; i < row.columnCount(); ++i)
                columns << row.getText(i);
            out = columns.join(QLatin1Char(','));
        }
        row.throwIfFailed();
    });
    return ok ? out : QStringLiteral("<error: %1>").arg(store()->lastError());
}

OcrProjectDb::ItemRow itemRow(const QString& src)
{
    OcrProjectDb::ItemRow row;
    row.src = src;
    row.orgSrc = QStringLiteral("file:///docs/scan.pdf");
    row.isSuc = true;
    row.html = QStringLiteral("<p>text of %1</p>").arg(src);
    row.mainlang = QStringLiteral("eng");
    row.ocrres = QByteArray("results", 7);
    return row;
}

} // namespace

Q_DECLARE_METATYPE(OcrProjectDb::ItemRow)
Q_DECLARE_METATYPE(QList<OcrProjectDb::FieldRow>)

class TestProjectRows : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_tmp.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
    }

    void init() { QVERIFY2(store()->openProject(QString()), qPrintable(store()->lastError())); }

    void cleanupTestCase() { store()->closeProject(); }

    void anItemRowAndItsFieldsComeBackFromTheFile_data()
    {
        QTest::addColumn<OcrProjectDb::ItemRow>("row");
        QTest::addColumn<QList<OcrProjectDb::FieldRow>>("fields");

        OcrProjectDb::ItemRow finished = itemRow(QStringLiteral("file:///pages/finished.png"));
        finished.pageDewarp = true;
        finished.turn = 3;
        finished.turnByUser = true;
        QTest::newRow("finished, with fields")
            << finished
            << QList<OcrProjectDb::FieldRow>{{QStringLiteral("Invoice"), 91}, {QStringLiteral("2024-03-01"), 64}};

        OcrProjectDb::ItemRow running = itemRow(QStringLiteral("file:///pages/running.png"));
        running.isRunning = true;
        running.isSuc = false;
        running.detectTables = true;
        running.otherlangs = QStringLiteral("deu+fra");
        running.ocrres = QByteArray("\0\x01\xff\0tail", 8); // binary, with NUL bytes
        QTest::newRow("running, languages, binary results") << running << QList<OcrProjectDb::FieldRow>{};

        OcrProjectDb::ItemRow failed;
        failed.src = QStringLiteral("file:///pages/failed.png");
        failed.err = QStringLiteral("the page holds no text");
        QTest::newRow("failed, empty texts and results") << failed << QList<OcrProjectDb::FieldRow>{};

        OcrProjectDb::ItemRow unicode = itemRow(QStringLiteral("file:///pages/Größe ü.png"));
        unicode.html = QStringLiteral("<p>Ελληνικά – 日本語</p>");
        QTest::newRow("non-ASCII texts")
            << unicode << QList<OcrProjectDb::FieldRow>{{QStringLiteral("Straße"), 100}, {QString(), 0}};
    }

    void anItemRowAndItsFieldsComeBackFromTheFile()
    {
        QFETCH(OcrProjectDb::ItemRow, row);
        QFETCH(QList<OcrProjectDb::FieldRow>, fields);
        // GIVEN an item row and its fields written into a new project
        QVERIFY2(store()->saveItemRow(row), qPrintable(store()->lastError()));
        QVERIFY2(store()->saveFieldRows(row.src, fields), qPrintable(store()->lastError()));
        const QString path = store()->filePath();

        // WHEN the project is closed and opened again from its file
        store()->closeProject();
        QVERIFY2(store()->openProject(path), qPrintable(store()->lastError()));
        const ReadBack back = readAll();

        // THEN the same row and fields are read back, and no settings row
        QVERIFY2(back.ok, qPrintable(store()->lastError()));
        QCOMPARE(back.items, QStringList{describe(row)});
        QCOMPARE(back.fields, QStringList{describe(fields)});
        QVERIFY(!back.settings);
    }

    void theStoredColumnsKeepTheirFormat()
    {
        // GIVEN an item with two fields and the settings row
        OcrProjectDb::ItemRow row = itemRow(QStringLiteral("file:///pages/format.png"));
        row.isRunning = true;
        row.otherlangs = QStringLiteral("deu+fra");
        QVERIFY(store()->saveItemRow(row));
        QVERIFY(store()->saveFieldRows(row.src, {{QStringLiteral("a"), 10}, {QStringLiteral("b"), 20}}));
        OcrProjectDb::SettingsRow settings;
        settings.detectTables = true;
        settings.fieldCspan = 6;
        settings.fieldWidth = 140;
        settings.mainlang = QStringLiteral("deu");
        settings.createTime = 1700000000;
        QVERIFY(store()->saveSettingsRow(settings));

        // THEN booleans are stored as 1 and 0, texts as texts, the results
        // as a blob, the settings in row 1 and the fields under the item's rowid
        QCOMPARE(storedRow("select is_running, is_suc, page_dewarp, otherlangs, typeof(ocrres), sort is null "
                           "from ocritem"),
                 QStringLiteral("1,1,0,deu+fra,blob,1"));
        QCOMPARE(storedRow("select rowid, page_dewarp, detect_tables, field_cspan, field_width, mainlang, "
                           "otherlangs, typeof(create_time), create_time from ocrmodel"),
                 QStringLiteral("1,0,1,6,140,deu,,integer,1700000000"));
        QCOMPARE(storedRow("select group_concat(ifield || ':' || val || ':' || conf, ' ') from "
                           "(select * from ocritem_field where iitem = (select rowid from ocritem) order by ifield)"),
                 QStringLiteral("0:a:10 1:b:20"));
    }

    void anOlderProjectReadsUnturnedAndKeepsATurnOnceSaved()
    {
        // GIVEN a project written before pages were turned: its item table
        // has no turn columns
        const QString path = store()->filePath();
        QVERIFY(store()->withConnection([](Sqlite3DB& db) {
            db.execute(Sqlite3Stmt("drop table ocritem"));
            db.execute(Sqlite3Stmt("create table ocritem(src varchar PRIMARY KEY NOT NULL,sort int,org_src varchar,"
                                   "is_running int,is_suc int,err varchar,page_dewarp int,detect_tables int,"
                                   "html varchar,mainlang varchar,otherlangs varchar,ocrres blob)"));
            db.execute(Sqlite3Stmt("insert into ocritem(src,is_suc,html) values('file:///pages/old.png',1,'old')"));
        }));
        store()->closeProject();

        // WHEN it is opened
        QVERIFY2(store()->openProject(path), qPrintable(store()->lastError()));
        std::optional<OcrProjectDb::ItemRow> old;
        QVERIFY(store()->readRows([](const std::optional<OcrProjectDb::SettingsRow>&) {},
                                  [&](const OcrProjectDb::ItemRow& row, const QList<OcrProjectDb::FieldRow>&) {
                                      old = row;
                                  }));
        // THEN its page reads as unturned, and a turn saved now is kept
        QVERIFY(old);
        QCOMPARE(old->html, QStringLiteral("old"));
        QCOMPARE(old->turn, 0);
        QVERIFY(!old->turnByUser);
        old->turn = 2;
        QVERIFY2(store()->saveItemRow(*old), qPrintable(store()->lastError()));
        store()->closeProject();
        QVERIFY2(store()->openProject(path), qPrintable(store()->lastError()));
        QCOMPARE(storedRow("select turn, turn_by_user, html from ocritem"), QStringLiteral("2,0,old"));
    }

    void theSettingsRowIsReplaced()
    {
        // GIVEN a settings row written twice
        OcrProjectDb::SettingsRow first;
        first.mainlang = QStringLiteral("eng");
        first.createTime = 1600000000;
        QVERIFY(store()->saveSettingsRow(first));
        OcrProjectDb::SettingsRow second;
        second.pageDewarp = true;
        second.fieldCspan = 3;
        second.fieldWidth = 100;
        second.mainlang = QStringLiteral("fra");
        second.otherlangs = QStringLiteral("eng");
        second.createTime = 1700000123;
        QVERIFY(store()->saveSettingsRow(second));

        // THEN one row is stored and the second one is read back
        QCOMPARE(storedRow("select count(*) from ocrmodel"), QStringLiteral("1"));
        const ReadBack back = readAll();
        QVERIFY(back.ok);
        QVERIFY(back.settings);
        QCOMPARE(describe(*back.settings), describe(second));
    }

    void savingAnItemAgainKeepsItsPlaceAndItsFields()
    {
        // GIVEN three items, the first with fields
        const QStringList srcs{QStringLiteral("file:///1.png"), QStringLiteral("file:///2.png"),
                               QStringLiteral("file:///3.png")};
        for (const QString& src : srcs)
            QVERIFY(store()->saveItemRow(itemRow(src)));
        QVERIFY(store()->saveFieldRows(srcs.at(0), {{QStringLiteral("kept"), 77}}));
        const int rowid = store()->rowidOf(srcs.at(0));

        // WHEN the first is saved again, changed
        OcrProjectDb::ItemRow changed = itemRow(srcs.at(0));
        changed.html = QStringLiteral("<p>edited</p>");
        QVERIFY(store()->saveItemRow(changed));

        // THEN it keeps its rowid, its place in the order and its fields
        QCOMPARE(store()->rowidOf(srcs.at(0)), rowid);
        const ReadBack back = readAll();
        QVERIFY(back.ok);
        QCOMPARE(back.srcs, srcs);
        QCOMPARE(back.items.at(0), describe(changed));
        QCOMPARE(back.fields, (QStringList{QStringLiteral("kept@77"), QString(), QString()}));
    }

    void savingFieldsReplacesTheStoredOnes()
    {
        // GIVEN an item with three fields
        const QString src = QStringLiteral("file:///fields.png");
        QVERIFY(store()->saveItemRow(itemRow(src)));
        QVERIFY(store()->saveFieldRows(src, {{"a", 1}, {"b", 2}, {"c", 3}}));
        // WHEN a list of one is saved
        QVERIFY(store()->saveFieldRows(src, {{"z", 9}}));
        // THEN that one alone is stored
        QCOMPARE(readAll().fields, QStringList{QStringLiteral("z@9")});
    }

    void rowOperationsWithoutAProjectFail()
    {
        // GIVEN no open project
        store()->closeProject();
        // THEN every row operation fails with "invalid db."
        QVERIFY(!store()->saveItemRow(itemRow(QStringLiteral("file:///x.png"))));
        QCOMPARE(store()->lastError(), QStringLiteral("invalid db."));
        QVERIFY(!store()->saveFieldRows(QStringLiteral("file:///x.png"), {{"a", 1}}));
        QVERIFY(!store()->saveSettingsRow(OcrProjectDb::SettingsRow()));
        bool called = false;
        QVERIFY(!store()->readRows([&](const std::optional<OcrProjectDb::SettingsRow>&) { called = true; },
                                   [&](const OcrProjectDb::ItemRow&, const QList<OcrProjectDb::FieldRow>&) {
                                       called = true;
                                   }));
        QVERIFY(!called);
        QCOMPARE(store()->lastError(), QStringLiteral("invalid db."));
    }

    void aCallbackCallingTheStoreFailsInsteadOfDeadlocking()
    {
        // GIVEN an item
        QVERIFY(store()->saveItemRow(itemRow(QStringLiteral("file:///re.png"))));
        // WHEN the item callback calls the store
        bool inner = true;
        const bool ok = store()->readRows([](const std::optional<OcrProjectDb::SettingsRow>&) {},
                                          [&](const OcrProjectDb::ItemRow& item, const QList<OcrProjectDb::FieldRow>&) {
                                              inner = store()->saveItemRow(item);
                                          });
        // THEN the inner call fails and the read itself goes through
        QVERIFY(ok);
        QVERIFY(!inner);
    }
};

QTEST_GUILESS_MAIN(TestProjectRows)
#include "tst_projectrows.moc"
