// The project store's operations on the rows of the image list: its
// settings row, the item rows and their list-mode fields.

#include "OcrProjectDb.h"

#include "Sqlite3Exception.h"
#include "Sqlite3Record.h"

#include <sqlite3.h>

#include <memory>

namespace {

std::optional<OcrProjectDb::SettingsRow> readSettingsRow(Sqlite3DB& db)
{
    Sqlite3Row row = db.query(Sqlite3Stmt("select * from ocrmodel limit 1"));
    if (!row.next()) {
        row.throwIfFailed();
        return std::nullopt;
    }
    OcrProjectDb::SettingsRow settings;
    settings.pageDewarp = row.getInt("page_dewarp") > 0;
    settings.detectTables = row.getInt("detect_tables") > 0;
    settings.fieldCspan = row.getInt("field_cspan");
    settings.fieldWidth = row.getInt("field_width");
    settings.mainlang = row.getText("mainlang");
    settings.otherlangs = row.getText("otherlangs");
    settings.createTime = row.getInt64("create_time");
    return settings;
}

// The fields query of one item, prepared once for the whole read and
// bound to each item's rowid in turn.
class FieldsQuery
{
public:
    explicit FieldsQuery(Sqlite3DB& db) : m_db(db.handle())
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "select * from ocritem_field where iitem=? order by ifield asc", -1,
                               &stmt, nullptr) != SQLITE_OK)
            throw Sqlite3Exception(m_db);
        m_stmt.reset(stmt);
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const QByteArray name = QByteArray(sqlite3_column_name(stmt, i)).toLower();
            if (name == "val")
                m_val = i;
            else if (name == "conf")
                m_conf = i;
        }
    }

    QList<OcrProjectDb::FieldRow> fieldsOf(int rowid)
    {
        sqlite3_stmt* stmt = m_stmt.get();
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, rowid);
        QList<OcrProjectDb::FieldRow> fields;
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            OcrProjectDb::FieldRow field;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, m_val));
            field.text = text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, m_val)) : QString();
            field.conf = sqlite3_column_int(stmt, m_conf);
            fields << field;
        }
        if (step != SQLITE_DONE)
            throw Sqlite3Exception(m_db);
        return fields;
    }

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
    int m_val = 2;
    int m_conf = 3;
};

OcrProjectDb::ItemRow readItemRow(const Sqlite3Row& row)
{
    OcrProjectDb::ItemRow item;
    item.src = row.getText("src");
    item.orgSrc = row.getText("org_src");
    item.isRunning = row.getInt("is_running") > 0;
    item.isSuc = row.getInt("is_suc") > 0;
    item.err = row.getText("err");
    item.pageDewarp = row.getInt("page_dewarp") > 0;
    item.detectTables = row.getInt("detect_tables") > 0;
    item.html = row.getText("html");
    item.mainlang = row.getText("mainlang");
    item.otherlangs = row.getText("otherlangs");
    item.ocrres = row.getBlob("ocrres");
    item.turn = ((row.getInt("turn") % 4) + 4) % 4;
    item.turnByUser = row.getInt("turn_by_user") > 0;
    return item;
}

OcrProjectDb::ItemRow readListRow(const Sqlite3Row& row)
{
    OcrProjectDb::ItemRow item;
    item.src = row.getText(1);
    item.orgSrc = row.getText(2);
    item.isRunning = row.getInt(3) > 0;
    item.isSuc = row.getInt(4) > 0;
    item.err = row.getText(5);
    item.pageDewarp = row.getInt(6) > 0;
    item.detectTables = row.getInt(7) > 0;
    item.contentKept = true;
    return item;
}

