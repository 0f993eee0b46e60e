/*
 * Exercises the SQLite wrapper classes end to end: statement descriptions with bound parameters,
 * the builder that turns a record into an insert, cursors that read rows by index or by name,
 * error reporting through Sqlite3Exception and return codes, and keyed file encryption. Most cases
 * build a fresh database file with scratch(), run SQL through execute, exec or query, and check
 * what was stored with SQL functions such as typeof and length. initTestCase moves HOME and TMPDIR
 * into temporary folders before the other cases run. Some cases call sqlite3_next_stmt on the raw
 * handle to prove no prepared statement was left open.
 */
#include "Sqlite3DB.h"
#include "Sqlite3Exception.h"
#include "Sqlite3Record.h"
#include "Sqlite3Row.h"
#include "Sqlite3Stmt.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Fixed key kept as base64 text; the encrypted file can be read back only with these same bytes.
const QByteArray kKey = QByteArray::fromBase64("q83vASNFZ4mrze8BI0VniavN7wEjRWeJ");

QStringList columnsOf(const QByteArray& sql)
{
    // Captures the text between the opening parenthesis and ") VALUES" and splits it at commas
    // without trimming, so "replace into f([a],[b]) VALUES(?,?)" gives "[a]" and "[b]".
    const QRegularExpression re(QStringLiteral("\\(([^)]*)\\) VALUES"));
    return re.match(QString::fromUtf8(sql)).captured(1).split(QLatin1Char(','));
}

} // namespace

class TestSqlite3Layer : public QObject
{
    Q_OBJECT

private:
    // m_home becomes HOME, and m_dir becomes TMPDIR and also holds every database file; both
    // folders are removed with the fixture.
    QTemporaryDir m_home;
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A fresh unkeyed database with the table t(a, b, c, d).
    std::unique_ptr<Sqlite3DB> scratch(const QString& name)
    {
        // Removing the file first means each data row that reuses a name starts from an empty t,
        // and the create below does not meet an existing table.
        QFile::remove(path(name));
        auto db = std::make_unique<Sqlite3DB>();
        db->open(path(name), QByteArray(), Sqlite3DB::OpenReadWriteCreate);
        db->exec(QStringLiteral("create table t(a, b, c, d)"));
        return db;
    }

    static QString typeOf(Sqlite3DB& db, const QString& column)
    {
        // The column name is pasted into the SQL text, not bound. Only the first row is read, so
        // callers keep t to one row; an empty table yields "<no row>", which matches no SQLite
        // type name.
        Sqlite3Row row = db.query(Sqlite3Stmt(QStringLiteral("select typeof(%1) from t").arg(column)));
        return row.next() ? row.getText(0) : QStringLiteral("<no row>");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_dir.isValid());
        // Set before any other case opens a database, so files placed relative to either variable
        // stay inside the temporary folders.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }

    void libraryRunsSerialized()
    {
        QVERIFY(Sqlite3DB::isSerializedLibrary());
        // sqlite3_threadsafe reports the library's compile-time setting, and 1 means serialized
        // mode; the wrapper's own check must agree with it.
        QCOMPARE(sqlite3_threadsafe(), 1);
    }

    void textBytesTypeIsRegisteredUnderItsName()
    {
        // The id from registration must be the one the meta-type system finds by name, and a value
        // made by textBytes must carry that id yet still convert back to its bytes.
        const int id = Sqlite3Row::registerTextBytesType();
        QCOMPARE(QByteArray(QMetaType::typeName(id)), QByteArray("Sqlite3Row::TypeTextBytes"));
        QCOMPARE(QMetaType::type("Sqlite3Row::TypeTextBytes"), id);
        QCOMPARE(Sqlite3Row::textBytes("ab").userType(), id);
        QCOMPARE(Sqlite3Row::textBytes("ab").toByteArray(), QByteArray("ab"));
    }

    void statementCopiesShareTextAndParameters()
    {
        // GIVEN a description and a copy of it
        Sqlite3Stmt first("select ?");
        // Copying is shallow: the copy and the original share one text and one parameter list, so
        // appending and binding through either shows in both, as the equal addresses of param(1)
        // prove.
        Sqlite3Stmt copy = first;
        // WHEN the copy is extended
        copy.append(QStringLiteral(", ?")).bindInt(1).bindText(QStringLiteral("x"));
        // THEN the original sees the same text and list
        QCOMPARE(first.sql(), QByteArray("select ?, ?"));
        QCOMPARE(first.paramCount(), 2);
        QCOMPARE(&first.param(1), &copy.param(1));
    }

