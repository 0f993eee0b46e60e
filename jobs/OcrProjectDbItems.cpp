// The project store's operations that take an image item or the image list.
// They live with the jobs subsystem because the store itself knows nothing
// of the item and list classes.

#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "ProjectReader.h"
#include "Sqlite3Exception.h"
#include "Sqlite3Record.h"

#include <sqlite3.h>

#include <memory>

#include <QFileInfo>

namespace {

// Turns each variant into its string form; an empty list gives an empty list. Used to join a
// language list before it is stored.
QStringList toStringList(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out << v.toString();
    return out;
}

// The inverse of toStringList, giving the variant lists that the model and item setters take for
// their other languages.
QVariantList toVariantList(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out << s;
    return out;
}

// Reads only the first row of ocrmodel. saveModel always writes it with rowid 1, so it is the
// project's one settings row.
ProjectReader::Settings readSettingsRow(Sqlite3DB& db)
{
    ProjectReader::Settings settings;
    Sqlite3Row row = db.query(Sqlite3Stmt("select * from ocrmodel limit 1"));
    // No row can mean an empty table or a failed query. throwIfFailed lets a failure surface
    // instead of passing as a project without settings, which comes back with found still false.
    if (!row.next()) {
        row.throwIfFailed();
        return settings;
    }
    settings.found = true;
    // Flags are stored as integers, and any value above zero counts as true.
    settings.pageDewarp = row.getInt("page_dewarp") > 0;
    settings.detectTables = row.getInt("detect_tables") > 0;
    settings.fieldCspan = row.getInt("field_cspan");
    settings.fieldWidth = row.getInt("field_width");
    settings.mainlang = row.getText("mainlang");
    settings.otherlangs = OcrProjectDb::splitLangs(row.getText("otherlangs"));
    settings.createTime = QDateTime::fromSecsSinceEpoch(row.getInt64("create_time"), Qt::UTC);
    return settings;
}

// The fields query of one item, prepared once for the whole load and
// bound to each item's rowid in turn.
class FieldsQuery
{
public:
    // Prepared once with the raw SQLite API so every item reuses one statement. The val and conf
    // positions are looked up by lower-cased column name. If a name is not found, the defaults 2
    // and 3 stay in use.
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

    // Returns the item's fields in ifield order. A step result other than SQLITE_DONE throws, and
    // the fields read so far for that item are dropped with it.
    QList<OcrImgItemField> fieldsOf(int rowid)
    {
        sqlite3_stmt* stmt = m_stmt.get();
        // Resetting first lets the statement, left stepped to its end by the previous item, run
        // again with the new rowid bound.
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, rowid);
        QList<OcrImgItemField> fields;
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            OcrImgItemField field;
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, m_val));
            // The byte count is passed explicitly to the UTF-8 decoding. A NULL val becomes a null
            // QString.
            field.text = text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, m_val)) : QString();
            field.conf = sqlite3_column_int(stmt, m_conf);
            fields << field;
        }
        if (step != SQLITE_DONE)
            throw Sqlite3Exception(m_db);
        return fields;
    }

private:
    // Finalizes the statement when FieldsQuery goes out of scope, also when an exception leaves
    // read part-way.
    struct Finalize
    {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
    int m_val = 2;
    int m_conf = 3;
};

// Builds a new item from one ocritem row plus its fields. The caller owns it; in read it passes to
// onBatch in a batch.
OcrImgItem* readItem(FieldsQuery& fieldsQuery, const Sqlite3Row& row)
{
    auto* item = new OcrImgItem;
    item->setSrc(row.getText("src"));
    item->setOrgSrc(row.getText("org_src"));
    item->setIsRunning(row.getInt("is_running") > 0);
    item->setIsSuc(row.getInt("is_suc") > 0);
    item->setErrStr(row.getText("err"));
    item->setPageDewarp(row.getInt("page_dewarp") > 0);
    item->setDetectTables(row.getInt("detect_tables") > 0);
    item->setHtmlResult(row.getText("html"));
    item->setMainlang(row.getText("mainlang"));
    item->setOtherlangs(toVariantList(OcrProjectDb::splitLangs(row.getText("otherlangs"))));
    // The recognition results are rebuilt from the ocrres blob that saveItem stored from
    // serializeResults.
    item->deserializeResults(row.getBlob("ocrres"));
    item->setFields(fieldsQuery.fieldsOf(row.getInt("rowid")));
    return item;
}

} // namespace

// Reads in one connection: the settings row first, then items in rowid order, passed on in
// batches. For example, 250 items with batchSize 100 go out as 100, 100 and a final 50. Returns
// whatever withConnection reports.
bool ProjectReader::read(OcrProjectDb* store, QThread* itemThread, int batchSize,
                         const std::function<void(const Settings&)>& onSettings,
                         const std::function<void(const QList<OcrImgItem*>&)>& onBatch)
{
    QList<OcrImgItem*> batch;
    // Clearing after each call leaves the items with onBatch, and the empty check avoids calling
    // it with nothing.
    auto handOver = [&] {
        if (batch.isEmpty())
            return;
        onBatch(batch);
        batch.clear();
    };
    const bool ok = store->withConnection([&](Sqlite3DB& db) {
        onSettings(readSettingsRow(db));
        FieldsQuery fieldsQuery(db);
        Sqlite3Row row = db.query(Sqlite3Stmt("select rowid, * from ocritem order by rowid asc"));
        while (row.next()) {
            OcrImgItem* item = readItem(fieldsQuery, row);
            // Items are created on the reading thread, so they are moved from there to the
            // consumer's thread. With a null thread they stay where they were made.
            if (itemThread)
                item->moveToThread(itemThread);
            batch << item;
            if (batch.size() >= batchSize)
                handOver();
        }
        // A step that failed, rather than ran out of rows, surfaces here before the last partial
        // batch is handed over.
        row.throwIfFailed();
        handOver();
    });
    // An item read just before a failure is complete and is kept.
    handOver();
    return ok;
}

