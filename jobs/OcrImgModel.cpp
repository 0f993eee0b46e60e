#include "OcrImgModel.h"

#include "ItemStore.h"
#include "MemoryAdmission.h"
#include "OcrImgItem.h"
#include "OcrItemRun.h"
#include "ProjectReader.h"

#include "AppFolders.h"
#include "OcrProjectDb.h"
#include "Platform.h"

#include <QDataStream>
#include <QFile>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

OcrImgModel::OcrImgModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_pool(new QThreadPool(this))
    , m_createTime(QDateTime::currentDateTime())
{
    registerImgUrlInputItemMetaTypes();
    qRegisterMetaType<OcrImgItem*>("OcrImgItem*");
    qRegisterMetaType<OcrImgItemField>("OcrImgItemField");
    readLangSettings();
    if (m_mainlang.isEmpty())
        m_mainlang = QStringLiteral("eng");
    const quint64 memory = platform::physicalMemoryBytes();
    m_pool->setMaxThreadCount(recognitionPoolSize(m_pool->maxThreadCount(), memory));
    m_admission = std::make_shared<MemoryAdmission>(recognitionMemoryBudget(memory));
    watchFieldCounts();
}

OcrImgModel::~OcrImgModel()
{
    // A project still being read hands its items to nobody.
    if (m_loadThread)
        m_loadThread->wait();
    // Runs end before the items they work on are deleted with the model.
    m_pool->clear();
    m_pool->waitForDone();
}

int OcrImgModel::recognitionPoolSize(int processors, quint64 memoryBytes)
{
    const int cpu = static_cast<int>(0.7 * processors);
    const double memMiB = static_cast<double>(memoryBytes / (1024 * 1024));
    const int mem = static_cast<int>(memMiB * 0.6 / 300);
    const int size = mem >= 1 ? std::min(cpu, mem) : cpu;
    return std::max(1, size);
}

quint64 OcrImgModel::recognitionMemoryBudget(quint64 memoryBytes)
{
    // The share of the memory the pool sizing budgets for recognition; when
    // the memory is unknown, what one worker is budgeted.
    constexpr quint64 kWorkerBytes = 300ull * 1024 * 1024;
    return memoryBytes == 0 ? kWorkerBytes : static_cast<quint64>(memoryBytes * 0.6);
}

int OcrImgModel::poolSize() const
{
    return m_pool->maxThreadCount();
}

void OcrImgModel::readLangSettings()
{
    QFile file(langSettingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    QString main;
    qint32 count = 0;
    in >> main >> count;
    if (in.status() != QDataStream::Ok)
        return;
    m_mainlang = main;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString lang;
        in >> lang;
        if (in.status() == QDataStream::Ok && !lang.isEmpty())
            m_otherlangs << lang;
    }
}