    void recordBuilderKeepsColumnAndPlaceholderOrder()
    {
        // GIVEN a record with four columns
        Sqlite3Record record;
        record.set(QStringLiteral("iitem"), 7);
        record.set(QStringLiteral("ifield"), 3);
        record.set(QStringLiteral("val"), QStringLiteral("seven"));
        record.set(QStringLiteral("conf"), 88);
        // WHEN the statement is built
        const Sqlite3Stmt stmt = buildInsert(record, QStringLiteral("f"), QStringLiteral("replace into"));
        // THEN four bracketed columns meet four placeholders
        QVERIFY(stmt.sql().startsWith("replace into f(["));
        // Columns are wrapped in square brackets, with one placeholder per column. The column
        // order is only checked after sorting, but it must match the bind order, and reading each
        // value back from its own column below proves that it does.
        QVERIFY(stmt.sql().endsWith(" VALUES(?,?,?,?)"));
        const QStringList columns = columnsOf(stmt.sql());
        QCOMPARE(columns.size(), 4);
        QCOMPARE(stmt.paramCount(), 4);
        QStringList sorted = columns;
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"[conf]", "[ifield]", "[iitem]", "[val]"}));

        // AND running it stores each value in its own column
        auto db = scratch(QStringLiteral("order.db"));
        QCOMPARE(db->exec(QStringLiteral("create table f(iitem int, ifield int, val varchar, conf int)")), 0);
        db->execute(stmt);
        Sqlite3Row row = db->query(Sqlite3Stmt("select * from f"));
        QVERIFY(row.next());
        QCOMPARE(row.getInt("iitem"), 7);
        QCOMPARE(row.getInt("ifield"), 3);
        QCOMPARE(row.getText("val"), QStringLiteral("seven"));
        QCOMPARE(row.getInt("conf"), 88);
    }

    void recordSetterLowerCasesNames()
    {
        Sqlite3Record record;
        record.set(QStringLiteral("Mainlang"), QStringLiteral("eng"));
        record.set(QStringLiteral("MAINLANG"), QStringLiteral("deu"));
        // Names are lower-cased when set, so both spellings land on one key and the later value
        // "deu" replaces "eng"; the built statement then has a single column.
        QCOMPARE(record.values().keys(), QStringList{"mainlang"});
        QCOMPARE(record.value(QStringLiteral("mainlang")).toString(), QStringLiteral("deu"));
        const Sqlite3Stmt stmt = buildInsert(record, QStringLiteral("ocrmodel"), QStringLiteral("replace into"));
        QCOMPARE(stmt.sql(), QByteArray("replace into ocrmodel([mainlang]) VALUES(?)"));
    }

    void valuesBindByType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("storedText");

        // Each row gives a variant and the SQLite storage class and text it is expected to
        // produce: integers of every width, bool and QChar as integer (QChar 0xe9 as 233), double
        // as real, QString and text bytes as text, QByteArray as blob; float, date, list and
        // invalid variants are expected to be stored as null.
        QTest::newRow("bool") << QVariant(true) << "integer" << "1";
        QTest::newRow("int") << QVariant(-5) << "integer" << "-5";
        QTest::newRow("uint") << QVariant(5u) << "integer" << "5";
        // 1 << 40 is 1099511627776, which does not fit in 32 bits, so this row shows the value is
        // bound at full 64-bit width.
        QTest::newRow("long long") << QVariant(Q_INT64_C(1) << 40) << "integer" << "1099511627776";
        QTest::newRow("unsigned long long") << QVariant(Q_UINT64_C(12)) << "integer" << "12";
        QTest::newRow("double") << QVariant(2.5) << "real" << "2.5";
        QTest::newRow("char") << QVariant(QChar(0xe9)) << "integer" << "233";
        QTest::newRow("string") << QVariant(QStringLiteral("h\u00e9")) << "text" << "h\u00e9";
        QTest::newRow("byte array") << QVariant(QByteArray("\x01\x02", 2)) << "blob" << "\x01\x02";
        // textBytes marks UTF-8 bytes so they bind as text, unlike the plain QByteArray above,
        // which is stored as a blob.
        QTest::newRow("text bytes") << Sqlite3Row::textBytes(QStringLiteral("\u00e9").toUtf8()) << "text"
                                    << "\u00e9";
        QTest::newRow("float") << QVariant(1.5f) << "null" << "";
        QTest::newRow("date") << QVariant(QDate(2026, 12, 15)) << "null" << "";
        QTest::newRow("list") << QVariant(QVariantList{1, 2}) << "null" << "";
        QTest::newRow("invalid") << QVariant() << "null" << "";
    }

    void valuesBindByType()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, storedType);
        QFETCH(QString, storedText);
        // GIVEN a one-column record
        Sqlite3Record record;
        record.set(QStringLiteral("a"), value);
        auto db = scratch(QStringLiteral("types.db"));
        // WHEN it is inserted
        db->execute(buildInsert(record, QStringLiteral("t"), QStringLiteral("insert into")));
        // THEN SQLite stored the expected type and value
        QCOMPARE(typeOf(*db, QStringLiteral("a")), storedType);
        Sqlite3Row row = db->query(Sqlite3Stmt("select a, length(a) from t"));
        QVERIFY(row.next());
        QCOMPARE(row.getText(0), storedText);
        if (storedType == QLatin1String("text"))
            QCOMPARE(row.getInt(1), storedText.size()); // counted in characters, not bytes
    }

    void nullColumnsAndUnknownNamesReadEmpty()
    {
        auto db = scratch(QStringLiteral("nulls.db"));
        db->execute(Sqlite3Stmt("insert into t(a, b) values(?, ?)").bindNull().bindNull());
        Sqlite3Row row = db->query(Sqlite3Stmt("select a, b from t"));
        QVERIFY(row.next());
        QVERIFY(row.isNull(0));
        QCOMPARE(row.getText(0), QString());
        QVERIFY(row.getText(0).isEmpty());
        QCOMPARE(row.getInt(0), 0);
        QCOMPARE(row.getBlob(0), QByteArray());
        // Null columns and names missing from the result both read as an empty text, 0 and an
        // empty byte array, and columnIndex gives -1 for an unknown name.
        QCOMPARE(row.columnIndex(QStringLiteral("nosuch")), -1);
        QCOMPARE(row.getText(QStringLiteral("nosuch")), QString());
        QCOMPARE(row.getInt(QStringLiteral("nosuch")), 0);
        QCOMPARE(row.getBlob(QStringLiteral("nosuch")), QByteArray());
        // After the last row next() is false while failed() stays false, which tells a finished
        // cursor from one that failed.
        QVERIFY(!row.next());
        QVERIFY(!row.failed());
    }

    void rowidResolvesInSelectStar()
    {
        // GIVEN the item table and one row
        auto db = scratch(QStringLiteral("rowid.db"));
        QCOMPARE(db->exec(QStringLiteral("create table ocritem(src varchar PRIMARY KEY NOT NULL, html varchar)")), 0);
        db->execute(Sqlite3Stmt("insert into ocritem(src, html) values('a.png', 'x')"));
        // WHEN it is read with the rowid in front
        Sqlite3Row row = db->query(Sqlite3Stmt("select rowid, * from ocritem"));
        QVERIFY(row.next());
        // THEN rowid is column 0, whatever case the name is written in
        QCOMPARE(row.columnIndex(QStringLiteral("rowid")), 0);
        QCOMPARE(row.columnIndex(QStringLiteral("ROWID")), 0);
        // The first row inserted into an empty table gets rowid 1, and looking it up by a
        // mixed-case name still finds column 0.
        QCOMPARE(row.getInt(QStringLiteral("RowId")), 1);
        QCOMPARE(row.getText(QStringLiteral("SRC")), QStringLiteral("a.png"));
    }

    void laterColumnOfTheSameNameWins()
    {
        auto db = scratch(QStringLiteral("twins.db"));
        Sqlite3Row row = db->query(Sqlite3Stmt("select 1 as x, 2 as X"));
        QVERIFY(row.next());
        // Both columns match "x" when case is ignored, and the lookup returns the later one, so it
        // reads 2.
        QCOMPARE(row.getInt(QStringLiteral("x")), 2);
    }

    void updateMatchingNoRowSucceeds()
    {
        auto db = scratch(QStringLiteral("update.db"));
        db->execute(Sqlite3Stmt("update t set a=? where b=?").bindText(QStringLiteral("v")).bindInt(9));
        // An update that matches no row is not an error: execute returns without throwing and
        // changes() reports that no row was touched.
        QCOMPARE(db->changes(), 0);
    }

    void syntaxErrorThrowsAtPrepare()
    {
        auto db = scratch(QStringLiteral("syntax.db"));
        // The same bad text goes through execute (kind 0) and query (kind 1). Both must throw at
        // prepare time with SQLite's "near ..." message and SQLITE_ERROR, and reaching QFAIL means
        // no exception came.
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0)
                    db->execute(Sqlite3Stmt("selec a from t"));
                else
                    db->query(Sqlite3Stmt("selec a from t"));
                QFAIL("no exception");
            } catch (const Sqlite3Exception& e) {
                QVERIFY2(e.message().startsWith(QLatin1String("near")), e.what());
                QCOMPARE(e.code(), SQLITE_ERROR);
            }
        }
    }

    void stepErrorInExecuteThrowsAndFinalizes()
    {
        auto db = scratch(QStringLiteral("step.db"));
        QCOMPARE(db->exec(QStringLiteral("create table u(k int primary key)")), 0);
        db->execute(Sqlite3Stmt("insert into u values(1)"));
        // The repeated primary key 1 makes the step fail, so execute must throw; a null from
        // sqlite3_next_stmt afterwards shows the statement was finalized before the throw.
        QVERIFY_EXCEPTION_THROWN(db->execute(Sqlite3Stmt("insert into u values(1)")), Sqlite3Exception);
        QCOMPARE(sqlite3_next_stmt(db->handle(), nullptr), nullptr);
    }

    void execReportsTheFailingStatementOfAScript()
    {
        // GIVEN a script whose second statement fails
        auto db = scratch(QStringLiteral("script.db"));
        QString error;
        // WHEN it runs
        const int rc = db->exec(QStringLiteral("insert into t(a) values(1); insert into nosuch values(2);"), &error);
        // THEN the code and message are that statement's, and the first stays
        QCOMPARE(rc, SQLITE_ERROR);
        QCOMPARE(error, QStringLiteral("no such table: nosuch"));
        Sqlite3Row row = db->query(Sqlite3Stmt("select count(*) from t"));
        QVERIFY(row.next());
        QCOMPARE(row.getInt(0), 1);
        // AND a clean script leaves the text alone
        error = QStringLiteral("untouched");
        QCOMPARE(db->exec(QStringLiteral("select 1"), &error), SQLITE_OK);
        QCOMPARE(error, QStringLiteral("untouched"));
    }

    void cursorCopiesShareTheStatementAndTheLastFinalizes()
    {
        auto db = scratch(QStringLiteral("cursor.db"));
        db->execute(Sqlite3Stmt("insert into t(a) values(1), (2), (3)"));
        {
            Sqlite3Row row = db->query(Sqlite3Stmt("select a from t order by a"));
            QVERIFY(row.next());
            Sqlite3Row copy = row;
            QVERIFY(copy.next());
            QCOMPARE(row.getInt(0), 2); // the same statement moved on
            // Dropping row releases one reference, but the shared statement stays open while copy
            // exists. Leaving the block destroys the last copy, which finalizes it, so no
            // statement is left.
            row = Sqlite3Row();
            QVERIFY(sqlite3_next_stmt(db->handle(), nullptr) != nullptr);
        }
        QCOMPARE(sqlite3_next_stmt(db->handle(), nullptr), nullptr);
    }

    void cursorKeepsItsParametersAlive()
    {
        // GIVEN a cursor whose description (holding the bound text) is gone
        auto db = scratch(QStringLiteral("alive.db"));
        db->execute(Sqlite3Stmt("insert into t(a, b) values('key-with-some-length', 42)"));
        // The Sqlite3Stmt is a temporary destroyed at the end of this statement, before next()
        // first steps, so the match below works only if the cursor keeps its own hold on the bound
        // text.
        Sqlite3Row row = db->query(Sqlite3Stmt("select b from t where a=?")
                                       .bindText(QStringLiteral("key-with-some-length")));
        // WHEN it is read afterwards
        // THEN the bound text is still there to match
        QVERIFY(row.next());
        QCOMPARE(row.getInt(0), 42);
    }

    void keyedFileIsEncrypted()
    {
        // GIVEN a keyed database holding a marker text
        const QString file = path(QStringLiteral("secret.db"));
        const QByteArray marker("marker-7f3a-unencrypted-text");
        {
            // The scope ends this connection before the raw file is read, so the write has reached
            // the disk.
            Sqlite3DB db;
            db.open(file, kKey, Sqlite3DB::OpenReadWriteCreate);
            QCOMPARE(db.exec(QStringLiteral("create table s(v)")), 0);
            db.execute(Sqlite3Stmt("insert into s values(?)").bindText(marker));
        }
        // THEN the bytes on disk show neither the marker nor SQLite's header
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(!bytes.contains(marker));
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        // AND SQLite without the key cannot read it
        Sqlite3DB plain;
        plain.open(file, QByteArray(), Sqlite3DB::OpenReadWrite);
        // Opening without a key succeeds; the failure appears only at the first query, which must
        // throw.
        QVERIFY_EXCEPTION_THROWN(plain.query(Sqlite3Stmt("select v from s")), Sqlite3Exception);
        // AND a wrong key fails on the first read with SQLite's message
        Sqlite3DB wrong;
        // Twenty-four 'w' bytes form a wrong key, which open accepts; the first read then fails
        // with SQLITE_NOTADB, the same code SQLite gives a file that is not a database.
        wrong.open(file, QByteArray(24, 'w'), Sqlite3DB::OpenReadWrite);
        try {
            wrong.query(Sqlite3Stmt("select v from s"));
            QFAIL("read with a wrong key");
        } catch (const Sqlite3Exception& e) {
            QCOMPARE(e.code(), SQLITE_NOTADB);
            QCOMPARE(e.message(), QStringLiteral("file is encrypted or is not a database"));
        }
        // AND the right key reads it back
        Sqlite3DB right;
        right.open(file, kKey, Sqlite3DB::OpenReadWrite);
        Sqlite3Row row = right.query(Sqlite3Stmt("select v from s"));
        QVERIFY(row.next());
        QCOMPARE(row.getText(0).toUtf8(), marker);
    }

    void fileThatIsNotADatabaseFailsOnFirstRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("this is not a database at all, just some words\n").repeated(40);
        // Two files that open without complaint but are not readable databases: repeated prose,
        // and only the 16-byte header string with nothing after it.
        QTest::newRow("truncated header") << QByteArray("SQLite format 3\0", 16);
    }

    void fileThatIsNotADatabaseFailsOnFirstRead()
    {
        QFETCH(QByteArray, content);
        const QString file = path(QStringLiteral("notadb.brindpro"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        out.close();
        Sqlite3DB db;
        db.open(file, kKey, Sqlite3DB::OpenReadWrite); // no complaint yet
        QVERIFY_EXCEPTION_THROWN(db.query(Sqlite3Stmt("select count(*) from sqlite_master")), Sqlite3Exception);
    }

    void openingAMissingFileWithoutCreateThrows()
    {
        Sqlite3DB db;
        QVERIFY_EXCEPTION_THROWN(db.open(path(QStringLiteral("missing/none.db")), QByteArray(),
                                         Sqlite3DB::OpenReadWrite),
                                 Sqlite3Exception);
        // The folder "missing" is never created, so opening without create must throw; path()
        // still reports the requested file after the failure.
        QCOMPARE(db.path(), path(QStringLiteral("missing/none.db")));
    }

    void operationsOnAClosedConnectionThrow()
    {
        Sqlite3DB db;
        QVERIFY(!db.isOpen());
        QVERIFY_EXCEPTION_THROWN(db.execute(Sqlite3Stmt("select 1")), Sqlite3Exception);
        QString error;
        // On a connection that was never opened, execute throws, while exec reports the failure
        // through a nonzero return and a filled error text.
        QVERIFY(db.exec(QStringLiteral("select 1"), &error) != 0);
        QVERIFY(!error.isEmpty());
    }
};

// Runs the cases with a non-GUI application object.
QTEST_GUILESS_MAIN(TestSqlite3Layer)
#include "tst_sqlite3layer.moc"
