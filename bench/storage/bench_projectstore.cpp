// Writes items with their list-mode fields through the project store (an
// encrypted project file) and reads them back, then runs the same statements
// through the same SQLite library on an unencrypted file, and prints the time
// per item of both and their ratio.
//
//   bench_projectstore [items=1000] [fields=20]
#include "OcrProjectDb.h"
#include "Sqlite3DB.h"
#include "Sqlite3Record.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Holds one run's results. readFields counts the field rows read back, so main can check that
// every stored field came back.
struct Timing
{
    double writeMs = 0;
    double readMs = 0;
    int readFields = 0;
};

// Each index gives its own src, and that src is the only key writeItem and writeFields share to
// find the same row through rowidIn.
QString srcOf(int i) { return QStringLiteral("file:///home/user/scans/page-%1.png").arg(i); }

// The statements an item save and a field save make.
void writeItem(Sqlite3DB& db, int i, int fields, const QString& html, const QByteArray& ocrres)
{
    const QString src = srcOf(i);
    Sqlite3Record record;
    // If a row with this src already exists, its rowid is put in the record so that "replace into"
    // overwrites that row instead of adding a second one.
    if (const int rowid = OcrProjectDb::rowidIn(db, src))
        record.set(QStringLiteral("rowid"), rowid);
    record.set(QStringLiteral("src"), src);
    record.set(QStringLiteral("org_src"), src);
    record.set(QStringLiteral("is_running"), false);
    record.set(QStringLiteral("is_suc"), true);
    record.set(QStringLiteral("err"), QString());
    record.set(QStringLiteral("page_dewarp"), false);
    record.set(QStringLiteral("detect_tables"), true);
    record.set(QStringLiteral("html"), html);
    record.set(QStringLiteral("mainlang"), QStringLiteral("eng"));
    record.set(QStringLiteral("otherlangs"), QStringLiteral("deu+fra"));
    record.set(QStringLiteral("ocrres"), ocrres);
    db.execute(buildInsert(record, QStringLiteral("ocritem"), QStringLiteral("replace into")));
}

void writeFields(Sqlite3DB& db, int i, int fields)
{
    // The item's rowid is looked up again here, so writeItem must have run for the same index
    // first.
    const int item = OcrProjectDb::rowidIn(db, srcOf(i));
    // Clearing the item's old fields first means a repeated save replaces its fields rather than
    // adding duplicates.
    db.execute(Sqlite3Stmt("delete from ocritem_field where iitem=?").bindInt(item));
    for (int f = 0; f < fields; ++f)
        OcrProjectDb::storeField(db, item, f, QStringLiteral("field %1 of item %2").arg(f).arg(i), 90);
}

// The statements loading a project makes.
int readAll(Sqlite3DB& db)
{
    int fields = 0;
    // The rowid is named explicitly because SQLite's "select *" returns it only when a column
    // aliases it.
    Sqlite3Stmt items("select rowid, * from ocritem order by rowid asc");
    Sqlite3Row row = db.query(items);
    while (row.next()) {
        const int rowid = row.getInt(QStringLiteral("rowid"));
        const QString html = row.getText(QStringLiteral("html"));
        const QByteArray ocrres = row.getBlob(QStringLiteral("ocrres"));
        Q_UNUSED(html);
        Q_UNUSED(ocrres);
        // One query per item, as a project load makes. The html and ocrres values above are
        // fetched but not used, so their fetch cost still counts in the read time.
        Sqlite3Row field = db.query(Sqlite3Stmt(
            QStringLiteral("select * from ocritem_field where iitem=%1 order by ifield asc").arg(rowid)));
        while (field.next()) {
            field.getText(QStringLiteral("val"));
            field.getInt(QStringLiteral("conf"));
            ++fields;
        }
    }
    // Checked after the loop, so a failed step surfaces as an exception that main catches.
    row.throwIfFailed();
    return fields;
}