void OcrImgModel::saveLangSettings()
{
    QFile file(langSettingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QDataStream out(&file);
    out << m_mainlang << static_cast<qint32>(m_otherlangs.size());
    for (const QVariant& lang : qAsConst(m_otherlangs))
        out << lang.toString();
}

QModelIndex OcrImgModel::index(int row, int column, const QModelIndex&) const
{
    if (row < 0 || row >= m_items.size())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex OcrImgModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int OcrImgModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

// One column: views and QAbstractItemModelTester expect the rows' indexes
// (column 0) to lie inside the model.
int OcrImgModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant OcrImgModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    const OcrImgItem* item = m_items.at(index.row());
    switch (role) {
    case SidRole:
        return index.row();
    case SrcRole:
        return item->src();
    case IsRunningRole:
        return item->isRunning();
    case IsSucRole:
        return item->isSuc();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> OcrImgModel::roleNames() const
{
    return {{SidRole, "sid"}, {SrcRole, "src"}, {IsRunningRole, "isRunning"}, {IsSucRole, "isSuc"}};
}

#define OCR_MODEL_SETTER(Type, Setter, member, signal)                                             \
    void OcrImgModel::Setter(Type value)                                                           \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        emit signal();                                                                             \
    }

OCR_MODEL_SETTER(bool, setPageDewarp, m_pageDewarp, pageDewarpChanged)
OCR_MODEL_SETTER(bool, setDetectTables, m_detectTables, detectTablesChanged)
OCR_MODEL_SETTER(int, setFieldCspan, m_fieldCspan, fieldCspanChanged)
OCR_MODEL_SETTER(int, setFieldWidth, m_fieldWidth, fieldWidthChanged)
OCR_MODEL_SETTER(const QString&, setMainlang, m_mainlang, mainlangChanged)
OCR_MODEL_SETTER(const QVariantList&, setOtherlangs, m_otherlangs, otherlangsChanged)

#undef OCR_MODEL_SETTER

OcrImgItem* OcrImgModel::item(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void OcrImgModel::queueRun(OcrImgItem* item)
{
    // The release is reported from the thread that destroys the run; the
    // model hears of it on its own thread.
    auto ticket = std::make_shared<OcrRunTicket>([this, item] {
        QMetaObject::invokeMethod(this, [this, item] { runReleased(item); }, Qt::QueuedConnection);
    });
    QList<std::weak_ptr<OcrRunTicket>>& runs = m_runs[item];
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [](const std::weak_ptr<OcrRunTicket>& t) { return t.expired(); }),
               runs.end());
    runs.append(ticket);
    auto* run = new OcrItemRun(item, std::move(ticket));
    run->setMemoryAdmission(m_admission);
    m_pool->start(run);
}

void OcrImgModel::withdrawRuns(OcrImgItem* item)
{
    for (const std::weak_ptr<OcrRunTicket>& weak : m_runs.value(item)) {
        if (std::shared_ptr<OcrRunTicket> ticket = weak.lock())
            ticket->withdraw();
    }
}

void OcrImgModel::retire(OcrImgItem* item)
{
    withdrawRuns(item);
    const QList<std::weak_ptr<OcrRunTicket>> runs = m_runs.value(item);
    const bool busy = std::any_of(runs.begin(), runs.end(),
                                  [](const std::weak_ptr<OcrRunTicket>& t) { return !t.expired(); });
    if (busy) {
        m_retired.insert(item);
        return;
    }
    m_runs.remove(item);
    item->deleteLater();
}

void OcrImgModel::runReleased(OcrImgItem* item)
{
    auto found = m_runs.find(item);
    if (found == m_runs.end())
        return;
    QList<std::weak_ptr<OcrRunTicket>>& runs = found.value();
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [](const std::weak_ptr<OcrRunTicket>& t) { return t.expired(); }),
               runs.end());
    if (!runs.isEmpty())
        return;
    m_runs.erase(found);
    // Only a retired item is freed here; the pointer is not used otherwise.
    if (m_retired.remove(item))
        item->deleteLater();
}

OcrImgItem* OcrImgModel::createItem(const ImgUrlInputItem& input)
{
    auto* item = new OcrImgItem(this);
    item->setSrc(input.src);
    item->setOrgSrc(input.orgSrc);
    item->setPageDewarp(input.pageDewarp);
    item->setDetectTables(input.detectTables);
    item->setMainlang(m_mainlang);
    item->setOtherlangs(m_otherlangs);
    return item;
}

void OcrImgModel::addItems(QList<ImgUrlInputItem> items)
{
    const int first = m_items.size();
    QSet<QString> known;
    for (const OcrImgItem* item : qAsConst(m_items))
        known.insert(item->src());

    QList<OcrImgItem*> added;
    for (const ImgUrlInputItem& input : qAsConst(items)) {
        if (known.contains(input.src))
            continue;
        OcrImgItem* item = createItem(input);
        added << item;
        // Connected before its run is queued: a run that ends at once must
        // not emit its last status to nobody.
        watchItem(item);
        if (input.hasErr) {
            item->setIsRunning(false);
            item->setIsSuc(false);
            item->setErrStr(input.errStr);
            ItemStore::save(item);
        } else {
            ItemStore::save(item);
            queueRun(item);
        }
    }
    saveModelRow();

    if (!added.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + added.size() - 1);
        m_items << added;
        endInsertRows();
    }
    recount();
    if (!added.isEmpty())
        announceChanged(first, m_items.size() - 1);
}

