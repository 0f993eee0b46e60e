// The project store's operations that take an image item or the image list.
// They live with the jobs subsystem because the store itself knows nothing
// of the item and list classes.

#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "Sqlite3Record.h"

#include <QFileInfo>

namespace {

QStringList toStringList(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out << v.toString();
    return out;
}

QVariantList toVariantList(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out << s;
    return out;
}

void readModelRow(Sqlite3DB& db, OcrImgModel* model)
{
    Sqlite3Row row = db.query(Sqlite3Stmt("select * from ocrmodel limit 1"));
    if (!row.next()) {
        row.throwIfFailed();
        return;
    }
    model->setPageDewarp(row.getInt("page_dewarp") > 0);
    model->setDetectTables(row.getInt("detect_tables") > 0);
    model->setFieldCspan(row.getInt("field_cspan"));
    model->setFieldWidth(row.getInt("field_width"));
    model->setMainlang(row.getText("mainlang"));
    model->setOtherlangs(toVariantList(OcrProjectDb::splitLangs(row.getText("otherlangs"))));
    model->setCreateTime(QDateTime::fromSecsSinceEpoch(row.getInt64("create_time"), Qt::UTC));
}

QList<OcrImgItemField> readFields(Sqlite3DB& db, int rowid)
{
    QList<OcrImgItemField> fields;
    Sqlite3Row row = db.query(Sqlite3Stmt(
        QStringLiteral("select * from ocritem_field where iitem=%1 order by ifield asc").arg(rowid)));
    while (row.next()) {
        OcrImgItemField field;
        field.text = row.getText("val");
        field.conf = row.getInt("conf");
        fields << field;
    }
    row.throwIfFailed();
    return fields;
}

OcrImgItem* readItem(Sqlite3DB& db, const Sqlite3Row& row)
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
    item->deserializeResults(row.getBlob("ocrres"));
    item->setFields(readFields(db, row.getInt("rowid")));
    return item;
}

} // namespace

bool OcrProjectDb::loadInto(OcrImgModel* model)
{
    QList<OcrImgItem*> items;
    const bool ok = withConnection([&](Sqlite3DB& db) {
        readModelRow(db, model);
        Sqlite3Row row = db.query(Sqlite3Stmt("select rowid, * from ocritem order by rowid asc"));
        while (row.next())
            items << readItem(db, row);
        row.throwIfFailed();
    });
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
    record.set(QStringLiteral("create_time"),
               static_cast<qint32>(model->createTime().toSecsSinceEpoch()));
    return withConnection([&](Sqlite3DB& db) {
        db.execute(buildInsert(record, QStringLiteral("ocrmodel"), QStringLiteral("replace into")));
    });
}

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

bool OcrProjectDb::saveField(const QString& src, int position, const OcrImgItemField& field)
{
    return saveField(src, position, field.text, field.conf);
}
