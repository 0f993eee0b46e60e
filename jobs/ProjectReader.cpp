#include "ProjectReader.h"

#include "OcrImgItem.h"
#include "ConversionSession.h"

#include "OcrProjectDb.h"

#include <QThread>

#include <algorithm>

namespace {

QVariantList toVariantList(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out << s;
    return out;
}

ProjectReader::Settings settingsFrom(const std::optional<OcrProjectDb::SettingsRow>& row)
{
    ProjectReader::Settings settings;
    if (!row)
        return settings;
    settings.found = true;
    settings.pageDewarp = row->pageDewarp;
    settings.detectTables = row->detectTables;
    settings.fieldCspan = row->fieldCspan;
    settings.fieldWidth = row->fieldWidth;
    settings.mainlang = row->mainlang;
    settings.otherlangs = OcrProjectDb::splitLangs(row->otherlangs);
    settings.createTime = QDateTime::fromSecsSinceEpoch(row->createTime, Qt::UTC);
    return settings;
}

OcrImgItem* itemFrom(const OcrProjectDb::ItemRow& row, const QList<OcrProjectDb::FieldRow>& fieldRows)
{
    auto* item = new OcrImgItem;
    item->setSrc(row.src);
    item->setOrgSrc(row.orgSrc);
    item->setIsRunning(row.isRunning);
    item->setIsSuc(row.isSuc);
    item->setErrStr(row.err);
    item->setPageDewarp(row.pageDewarp);
    item->setDetectTables(row.detectTables);
    // The text, results, languages and turn stay in the project.
    item->leaveContentInProject();
    item->leaveDetailsInProject();
    QList<OcrImgItemField> fields;
    for (const OcrProjectDb::FieldRow& fieldRow : fieldRows) {
        OcrImgItemField field;
        field.text = fieldRow.text;
        field.conf = fieldRow.conf;
        fields << field;
    }
    item->setFields(fields);
    return item;
}

// How many rows a window shows at once, at most.
constexpr int kRowsInView = 20;

void readFirstInView(OcrProjectDb* store, const QList<OcrImgItem*>& batch)
{
    QList<ProjectReader::Details> details;
    store->readItemDetails(0, std::min(kRowsInView, batch.size()), [&details](const OcrProjectDb::ItemDetails& row) {
        ProjectReader::Details d;
        d.src = row.src;
        d.mainlang = row.mainlang;
        d.otherlangs = toVariantList(OcrProjectDb::splitLangs(row.otherlangs));
        d.turn = row.turn;
        d.turnByUser = row.turnByUser;
        d.doubtfulCount = OcrImgItem::countDoubtfulWords(row.html);
        details << d;
    });
    ProjectReader::applyDetails(details, batch);
    QString html;
    TesseractResults results;
    PageGeometry geometry;
    OcrImgItem* shown = batch.first();
    if (OcrImgItem::readProjectContent(shown->src(), &html, &results, &geometry))
        shown->holdStoredContent(html, std::move(results), geometry);
}

} // namespace

bool ProjectReader::read(OcrProjectDb* store, QThread* itemThread, int batchSize,
                         const std::function<void(const Settings&)>& onSettings,
                         const std::function<void(const QList<OcrImgItem*>&)>& onBatch, int firstBatchSize)
{
    QList<OcrImgItem*> batch;
    int limit = firstBatchSize > 0 ? firstBatchSize : batchSize;
    bool first = true;
    auto handOver = [&] {
        if (batch.isEmpty())
            return;
        // The first part of a list shown at once (firstBatchSize): the rows
        // in view get their details and the first image its content here,
        // so that the window's thread reads none of them from the store
        // while the rest of the list is read.
        if (first && firstBatchSize > 0)
            readFirstInView(store, batch);
        first = false;
        onBatch(batch);
        batch.clear();
        limit = batchSize;
    };
    const bool ok = store->readListRows(
        [&](const std::optional<OcrProjectDb::SettingsRow>& row) { onSettings(settingsFrom(row)); },
        [&](const OcrProjectDb::ItemRow& row, const QList<OcrProjectDb::FieldRow>& fields) {
            OcrImgItem* item = itemFrom(row, fields);
            if (itemThread)
                item->moveToThread(itemThread);
            batch << item;
            if (batch.size() >= limit)
                handOver();
        });
    // An item read just before a failure is complete and is kept.
    handOver();
    return ok;
}

bool ProjectReader::readDetails(OcrProjectDb* store, int batchSize, const std::atomic_bool& cancel,
                                const std::function<void(const QList<Details>&)>& onBatch)
{
    int after = 0;
    for (;;) {
        if (cancel.load())
            return true;
        QList<Details> batch;
        int count = 0;
        const bool ok = store->readItemDetails(
            after, batchSize,
            [&](const OcrProjectDb::ItemDetails& row) {
                after = row.rowid;
                Details details;
                details.src = row.src;
                details.mainlang = row.mainlang;
                details.otherlangs = toVariantList(OcrProjectDb::splitLangs(row.otherlangs));
                details.turn = row.turn;
                details.turnByUser = row.turnByUser;
                details.doubtfulCount = OcrImgItem::countDoubtfulWords(row.html);
                batch << details;
            },
            &count);
        if (!ok)
            return false;
        if (!batch.isEmpty())
            onBatch(batch);
        if (count < batchSize)
            return true;
    }
}

void ProjectReader::applyDetails(const QList<Details>& details, const QList<OcrImgItem*>& items, int* cursor)
{
    // The details come in the order of the rows, which is the list's order
    // but for images removed or added meanwhile: each is looked for from
    // where the one before it was found, so a whole fill is one pass over
    // the list.
    int at = cursor ? *cursor : 0;
    const int n = items.size();
    for (const Details& d : details) {
        for (int k = 0; k < n; ++k) {
            OcrImgItem* item = items.at((at + k) % n);
            if (item->detailsInProject() && item->src() == d.src) {
                item->applyDetails(d.mainlang, d.otherlangs, d.turn, d.turnByUser, d.doubtfulCount);
                at = (at + k + 1) % n;
                break;
            }
        }
    }
    if (cursor)
        *cursor = at;
}

void ProjectReader::applySettings(const Settings& settings, ConversionSession* model)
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

bool ProjectReader::loadInto(OcrProjectDb* store, ConversionSession* model)
{
    QList<OcrImgItem*> items;
    Settings settings;
    const bool ok = read(
        store, nullptr, 1 << 30, [&](const Settings& s) { settings = s; },
        [&](const QList<OcrImgItem*>& batch) { items << batch; });
    applySettings(settings, model);
    if (ok) {
        const std::atomic_bool never{false};
        readDetails(store, 1000, never, [&items](const QList<Details>& batch) { applyDetails(batch, items); });
    }
    // Items read before a failure stay in the list, and every one of them
    // must come to an end: those saved while running are recognised again
    // also when the load stopped part-way, or they would stay running for
    // ever and keep Export and Recent Projects disabled.
    model->appendLoadedItems(items);
    for (OcrImgItem* item : qAsConst(items)) {
        if (item->isRunning())
            model->rerun(model->rowOf(item));
    }
    return ok;
}