void OcrImgModel::watchItem(OcrImgItem* item)
{
    connect(item, &OcrImgItem::statusUpdated, this, &OcrImgModel::itemUpdated);
    // Queued when the change comes from a worker's save.
    connect(item, &OcrImgItem::saveErrChanged, this, [this, item] { itemSaveChanged(item); });
}

void OcrImgModel::saveModelRow()
{
    const bool saved = ItemStore::saveModel(OcrProjectDb::instance(true), this);
    const QString error = saved ? QString() : OcrProjectDb::threadLastError();
    if (m_modelSaveErr != error) {
        m_modelSaveErr = error;
        recountSaves();
    }
}

void OcrImgModel::itemSaveChanged(OcrImgItem* item)
{
    recountSaves();
    // A save went through again (space was freed): write what is still
    // only in memory. (The item may be gone by the time a queued change
    // arrives, so it is looked up before it is used.)
    if (m_items.contains(item) && item->saveErr().isEmpty() && !m_saveErr.isEmpty())
        retrySaves();
}

void OcrImgModel::retrySaves()
{
    if (m_retrying)
        return;
    m_retrying = true;
    if (!m_modelSaveErr.isEmpty())
        saveModelRow();
    for (OcrImgItem* item : qAsConst(m_items)) {
        if (!item->saveErr().isEmpty() && !item->isRunning() && !ItemStore::saveWithFields(item))
            break; // still failing: the rest would fail the same way
    }
    m_retrying = false;
    recountSaves();
}

void OcrImgModel::recountSaves()
{
    int unsaved = 0;
    QString error = m_modelSaveErr;
    for (const OcrImgItem* item : qAsConst(m_items)) {
        const QString itemError = item->saveErr();
        if (itemError.isEmpty())
            continue;
        ++unsaved;
        if (error.isEmpty())
            error = itemError;
    }
    if (m_totalUnsaved != unsaved) {
        m_totalUnsaved = unsaved;
        emit totalUnsavedChanged();
    }
    if (m_saveErr != error) {
        m_saveErr = error;
        emit saveErrChanged();
    }
}

void OcrImgModel::itemUpdated(OcrImgItem* item)
{
    recount();
    const int row = m_items.indexOf(item);
    if (row >= 0)
        announceChanged(row, row);
    // The run's save succeeded while others had failed: the store writes
    // again, so what is only in memory is written now.
    if (row >= 0 && !item->isRunning() && item->saveErr().isEmpty() && !m_saveErr.isEmpty())
        retrySaves();
}

void OcrImgModel::remove(int i)
{
    if (i < 0 || i >= m_items.size())
        return;
    beginRemoveRows(QModelIndex(), i, i);
    OcrImgItem* item = m_items.takeAt(i);
    // A run of the item that is queued or running must neither write it back
    // into the project nor outlive it.
    withdrawRuns(item);
    OcrProjectDb::instance(true)->removeItem(item->src());
    retire(item);
    endRemoveRows();
    recount();
    // Every row after the removed one has a new sid, not only row i.
    announceChanged(i, m_items.size() - 1);
}

void OcrImgModel::refreshFields(bool refreshAll)
{
    for (int row = 0; row < m_items.size(); ++row) {
        OcrImgItem* item = m_items.at(row);
        if (refreshAll || item->fieldCount() == 0) {
            item->rebuildFields(m_fieldCspan);
            announceChanged(row, row);
        }
    }
}

int OcrImgModel::getFieldsCount(int iitem) const
{
    const OcrImgItem* it = item(iitem);
    return it ? it->fieldCount() : 0;
}

QVariant OcrImgModel::getField(int iitem, int ifield) const
{
    const OcrImgItem* it = item(iitem);
    return QVariant::fromValue(it ? it->field(ifield) : OcrImgItemField());
}