// A project without a settings row leaves the model's current settings unchanged.
void ProjectReader::applySettings(const Settings& settings, OcrImgModel* model)
{
    if (!settings.found)
        return;
    model->setPageDewarp(settings.pageDewarp);
    model->setDetectTables(settings.detectTables);
    model->setFieldCspan(settings.fieldCspan);
    model->setFieldWidth(settings.fieldWidth);
    model->setMainlang(settings.mainlang);
    model->setOtherlangs(toVariantList(settings.otherlangs));
    model->setCreateTime(settings.createTime);
}

// The synchronous load runs on the calling thread. A batch size of 1 << 30 means every item
// arrives in one batch, and settings are applied before the items are listed.
bool OcrProjectDb::loadInto(OcrImgModel* model)
{
    QList<OcrImgItem*> items;
    ProjectReader::Settings settings;
    const bool ok = ProjectReader::read(
        this, nullptr, 1 << 30, [&](const ProjectReader::Settings& s) { settings = s; },
        [&](const QList<OcrImgItem*>& batch) { items << batch; });
    ProjectReader::applySettings(settings, model);
    // Items read before a failure stay in the list, and every one of them
    // must come to an end: those saved while running are recognised again
    // also when the load stopped part-way, or they would stay running for
    // ever and keep Export and Recent Projects disabled.
    model->appendLoadedItems(items);
    for (OcrImgItem* item : qAsConst(items)) {
        if (item->isRunning())
            model->queueRun(item);
    }
    return ok;
}

// The fixed rowid 1 together with "replace into" overwrites the single settings row instead of
// adding a new one.
bool OcrProjectDb::saveModel(OcrImgModel* model)
{
    Sqlite3Record record;
    record.set(QStringLiteral("rowid"), 1);
    record.set(QStringLiteral("page_dewarp"), model->pageDewarp());
    record.set(QStringLiteral("detect_tables"), model->detectTables());
    record.set(QStringLiteral("field_cspan"), model->fieldCspan());
    record.set(QStringLiteral("field_width"), model->fieldWidth());
    record.set(QStringLiteral("mainlang"), model->mainlang());
    record.set(QStringLiteral("otherlangs"), joinLangs(toStringList(model->otherlangs())));
    // Seconds are stored in 32 bits; readSettingsRow reads them back as a 64-bit value in UTC.
    record.set(QStringLiteral("create_time"),
               static_cast<qint32>(model->createTime().toSecsSinceEpoch()));
    return withConnection([&](Sqlite3DB& db) {
        db.execute(buildInsert(record, QStringLiteral("ocrmodel"), QStringLiteral("replace into")));
    });
}

// The row is matched by src. If rowidIn gives no positive rowid, replace into inserts a new row
// with a rowid of its own.
bool OcrProjectDb::saveItem(OcrImgItem* item)
{
    const QString src = item->src();
    Sqlite3Record record;
    record.set(QStringLiteral("src"), src);
    record.set(QStringLiteral("org_src"), item->orgSrc());
    record.set(QStringLiteral("is_running"), item->isRunning());
    record.set(QStringLiteral("is_suc"), item->isSuc());
    record.set(QStringLiteral("err"), item->errStr());
    record.set(QStringLiteral("page_dewarp"), item->pageDewarp());
    record.set(QStringLiteral("detect_tables"), item->detectTables());
    record.set(QStringLiteral("html"), item->htmlResult());
    record.set(QStringLiteral("mainlang"), item->mainlang());
    record.set(QStringLiteral("otherlangs"), joinLangs(toStringList(item->otherlangs())));
    record.set(QStringLiteral("ocrres"), item->serializeResults());
    return withConnection([&](Sqlite3DB& db) {
        // Keeping the rowid keeps the item's fields attached to it.
        const int rowid = rowidIn(db, src);
        Sqlite3Record withId = record;
        if (rowid > 0)
            withId.set(QStringLiteral("rowid"), rowid);
        db.execute(buildInsert(withId, QStringLiteral("ocritem"), QStringLiteral("replace into")));
    });
}

// Deletes all of the item's stored fields and then writes the current ones at positions 0 to n-1.
// Their list order is kept, and FieldsQuery reads them back by ifield.
bool OcrProjectDb::saveItemFields(OcrImgItem* item)
{
    const QString src = item->src();
    const QList<OcrImgItemField> fields = item->fields();
    return withConnection([&](Sqlite3DB& db) {
        const int rowid = rowidIn(db, src);
        db.execute(Sqlite3Stmt("delete from ocritem_field where iitem=?").bindInt(rowid));
        for (int i = 0; i < fields.size(); ++i)
            storeField(db, rowid, i, fields.at(i).text, fields.at(i).conf);
    });
}

// Forwards to the overload that takes text and confidence separately.
bool OcrProjectDb::saveField(const QString& src, int position, const OcrImgItemField& field)
{
    return saveField(src, position, field.text, field.conf);
}
