/*
 * Turns image items, their list-mode fields and the session's settings into OcrProjectDb rows and
 * writes them. Each checked write gets the store through openStore, writes through saveItem,
 * saveItemFields or the store's per-field calls, and ends in report. Before writing, the per-field
 * calls check the item's saveErr; after a failed save they rewrite the row and all of the fields
 * instead.
 */
#include "ItemStore.h"

#include "ConversionSession.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"

namespace ItemStore {

namespace {

QString langText(const QVariantList& langs)
{
    QStringList list;
    for (const QVariant& lang : langs)
        list << lang.toString();
    return OcrProjectDb::joinLangs(list);
}

OcrProjectDb::ItemRow itemRow(const OcrImgItem* item)
{
    OcrProjectDb::ItemRow row;
    row.src = item->src();
    row.orgSrc = item->orgSrc();
    row.isRunning = item->isRunning();
    row.isSuc = item->isSuc();
    row.err = item->errStr();
    row.pageDewarp = item->pageDewarp();
    row.detectTables = item->detectTables();
    row.mainlang = item->mainlang();
    row.otherlangs = langText(item->otherlangs());
    // Content left in the project is kept there as it is, not read to be
    // written back.
    row.contentKept = !item->heldContent(&row.html, &row.ocrres);
    row.turn = item->turn();
    row.turnByUser = item->turnByUser();
    return row;
}

QList<OcrProjectDb::FieldRow> fieldRows(const OcrImgItem* item)
{
    QList<OcrProjectDb::FieldRow> rows;
    for (const OcrImgItemField& field : item->fields())
        rows << OcrProjectDb::FieldRow{field.text, field.conf};
    return rows;
}

OcrProjectDb::SettingsRow settingsRow(const ConversionSession* model)
{
    OcrProjectDb::SettingsRow row;
    row.pageDewarp = model->pageDewarp();
    row.detectTables = model->detectTables();
    row.fieldCspan = model->fieldCspan();
    row.fieldWidth = model->fieldWidth();
    row.mainlang = model->mainlang();
    row.otherlangs = langText(model->otherlangs());
    // Stored as whole seconds since the epoch, so any milliseconds of the creation time are
    // dropped.
    row.createTime = model->createTime().toSecsSinceEpoch();
    return row;
}

// The store with a project open, starting one if needed; null when none
// could be opened (the reason is then this thread's last error).
OcrProjectDb* openStore()
{
    OcrProjectDb* store = OcrProjectDb::instance(true);
    return store->isOpen() ? store : nullptr;
}

} // namespace

bool report(OcrImgItem* item, bool saved)
{
    // The reason set on this thread: other threads' failures may have
    // replaced the store's shared last error since.
    item->setSaveErr(saved ? QString() : OcrProjectDb::threadLastError());
    return saved;
}

bool save(OcrImgItem* item)
{
    OcrProjectDb* store = openStore();
    // With no store, the && skips the write, so report records false and this thread's last error.
    return report(item, store && saveItem(store, item));
}

bool saveWithFields(OcrImgItem* item)
{
    OcrProjectDb* store = openStore();
    // Fields are written only after the row write succeeded and the store is still open; a failure
    // at any step makes the whole call false.
    const bool saved = store && saveItem(store, item) && openStore() && saveItemFields(store, item);
    return report(item, saved);
}

bool saveFields(OcrImgItem* item)
{
    // An earlier failed save may have left no row or an old one, so the whole item is written
    // again instead of only its fields.
    if (!item->saveErr().isEmpty())
        return saveWithFields(item);
    OcrProjectDb* store = openStore();
    return report(item, store && saveItemFields(store, item));
}

bool saveField(OcrImgItem* item, int index)
{
    if (!item->saveErr().isEmpty())
        return saveWithFields(item);
    const OcrImgItemField field = item->field(index);
    OcrProjectDb* store = openStore();
    return report(item, store && store->saveField(item->src(), index, field.text, field.conf));
}

bool removeField(OcrImgItem* item, int index)
{
    // Rewriting all fields from the item's present list also carries out the removal.
    if (!item->saveErr().isEmpty())
        return saveWithFields(item);
    OcrProjectDb* store = openStore();
    return report(item, store && store->removeField(item->src(), index));
}

bool saveItem(OcrProjectDb* store, const OcrImgItem* item)
{
    // Only writes; the item is not told, so content it holds stays held.
    return store->saveItemRow(itemRow(item));
}

bool saveItem(OcrProjectDb* store, OcrImgItem* item)
{
    if (!store->saveItemRow(itemRow(item)))
        return false;
    // Reached only after a successful write; a non-const item, as save passes, resolves to this
    // overload.
    item->contentSaved();
    return true;
}

bool saveItemFields(OcrProjectDb* store, const OcrImgItem* item)
{
    return store->saveFieldRows(item->src(), fieldRows(item));
}

bool saveSettings(OcrProjectDb* store, const ConversionSession* session)
{
    return store->saveSettingsRow(settingsRow(session));
}

bool saveModel(OcrProjectDb* store, const OcrImgModel* model)
{
    // Only the session's settings row; the model's items are written by the item calls.
    return saveSettings(store, model->session());
}

} // namespace ItemStore