QVariantList OcrImgModel::getFields(int iitem) const
{
    QVariantList out;
    const OcrImgItem* it = item(iitem);
    if (!it)
        return out;
    const QList<OcrImgItemField> fields = it->fields();
    out.reserve(fields.size());
    for (const OcrImgItemField& f : fields)
        out << QVariantMap{{QStringLiteral("text"), f.text}, {QStringLiteral("conf"), f.conf}};
    return out;
}

void OcrImgModel::invokeDataChanged(int rowstart, int rowend)
{
    announceChanged(rowstart, rowend);
}

void OcrImgModel::announceChanged(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_items.size() - 1);
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, 0));
}

void OcrImgModel::save2ProjectDb()
{
    saveModelRow();
}

void OcrImgModel::appendLoadedItems(const QList<OcrImgItem*>& items)
{
    if (items.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_items.size(), m_items.size() + items.size() - 1);
    for (OcrImgItem* item : items) {
        item->setParent(this);
        m_items << item;
        watchItem(item);
    }
    endInsertRows();
}

void OcrImgModel::clearItems()
{
    if (m_items.isEmpty())
        return;
    // Runs still queued for the old items must not start on deleted objects.
    m_pool->clear();
    beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
    for (OcrImgItem* item : qAsConst(m_items))
        retire(item);
    m_items.clear();
    endRemoveRows();
}

QString OcrImgModel::loadProject(QString fn)
{
    OcrProjectDb* store = OcrProjectDb::instance(false);
    const QString previous = store->filePath();
    if (!store->openProject(fn)) {
        // The store has closed the project it had open; go back to it so the
        // list the user keeps stays tied to its project file.
        const QString error = store->lastError();
        if (!previous.isEmpty())
            store->openProject(previous);
        return error;
    }
    clearItems();

    const bool ok = ProjectReader::loadInto(store, this);
    // Items read before a failure stay listed; the counters follow the list.
    recount();
    if (!ok)
        return store->lastError();
    announceChanged(0, m_items.size() - 1);
    return QString();
}

void OcrImgModel::recount()
{
    const int total = m_items.size();
    int finished = 0;
    int failed = 0;
    for (const OcrImgItem* item : qAsConst(m_items)) {
        if (!item->isRunning()) {
            ++finished;
            if (!item->isSuc())
                ++failed;
        }
    }
    if (m_total != total) {
        m_total = total;
        emit totalChanged();
    }
    if (m_totalFinished != finished) {
        m_totalFinished = finished;
        emit totalFinishedChanged();
    }
    if (m_totalErr != failed) {
        m_totalErr = failed;
        emit totalErrChanged();
    }
    recountSaves();
    if (m_totalFinished == m_items.size())
        emit allFinished();
}

// Fields change in many places (a run, the field editor, a rebuild), and
// each of them ends by announcing the item's row; the widest line is
// measured from those announcements, once per turn of the event loop, so a
// rebuild of every item's fields costs one pass over the list.
void OcrImgModel::watchFieldCounts()
{
    const auto later = [this] { measureFieldCountsLater(); };
    connect(this, &QAbstractItemModel::dataChanged, this, later);
    connect(this, &QAbstractItemModel::rowsInserted, this, later);
    connect(this, &QAbstractItemModel::rowsRemoved, this, later);
    connect(this, &QAbstractItemModel::modelReset, this, later);
}

void OcrImgModel::measureFieldCountsLater()
{
    if (m_fieldCountsQueued)
        return;
    m_fieldCountsQueued = true;
    QMetaObject::invokeMethod(this, [this] { measureFieldCounts(); }, Qt::QueuedConnection);
}

void OcrImgModel::measureFieldCounts()
{
    m_fieldCountsQueued = false;
    int most = 0;
    for (const OcrImgItem* item : qAsConst(m_items))
        most = std::max(most, item->fieldCount());
    if (m_maxFieldCount == most)
        return;
    m_maxFieldCount = most;
    emit maxFieldCountChanged();
}