// A row of a details query. Columns are taken by name: a project written
// before pages were turned, opened where its columns could not be added,
// has no turn columns (they read as 0). Reading the turn means reading the
// row whole anyway, so "*" costs nothing more.
OcrProjectDb::ItemDetails readDetails(const Sqlite3Row& row)
{
    OcrProjectDb::ItemDetails details;
    details.rowid = row.getInt("rowid");
    details.src = row.getText("src");
    details.mainlang = row.getText("mainlang");
    details.otherlangs = row.getText("otherlangs");
    details.turn = ((row.getInt("turn") % 4) + 4) % 4;
    details.turnByUser = row.getInt("turn_by_user") > 0;
    details.html = row.getText("html");
    return details;
}

const char* const kDetailsColumns = "select rowid, * from ocritem ";

} // namespace

bool OcrProjectDb::readListRows(const std::function<void(const std::optional<SettingsRow>&)>& onSettings,
                                const std::function<void(const ItemRow&, const QList<FieldRow>&)>& onItem)
{
    // The list is the rows stored when the reading starts: rows written
    // meanwhile (images added while the list comes in) are not read, as
    // the one who wrote them has them already.
    int last = 0;
    if (!withConnection([&](Sqlite3DB& db) {
            onSettings(readSettingsRow(db));
            Sqlite3Row row = db.query(Sqlite3Stmt("select max(rowid) from ocritem"));
            if (row.next())
                last = row.getInt(0);
            row.throwIfFailed();
        }))
        return false;
    // A part at a time, so that the operations of other threads (an item
    // shown while the list comes in, read on the window's thread) wait for
    // one short part at most: the part's rows are only read under the
    // operation lock and handed over after it is let go.
    const int part = 100;
    int after = 0;
    QList<QPair<ItemRow, QList<FieldRow>>> rows;
    rows.reserve(part);
    for (;;) {
        rows.clear();
        const bool ok = withConnection([&](Sqlite3DB& db) {
            FieldsQuery fieldsQuery(db);
            // Only columns stored before the HTML: SQLite then reads no
            // overflow page of a row.
            Sqlite3Row row = db.query(
                Sqlite3Stmt("select rowid, src, org_src, is_running, is_suc, err, page_dewarp, detect_tables "
                            "from ocritem where rowid>? and rowid<=? order by rowid asc limit ?")
                    .bindInt(after)
                    .bindInt(last)
                    .bindInt(part));
            while (row.next()) {
                after = row.getInt(0);
                rows.append(qMakePair(readListRow(row), fieldsQuery.fieldsOf(after)));
            }
            row.throwIfFailed();
        });
        // The rows read before a failure are complete and are handed over.
        for (const auto& read : qAsConst(rows))
            onItem(read.first, read.second);
        if (!ok)
            return false;
        if (rows.size() < part)
            return true;
    }
}

bool OcrProjectDb::readItemDetails(int afterRowid, int limit,
                                   const std::function<void(const ItemDetails&)>& onItem, int* count)
{
    int read = 0;
    const bool ok = withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt(QString::fromLatin1(kDetailsColumns)
                                              + QStringLiteral("where rowid>? order by rowid asc limit ?"))
                                      .bindInt(afterRowid)
                                      .bindInt(limit));
        while (row.next()) {
            onItem(readDetails(row));
            ++read;
        }
        row.throwIfFailed();
    });
    if (count)
        *count = read;
    return ok;
}

bool OcrProjectDb::readItemDetailsOf(const QString& src, ItemDetails* details)
{
    bool found = false;
    const bool ok = withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row =
            db.query(Sqlite3Stmt(QString::fromLatin1(kDetailsColumns) + QStringLiteral("where src=?")).bindText(src));
        if (row.next()) {
            *details = readDetails(row);
            found = true;
        }
        row.throwIfFailed();
    });
    return ok && found;
}

bool OcrProjectDb::readItemContent(const QString& src, QString* html, QByteArray* ocrres)
{
    bool found = false;
    const bool ok = withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt("select html, ocrres from ocritem where src=?").bindText(src));
        if (row.next()) {
            *html = row.getText(0);
            *ocrres = row.getBlob(1);
            found = true;
        }
        row.throwIfFailed();
    });
    return ok && found;
}