Timing runStore(int items, int fields, const QString& html, const QByteArray& ocrres)
{
    Timing t;
    OcrProjectDb* store = OcrProjectDb::instance(false);
    if (!store->openProject(QStringLiteral("bench.brindpro"))) {
        std::fprintf(stderr, "cannot open the project: %s\n", qPrintable(store->lastError()));
        std::exit(1);
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < items; ++i) {
        // Each item gets two separate connection uses, one for the item save and one for the field
        // save. Because of the short-circuit, the field save is skipped when the item save failed.
        bool ok = store->withConnection([&](Sqlite3DB& db) { writeItem(db, i, fields, html, ocrres); });
        ok = ok && store->withConnection([&](Sqlite3DB& db) { writeFields(db, i, fields); });
        if (!ok) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(store->lastError()));
            std::exit(1);
        }
    }
    // Nanoseconds divided by 1e6 give milliseconds with a fraction, for example 2,500,000 ns gives
    // 2.5 ms.
    t.writeMs = timer.nsecsElapsed() / 1e6;
    // Reading starts on a freshly opened file, as loading a project does.
    store->openProject(QStringLiteral("bench.brindpro"));
    timer.restart();
    store->withConnection([&](Sqlite3DB& db) { t.readFields = readAll(db); });
    t.readMs = timer.nsecsElapsed() / 1e6;
    // Closing here lets the next round delete the project files.
    store->closeProject();
    return t;
}

Timing runPlain(const QString& path, int items, int fields, const QString& html, const QByteArray& ocrres)
{
    Timing t;
    {
        Sqlite3DB db;
        db.open(path, QByteArray(), Sqlite3DB::OpenReadWriteCreate);
        db.exec(OcrProjectDb::schemaScript());
        // This makes the plain file use WAL as well, which the printed heading states for both
        // files.
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < items; ++i) {
            writeItem(db, i, fields, html, ocrres);
            writeFields(db, i, fields);
        }
        t.writeMs = timer.nsecsElapsed() / 1e6;
    }
    Sqlite3DB db;
    // This opens without create, so the file must already exist from the write phase above.
    db.open(path, QByteArray(), Sqlite3DB::OpenReadWrite);
    QElapsedTimer timer;
    timer.start();
    t.readFields = readAll(db);
    t.readMs = timer.nsecsElapsed() / 1e6;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int fields = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir home;
    // Pointing HOME and TMPDIR at the temporary directory sends anything placed under them into a
    // directory that each round wipes.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(home.path()));

    // The html is 1800 'w' characters inside a div, 1811 characters in all.
    const QString html = QStringLiteral("<div>%1</div>").arg(QString(1800, QLatin1Char('w')));
    const QByteArray ocrres(4096, '\x5a');

    try {
        // Two alternating rounds on fresh files; the faster of each is kept,
        // since the disk is shared with other work.
        Timing store, plain;
        for (int round = 0; round < 2; ++round) {
            QFile::remove(home.filePath(QStringLiteral("plain.db")));
            // The project is closed before its directory is removed and recreated, so each round
            // starts on fresh files.
            OcrProjectDb::instance(false)->closeProject();
            QDir(home.path()).removeRecursively();
            QDir().mkpath(home.path());
            const Timing s = runStore(items, fields, html, ocrres);
            const Timing p = runPlain(home.filePath(QStringLiteral("plain.db")), items, fields, html, ocrres);
            // Both runs must read back every field, for example 1000 items × 20 fields = 20000
            // rows.
            if (s.readFields != items * fields || p.readFields != items * fields) {
                std::fprintf(stderr, "read back %d / %d fields, expected %d\n", s.readFields, p.readFields,
                             items * fields);
                return 1;
            }
            // Each of the four times keeps its own minimum, so the best write and the best read
            // may come from different rounds. Round 0 always seeds the value, because the fields
            // start at 0.
            if (round == 0 || s.writeMs < store.writeMs) store.writeMs = s.writeMs;
            if (round == 0 || s.readMs < store.readMs) store.readMs = s.readMs;
            if (round == 0 || p.writeMs < plain.writeMs) plain.writeMs = p.writeMs;
            if (round == 0 || p.readMs < plain.readMs) plain.readMs = p.readMs;
        }
        std::printf("%d items x %d fields (html %d chars, ocrres %d bytes), one commit per statement, WAL, best of 2\n",
                    items, fields, html.size(), ocrres.size());
        std::printf("%-34s %12s %12s\n", "", "write ms/item", "read ms/item");
        std::printf("%-34s %12.3f %12.3f\n", "store, encrypted (SQLCipher key)", store.writeMs / items,
                    store.readMs / items);
        std::printf("%-34s %12.3f %12.3f\n", "same statements, no key", plain.writeMs / items,
                    plain.readMs / items);
        // A ratio above 1 means the encrypted store is slower, for example 0.30 / 0.20 ms per item
        // gives 1.50.
        std::printf("%-34s %12.2f %12.2f\n", "ratio encrypted / plain", store.writeMs / plain.writeMs,
                    store.readMs / plain.readMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