bool OcrProjectDb::readRows(const std::function<void(const std::optional<SettingsRow>&)>& onSettings,
                            const std::function<void(const ItemRow&, const QList<FieldRow>&)>& onItem)
{
    return withConnection([&](Sqlite3DB& db) {
        onSettings(readSettingsRow(db));
        FieldsQuery fieldsQuery(db);
        Sqlite3Row row = db.query(Sqlite3Stmt("select rowid, * from ocritem order by rowid asc"));
        while (row.next()) {
            const ItemRow item = readItemRow(row);
            onItem(item, fieldsQuery.fieldsOf(row.getInt("rowid")));
        }
        row.throwIfFailed();
    });
}

bool OcrProjectDb::saveSettingsRow(const SettingsRow& row)
{
    Sqlite3Record record;
    record.set(QStringLiteral("rowid"), 1);
    record.set(QStringLiteral("page_dewarp"), row.pageDewarp);
    record.set(QStringLiteral("detect_tables"), row.detectTables);
    record.set(QStringLiteral("field_cspan"), row.fieldCspan);
    record.set(QStringLiteral("field_width"), row.fieldWidth);
    record.set(QStringLiteral("mainlang"), row.mainlang);
    record.set(QStringLiteral("otherlangs"), row.otherlangs);
    record.set(QStringLiteral("create_time"), static_cast<qint32>(row.createTime));
    return withConnection([&](Sqlite3DB& db) {
        db.execute(buildInsert(record, QStringLiteral("ocrmodel"), QStringLiteral("replace into")));
    });
}

bool OcrProjectDb::saveItemRow(const ItemRow& row)
{
    Sqlite3Record record;
    record.set(QStringLiteral("src"), row.src);
    record.set(QStringLiteral("org_src"), row.orgSrc);
    record.set(QStringLiteral("is_running"), row.isRunning);
    record.set(QStringLiteral("is_suc"), row.isSuc);
    record.set(QStringLiteral("err"), row.err);
    record.set(QStringLiteral("page_dewarp"), row.pageDewarp);
    record.set(QStringLiteral("detect_tables"), row.detectTables);
    record.set(QStringLiteral("html"), row.html);
    record.set(QStringLiteral("mainlang"), row.mainlang);
    record.set(QStringLiteral("otherlangs"), row.otherlangs);
    record.set(QStringLiteral("ocrres"), row.ocrres);
    record.set(QStringLiteral("turn"), row.turn);
    record.set(QStringLiteral("turn_by_user"), row.turnByUser);
    return withConnection([&](Sqlite3DB& db) {
        inTransaction(db, [&] {
            // Keeping the rowid keeps the item's fields attached to it.
            const int rowid = rowidIn(db, row.src);
            Sqlite3Record withId = record;
            if (rowid > 0)
                withId.set(QStringLiteral("rowid"), rowid);
            if (row.contentKept && rowid > 0) {
                // The text and results were left in the file: they are
                // written back as they are stored.
                Sqlite3Row stored =
                    db.query(Sqlite3Stmt("select html, ocrres from ocritem where rowid=?").bindInt(rowid));
                if (stored.next()) {
                    withId.set(QStringLiteral("html"), stored.getText(0));
                    withId.set(QStringLiteral("ocrres"), stored.getBlob(1));
                }
                stored.throwIfFailed();
            }
            db.execute(buildInsert(withId, QStringLiteral("ocritem"), QStringLiteral("replace into")));
        });
    });
}

bool OcrProjectDb::saveFieldRows(const QString& src, const QList<FieldRow>& fields)
{
    return withConnection([&](Sqlite3DB& db) {
        const int rowid = rowidIn(db, src);
        db.execute(Sqlite3Stmt("delete from ocritem_field where iitem=?").bindInt(rowid));
        for (int i = 0; i < fields.size(); ++i)
            storeField(db, rowid, i, fields.at(i).text, fields.at(i).conf);
    });
}
