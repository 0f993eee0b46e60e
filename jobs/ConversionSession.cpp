#include "ConversionSession.h"

#include "DocumentPages.h"
#include "ItemStore.h"
#include "JobsLog.h"
#include "MemoryAdmission.h"
#include "OcrImgItemEvents.h"
#include "ProjectReader.h"

#include "OcrProjectDb.h"
#include "Platform.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Items per batch of a background load. The first batch is small, so the
// window shows the first part of the list (and lifts its load mask) soon;
// the batches after it fill in the rest while the user works, each still a
// short piece of work for the session's thread but with fewer list updates.
constexpr int kFirstLoadBatch = 100;
constexpr int kLoadBatch = 500;
// Page images of a loaded project drawn again at the same time.
constexpr int kRedrawThreads = 2;
// Document pages drawn ahead of recognition: the renderer keeps this many
// pages ready beyond the running ones, so a worker rarely waits for
// `mutool`, and a long document never has all its pages drawn at once.
constexpr int kDrawAheadPages = 2;

} // namespace

ConversionSession::ConversionSession(QObject* parent)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
    , m_redrawPool(new QThreadPool(this))
    , m_redrawCancel(std::make_shared<std::atomic<bool>>(false))
    , m_createTime(QDateTime::currentDateTime())
{
    registerImgUrlInputItemMetaTypes();
    qRegisterMetaType<OcrImgItem*>("OcrImgItem*");
    // One connection for all items: a save of one of this list's items
    // that failed or succeeded. The item is looked for, not touched, before
    // it is known to be listed.
    connect(OcrImgItemEvents::instance(), &OcrImgItemEvents::saveErrChanged, this, [this](OcrImgItem* item) {
        if (m_items.contains(item))
            itemSaveChanged(item);
    });
    qRegisterMetaType<OcrImgItemField>("OcrImgItemField");
    const quint64 memory = platform::physicalMemoryBytes();
    m_pool->setMaxThreadCount(recognitionPoolSize(m_pool->maxThreadCount(), memory));
    m_admission = std::make_shared<MemoryAdmission>(recognitionMemoryBudget(memory));
    m_clock.start();
    m_redrawPool->setMaxThreadCount(kRedrawThreads);
}

ConversionSession::~ConversionSession()
{
    // A project still being read hands its items to nobody.
    if (m_loadThread)
        m_loadThread->wait();
    for (const QList<OcrImgItem*>& batch : qAsConst(m_loadQueue))
        qDeleteAll(batch);
    for (const PendingRun& run : qAsConst(m_pending))
        run.ticket->cancel();
    m_pool->clear();
    m_pool->waitForDone();
    stopRedraws();
}

void ConversionSession::stopRedraws()
{
    m_redrawCancel->store(true);
    m_redrawPool->clear();
    m_redrawPool->waitForDone();
    m_redrawCancel = std::make_shared<std::atomic<bool>>(false);
    m_drawnAhead.clear();
    m_drawAheadRow = 0;
}

void ConversionSession::drawAhead()
{
    // Pages drawn ahead whose runs have started (or gone) no longer count.
    for (auto it = m_drawnAhead.begin(); it != m_drawnAhead.end();) {
        const auto found = m_pending.constFind(*it);
        if (found == m_pending.constEnd() || found->started)
            it = m_drawnAhead.erase(it);
        else
            ++it;
    }
    // Runs start in the order they were queued, which is row order for the
    // pages of one addition; a run queued again later draws its own page.
    for (; m_drawAheadRow < m_items.size() && m_drawnAhead.size() < kDrawAheadPages; ++m_drawAheadRow) {
        OcrImgItem* item = m_items.at(m_drawAheadRow);
        const auto found = m_pending.constFind(item->itemId());
        if (found == m_pending.constEnd() || found->started
            || !DocumentPages::isDocumentPage(item->src(), item->orgSrc())
            || QFileInfo::exists(QUrl(item->src()).toLocalFile()))
            continue;
        m_drawnAhead.insert(item->itemId());
        const QString src = item->src();
        const QString orgSrc = item->orgSrc();
        const std::shared_ptr<std::atomic<bool>> cancel = m_redrawCancel;
        const std::shared_ptr<OcrRunTicket> ticket = found->ticket;
        // The run draws the page itself when this drawing has not finished
        // (the two never write the same file: each draws into a name of its
        // own and renames). A failure here is left to the run to report.
        m_redrawPool->start([src, orgSrc, cancel, ticket] {
            if (cancel->load() || ticket->cancelled())
                return;
            DocumentPages::ensurePageImage(src, orgSrc, cancel.get());
        });
    }
}

void ConversionSession::redrawMissingPages()
{
    for (OcrImgItem* item : qAsConst(m_items)) {
        // A queued or running item draws its page itself.
        if (item->isRunning() || !DocumentPages::isDocumentPage(item->src(), item->orgSrc())
            || QFileInfo::exists(QUrl(item->src()).toLocalFile()))
            continue;
        const quint64 itemId = item->itemId();
        const QString src = item->src();
        const QString orgSrc = item->orgSrc();
        const std::shared_ptr<std::atomic<bool>> cancel = m_redrawCancel;
        // NOTE: the session waits for these before it goes (stopRedraws), so
        // the queued call never outlives it.
        m_redrawPool->start([this, itemId, src, orgSrc, cancel] {
            if (cancel->load())
                return;
            const DocumentPages::Drawing drawing = DocumentPages::ensurePageImage(src, orgSrc, cancel.get());
            if (drawing.status == DocumentPages::Status::Cancelled)
                return;
            QMetaObject::invokeMethod(this, [this, itemId, drawing] {
                OcrImgItem* it = byId(itemId);
                if (!it)
                    return;
                // The page keeps its text; a page that cannot be drawn says why.
                if (!drawing.ok() && !it->isRunning())
                    it->setErrStr(drawing.text);
                if (drawing.status == DocumentPages::Status::Drawn)
                    it->bumpImageRevision();
                changed(rowOf(it));
            }, Qt::QueuedConnection);
        });
    }
}

int ConversionSession::recognitionPoolSize(int processors, quint64 memoryBytes)
{
    const int cpu = static_cast<int>(0.7 * processors);
    const double memMiB = static_cast<double>(memoryBytes / (1024 * 1024));
    const int mem = static_cast<int>(memMiB * 0.6 / 300);
    const int size = mem >= 1 ? std::min(cpu, mem) : cpu;
    return std::max(1, size);
}

quint64 ConversionSession::recognitionMemoryBudget(quint64 memoryBytes)
{
    // The share of the memory the pool sizing budgets for recognition; when
    // the memory is unknown, what one worker is budgeted.
    constexpr quint64 kWorkerBytes = 300ull * 1024 * 1024;
    return memoryBytes == 0 ? kWorkerBytes : static_cast<quint64>(memoryBytes * 0.6);
}

void ConversionSession::setMemoryBudget(quint64 bytes)
{
    // Runs already queued keep the admission they were given.
    m_admission = std::make_shared<MemoryAdmission>(bytes);
}

int ConversionSession::currentPageTimeLimit() const
{
    if (m_pageTimeLimit != kAutomaticTimeLimit)
        return std::max(0, m_pageTimeLimit);
    return automaticTimeLimit(m_pageTimes);
}

int ConversionSession::automaticTimeLimit(std::vector<qint64> times)
{
    if (times.empty())
        return kFirstPagesTimeLimitSeconds;
    const auto middle = times.begin() + times.size() / 2;
    std::nth_element(times.begin(), middle, times.end());
    const qint64 tenMedians = 10 * *middle / 1000;
    return int(std::clamp<qint64>(tenMedians, kMinTimeLimitSeconds, 24 * 3600));
}

QString ConversionSession::timedOutText(int seconds)
{
    return QStringLiteral("Recognition of this page took longer than %1 s and was stopped.").arg(seconds);
}

OcrImgItem* ConversionSession::item(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row) : nullptr;
}

OcrImgItem* ConversionSession::byId(quint64 id) const
{
    for (OcrImgItem* item : m_items) {
        if (item->itemId() == id)
            return item;
    }
    return nullptr;
}

#define SESSION_SETTER(Type, Setter, member, signal)                                               \
    void ConversionSession::Setter(Type value)                                                     \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        emit signal();                                                                             \
    }

SESSION_SETTER(bool, setPageDewarp, m_pageDewarp, pageDewarpChanged)
SESSION_SETTER(bool, setDetectTables, m_detectTables, detectTablesChanged)
SESSION_SETTER(int, setFieldCspan, m_fieldCspan, fieldCspanChanged)
SESSION_SETTER(int, setFieldWidth, m_fieldWidth, fieldWidthChanged)
SESSION_SETTER(const QString&, setMainlang, m_mainlang, mainlangChanged)
SESSION_SETTER(const QVariantList&, setOtherlangs, m_otherlangs, otherlangsChanged)

#undef SESSION_SETTER

OcrImgItem* ConversionSession::createItem(const ImgUrlInputItem& input)
{
    auto* item = new OcrImgItem(this);
    item->setItemId(m_nextItemId++);
    item->setSrc(input.src);
    item->setOrgSrc(input.orgSrc);
    item->setPageDewarp(input.pageDewarp);
    item->setDetectTables(input.detectTables);
    // A note of the intake (a page drawn at reduced resolution) stays on the item.
    if (!input.hasErr && !input.errStr.isEmpty()) {
        item->setIntakeNote(input.errStr);
        item->setWarning(input.errStr);
    }
    item->setMainlang(m_mainlang);
    item->setOtherlangs(m_otherlangs);
    return item;
}


void ConversionSession::addFiles(const QList<ImgUrlInputItem>& records)
{
    QSet<QString> known;
    for (const OcrImgItem* item : qAsConst(m_items))
        known.insert(item->src());

    QList<OcrImgItem*> added;
    for (const ImgUrlInputItem& input : records) {
        if (known.contains(input.src))
            continue;
        known.insert(input.src);
        OcrImgItem* item = createItem(input);
        if (input.hasErr) {
            item->setErrStr(input.errStr);
            item->setState(OcrImgItem::Failed);
        } else {
            item->setState(OcrImgItem::Queued);
        }
        ItemStore::save(item);
        added << item;
    }
    saveSettings();
    if (!added.isEmpty()) {
        const int first = m_items.size();
        emit aboutToInsert(first, first + added.size() - 1);
        m_items << added;
        // While a project comes in, its rows still to come go before these
        // (appendLoadedItems), as they are stored after the project's rows.
        if (m_loading)
            m_addedWhileLoading += added.size();
        emit inserted();
        for (OcrImgItem* item : qAsConst(added)) {
            if (item->state() == OcrImgItem::Queued)
                queueRun(item);
        }
    }
    recount();
}

void ConversionSession::queueRun(OcrImgItem* item)
{
    PendingRun run;
    run.before = item->state() == OcrImgItem::Queued || item->state() == OcrImgItem::Running
                     ? OcrImgItem::Cancelled
                     : item->state();
    // A run already pending for the item gives way to this one, which
    // brings the item back to the same state when cancelled.
    auto found = m_pending.find(item->itemId());
    run.turnBefore = item->turn();
    run.turnByUserBefore = item->turnByUser();
    if (found != m_pending.end()) {
        run.before = found->before;
        run.turnBefore = found->turnBefore;
        run.turnByUserBefore = found->turnByUserBefore;
        found->ticket->cancel();
        m_pending.erase(found);
    }
    run.runId = m_nextRunId++;
    run.ticket = std::make_shared<OcrRunTicket>();

    OcrRunRequest request;
    request.itemId = item->itemId();
    request.runId = run.runId;
    request.src = item->src();
    request.orgSrc = item->orgSrc();
    request.pageDewarp = item->pageDewarp();
    request.detectTables = item->detectTables();
    request.languages = item->languageString();
    request.detectTurn = m_turnPages && !item->turnByUser();
    request.quarterTurns = item->turnByUser() ? item->turn() : 0;

    // The callbacks run on the worker; the values cross to this thread in
    // queued calls, which Qt drops should the session be gone.
    OcrItemRun::Callbacks callbacks;
    callbacks.started = [this](quint64 itemId, quint64 runId) {
        QMetaObject::invokeMethod(this, [this, itemId, runId] { runStarted(itemId, runId); },
                                  Qt::QueuedConnection);
    };
    callbacks.finished = [this](OcrRunOutcome outcome) {
        QMetaObject::invokeMethod(this, [this, outcome] { applyOutcome(outcome); }, Qt::QueuedConnection);
    };
    auto* task = new OcrItemRun(std::move(request), run.ticket, std::move(callbacks));
    task->setMemoryAdmission(m_admission);
    m_pending.insert(item->itemId(), run);
    item->setState(OcrImgItem::Queued);
    m_pool->start(task);
}

void ConversionSession::runStarted(quint64 itemId, quint64 runId)
{
    auto found = m_pending.find(itemId);
    if (found == m_pending.end() || found->runId != runId)
        return;
    found->started = true;
    found->startedAt = m_clock.elapsed();
    const int limit = currentPageTimeLimit();
    if (limit > 0) {
        // A stale timer finds the run gone or replaced and does nothing.
        QTimer::singleShot(std::min(limit, std::numeric_limits<int>::max() / 1000) * 1000, this,
                           [this, itemId, runId, limit] { runTimedOut(itemId, runId, limit); });
    }
    drawAhead();
    OcrImgItem* item = byId(itemId);
    if (!item)
        return;
    item->setState(OcrImgItem::Running);
    changed(rowOf(item));
    emit item->statusUpdated(item);
    emit itemStarted(item);
}

void ConversionSession::applyOutcome(OcrRunOutcome outcome)
{
    // A removed item, or a run another one replaced: nothing to apply.
    auto found = m_pending.find(outcome.itemId);
    if (found == m_pending.end() || found->runId != outcome.runId)
        return;
    const OcrImgItem::State before = found->before;
    if (outcome.ok && found->started)
        m_pageTimes.push_back(m_clock.elapsed() - found->startedAt);
    m_pending.erase(found);
    OcrImgItem* item = byId(outcome.itemId);
    if (!item)
        return;
    // A run draws a document page's image when it is missing; the views
    // that found no file under that name look again.
    if (DocumentPages::isDocumentPage(item->src(), item->orgSrc()))
        item->bumpImageRevision();
    applyToItem(item, outcome, before);
}

// The run took longer than its limit: the engine is told to stop (it polls
// the ticket), and the item fails now rather than when the engine returns;
// whatever the run hands back later finds it no longer pending.
void ConversionSession::runTimedOut(quint64 itemId, quint64 runId, int seconds)
{
    auto found = m_pending.find(itemId);
    if (found == m_pending.end() || found->runId != runId || !found->started)
        return;
    found->ticket->cancel();
    const OcrImgItem::State before = found->before;
    m_pending.erase(found);
    OcrImgItem* item = byId(itemId);
    if (!item)
        return;
    qCWarning(lcJobs, "recognition of %s stopped after %d s", qPrintable(item->src()), seconds);
    OcrRunOutcome outcome;
    outcome.itemId = itemId;
    outcome.runId = runId;
    outcome.errStr = timedOutText(seconds);
    applyToItem(item, outcome, before);
}

void ConversionSession::applyToItem(OcrImgItem* item, const OcrRunOutcome& outcome, OcrImgItem::State before)
{
    if (outcome.cancelled) {
        item->setState(before);
    } else {
        // A failed run keeps the text and results the item already had (a
        // re-run must never replace good text with nothing) and shows its
        // failure beside them.
        const bool keepOld = !outcome.ok && !item->htmlResult().isEmpty();
        if (!keepOld) {
            item->setResults(outcome.results ? std::move(*outcome.results) : TesseractResults());
            item->setPageGeometry(outcome.geometry);
            item->setHtmlResult(outcome.html);
            // The page is shown as it was recognised; a turn the user chose
            // was the run's own.
            if (outcome.geometry.known() && !item->turnByUser())
                item->setTurn(outcome.quarterTurns, false);
            item->setFields({});
            QStringList warnings{item->intakeNote(), outcome.warning};
            warnings.removeAll(QString());
            item->setWarning(warnings.join(QLatin1Char(' ')));
        }
        // A later success leaves the text of the last failure as it was.
        if (!outcome.ok)
            item->setErrStr(outcome.errStr);
        item->setState(outcome.ok ? OcrImgItem::Done : OcrImgItem::Failed);
    }
    ItemStore::saveWithFields(item);
    changed(rowOf(item));
    recount();
    emit item->statusUpdated(item);
    emit itemFinished(item);
    // The save went through while others had failed: the store writes
    // again, so what is only in memory is written now.
    if (item->saveErr().isEmpty() && !m_saveErr.isEmpty())
        retrySaves();
}

void ConversionSession::rerun(int row, bool pageDewarp, bool detectTables, const QString& mainlang,
                              const QVariantList& otherlangs)
{
    OcrImgItem* it = item(row);
    if (!it)
        return;
    it->setPageDewarp(pageDewarp);
    it->setDetectTables(detectTables);
    it->setMainlang(mainlang);
    it->setOtherlangs(otherlangs);
    rerun(row);
}

void ConversionSession::rerun(int row)
{
    OcrImgItem* it = item(row);
    if (!it)
        return;
    queueRun(it);
    changed(row);
    recount();
}

void ConversionSession::rotate(int row, int quarterTurns)
{
    OcrImgItem* it = item(row);
    if (!it)
        return;
    // The turn the item's text was read at, unless a run already pending
    // keeps an earlier one.
    const bool pending = m_pending.contains(it->itemId());
    const int turnBefore = it->turn();
    const bool byUserBefore = it->turnByUser();
    it->setTurn(it->turn() + quarterTurns, true);
    ItemStore::save(it);
    rerun(row);
    auto found = m_pending.find(it->itemId());
    if (!pending && found != m_pending.end()) {
        found->turnBefore = turnBefore;
        found->turnByUserBefore = byUserBefore;
    }
}

void ConversionSession::cancelRun(OcrImgItem* item, bool restore)
{
    auto found = m_pending.find(item->itemId());
    if (found == m_pending.end())
        return;
    found->ticket->cancel();
    const OcrImgItem::State before = found->before;
    const int turnBefore = found->turnBefore;
    const bool turnByUserBefore = found->turnByUserBefore;
    m_pending.erase(found);
    if (restore) {
        // The text stays as it was read, so the page is shown as it was.
        item->setTurn(turnBefore, turnByUserBefore);
        item->setState(before);
    }
}

void ConversionSession::cancelAll()
{
    if (m_pending.isEmpty())
        return;
    for (int row = 0; row < m_items.size(); ++row) {
        OcrImgItem* it = m_items.at(row);
        if (!m_pending.contains(it->itemId()))
            continue;
        cancelRun(it, true);
        ItemStore::saveWithFields(it);
        changed(row);
    }
    recount();
}

void ConversionSession::dropQueued()
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->started) {
            ++it;
            continue;
        }
        it->ticket->cancel();
        it = m_pending.erase(it);
    }
    m_pool->clear();
    // Pages drawn ahead for the dropped runs are not needed now.
    stopRedraws();
}

void ConversionSession::dropAll()
{
    for (const PendingRun& run : qAsConst(m_pending))
        run.ticket->cancel();
    m_pending.clear();
    m_pool->clear();
    stopRedraws();
}

void ConversionSession::remove(int row)
{
    OcrImgItem* it = item(row);
    if (!it)
        return;
    cancelRun(it, false);
    emit aboutToRemove(row, row);
    m_items.removeAt(row);
    emit removed();
    m_pendingRemovals << it->src();
    removeStoredItems();
    // NOTE: QML may still hold the item for the rest of this event.
    it->deleteLater();
    recount();
    // Every row after the removed one shows a new position.
    if (row < m_items.size())
        emit rowsChanged(row, m_items.size() - 1);
}

void ConversionSession::setEditedHtml(int row, const QString& html)
{
    OcrImgItem* it = item(row);
    if (!it || it->isRunning())
        return;
    it->setHtmlResult(html);
    // An item whose earlier save failed may have no row, or an outdated one:
    // then the whole item is written, the edited text with it.
    if (!it->saveErr().isEmpty())
        ItemStore::saveWithFields(it);
    else
        ItemStore::report(it, OcrProjectDb::instance(true)->updateHtml(it->src(), html));
}

bool ConversionSession::removeStoredItems()
{
    OcrProjectDb* store = OcrProjectDb::instance(true);
    while (!m_pendingRemovals.isEmpty()) {
        if (!store->isOpen() || !store->removeItem(m_pendingRemovals.first())) {
            m_removalSaveErr = OcrProjectDb::threadLastError();
            qCWarning(lcJobs) << "removing an image from the project failed:" << m_removalSaveErr;
            recountSaves();
            return false;
        }
        m_pendingRemovals.removeFirst();
    }
    m_removalSaveErr.clear();
    recountSaves();
    return true;
}

bool ConversionSession::saveSettings()
{
    const bool saved = ItemStore::saveSettings(OcrProjectDb::instance(true), this);
    const QString error = saved ? QString() : OcrProjectDb::threadLastError();
    if (m_settingsSaveErr != error) {
        m_settingsSaveErr = error;
        recountSaves();
    }
    return saved;
}

void ConversionSession::retrySaves()
{
    if (m_retrying)
        return;
    m_retrying = true;
    if (!m_settingsSaveErr.isEmpty())
        saveSettings();
    removeStoredItems();
    for (OcrImgItem* item : qAsConst(m_items)) {
        if (!item->saveErr().isEmpty() && !ItemStore::saveWithFields(item))
            break; // still failing: the rest would fail the same way
    }
    m_retrying = false;
    recountSaves();
}

void ConversionSession::itemSaveChanged(OcrImgItem* item)
{
    recountSaves();
    if (m_items.contains(item) && item->saveErr().isEmpty() && !m_saveErr.isEmpty())
        retrySaves();
}

QList<OcrImgItemField> ConversionSession::fieldsOf(int row)
{
    OcrImgItem* it = item(row);
    if (!it)
        return {};
    if (it->fieldCount() == 0 && !it->isRunning() && it->resultCount() > 0) {
        it->rebuildFields(m_fieldCspan);
        if (it->fieldCount() > 0)
            ItemStore::saveFields(it);
    }
    return it->fields();
}

void ConversionSession::refreshFields(bool refreshAll)
{
    for (int row = 0; row < m_items.size(); ++row) {
        OcrImgItem* it = m_items.at(row);
        if (!refreshAll && it->fieldCount() != 0)
            continue;
        it->rebuildFields(m_fieldCspan);
        ItemStore::saveFields(it);
        changed(row);
    }
}

void ConversionSession::appendLoadedItems(const QList<OcrImgItem*>& items)
{
    if (items.isEmpty())
        return;
    // After the rows loaded so far, before images the user added meanwhile.
    const int first = m_items.size() - m_addedWhileLoading;
    emit aboutToInsert(first, first + items.size() - 1);
    int at = first;
    for (OcrImgItem* item : items) {
        item->setParent(this);
        item->setItemId(m_nextItemId++);
        m_items.insert(at++, item);
    }
    emit inserted();
}

void ConversionSession::clearItems()
{
    // Runs of the old list end without effect: their results find no item.
    dropAll();
    stopRedraws();
    if (m_items.isEmpty())
        return;
    emit aboutToRemove(0, m_items.size() - 1);
    const QList<OcrImgItem*> old = m_items;
    m_items.clear();
    emit removed();
    for (OcrImgItem* item : old)
        item->deleteLater();
}

bool ConversionSession::openForLoad(const QString& fn, QString* error)
{
    // The old list's runs are stopped before the new file opens, so none of
    // them can write an old item into the new project.
    dropAll();
    OcrProjectDb* store = OcrProjectDb::instance(false);
    const QString previous = store->filePath();
    if (store->openProject(fn)) {
        // What the old project could not store belongs to the old project.
        m_pendingRemovals.clear();
        m_removalSaveErr.clear();
        m_settingsSaveErr.clear();
        clearItems();
        recount();
        return true;
    }
    *error = store->lastError();
    // The store has closed the project it had open; go back to it so the
    // list the user keeps stays tied to its project file, and bring the
    // stopped items to an end again.
    if (!previous.isEmpty())
        store->openProject(previous);
    for (OcrImgItem* item : qAsConst(m_items)) {
        if (item->isRunning())
            queueRun(item);
    }
    return false;
}

QString ConversionSession::loadProject(const QString& fn)
{
    if (m_loading)
        return QStringLiteral("A project is being loaded.");
    QString error;
    if (!openForLoad(fn, &error))
        return error;
    const bool ok = ProjectReader::loadInto(OcrProjectDb::instance(false), this);
    if (!ok) {
        const QString error = OcrProjectDb::instance(false)->lastError();
        closeFailedLoad();
        return error;
    }
    recount();
    if (!m_items.isEmpty())
        emit rowsChanged(0, m_items.size() - 1);
    redrawMissingPages();
    return QString();
}

QString ConversionSession::newProject()
{
    if (m_loading)
        return QStringLiteral("A project is being loaded.");
    // The old list's runs are stopped first, so none of them writes into
    // the project that follows.
    dropAll();
    OcrProjectDb::instance(false)->startAfresh();
    m_pendingRemovals.clear();
    m_removalSaveErr.clear();
    m_settingsSaveErr.clear();
    clearItems();
    recount();
    return QString();
}

QString ConversionSession::saveProjectAs(const QString& path)
{
    if (m_loading)
        return QStringLiteral("A project is being loaded.");
    OcrProjectDb* store = OcrProjectDb::instance(true);
    if (!store->isOpen())
        return store->lastError();
    return store->saveProjectAs(path) ? QString() : store->lastError();
}

bool ConversionSession::loadProjectInBackground(const QString& fn)
{
    if (m_loading)
        return false;
    // The old list's runs are stopped and its items leave the list before
    // the new file opens, so nothing of the old list is shown, edited or
    // written into the new project; they come back when it cannot be opened.
    dropAll();
    stopRedraws();
    m_loading = true;
    m_loadedCount = 0;
    m_addedWhileLoading = 0;
    if (!m_items.isEmpty()) {
        emit aboutToRemove(0, m_items.size() - 1);
        m_itemsAside = m_items;
        m_items.clear();
        emit removed();
    }
    recount();
    emit loadingChanged();
    emit loadedCountChanged();

    {
        QMutexLocker lock(&m_loadQueueLock);
        m_loadQueue.clear();
        m_loadDraining = false;
        m_loadRead = false;
        m_loadOk = false;
        m_loadFailure.clear();
    }
    QThread* sessionThread = thread();
    OcrProjectDb* store = OcrProjectDb::instance(false);
    const QString previous = store->filePath();
    m_loadThread = QThread::create([this, store, sessionThread, fn, previous] {
        // Opening (closing the old file, deriving the new one's key) is
        // work of this thread too, so the window answers from the start.
        if (!store->openProject(fn)) {
            const QString error = store->lastError();
            // The store has closed the project it had open; go back to it
            // so the list the user keeps stays tied to its project file.
            if (!previous.isEmpty())
                store->openProject(previous);
            QMetaObject::invokeMethod(this, [this, error] { finishFailedOpen(error); }, Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(this, [this] { dropOldList(); }, Qt::QueuedConnection);
        const bool ok = ProjectReader::read(
            store, sessionThread, kLoadBatch,
            [this](const ProjectReader::Settings& settings) {
                QMetaObject::invokeMethod(
                    this, [this, settings] { ProjectReader::applySettings(settings, this); },
                    Qt::QueuedConnection);
            },
            [this](const QList<OcrImgItem*>& batch) {
                bool post = false;
                {
                    QMutexLocker lock(&m_loadQueueLock);
                    m_loadQueue << batch;
                    post = !m_loadDraining;
                    m_loadDraining = true;
                }
                if (post)
                    QMetaObject::invokeMethod(this, [this] { takeLoadedBatch(); }, Qt::QueuedConnection);
            },
            kFirstLoadBatch);
        const QString failure = ok ? QString() : store->lastError();
        bool post = false;
        {
            QMutexLocker lock(&m_loadQueueLock);
            m_loadRead = true;
            m_loadOk = ok;
            m_loadFailure = failure;
            post = !m_loadDraining;
            m_loadDraining = true;
        }
        if (post)
            QMetaObject::invokeMethod(this, [this] { takeLoadedBatch(); }, Qt::QueuedConnection);
    });
    m_loadThread->setObjectName(QStringLiteral("project load"));
    m_loadThread->start();
    return true;
}

// Puts the oldest batch read into the list, one batch per turn of the event
// loop (a zero timer, so the user's input and the window's timers come in
// between); once the reader is done and every batch is in, the load ends.
// Taking every batch read so far at once would hold the window for the whole
// list when the reader is ahead.
void ConversionSession::takeLoadedBatch()
{
    QList<OcrImgItem*> batch;
    bool end = false;
    {
        QMutexLocker lock(&m_loadQueueLock);
        if (!m_loadQueue.isEmpty()) {
            batch = m_loadQueue.takeFirst();
        } else if (m_loadRead) {
            end = true;
        } else {
            m_loadDraining = false;
            return;
        }
    }
    if (end) {
        finishBackgroundLoad(m_loadOk, m_loadFailure);
        return;
    }
    appendLoadedItems(batch);
    m_loadedCount += batch.size();
    emit loadedCountChanged();
    QTimer::singleShot(0, this, [this] { takeLoadedBatch(); });
}

// The new project is open: what the old list could not store belongs to
// the old project, and its items go.
void ConversionSession::dropOldList()
{
    m_pendingRemovals.clear();
    m_removalSaveErr.clear();
    m_settingsSaveErr.clear();
    const QList<OcrImgItem*> old = m_itemsAside;
    m_itemsAside.clear();
    for (OcrImgItem* item : old)
        item->deleteLater();
    recount();
}

// The new project could not be opened: the old list comes back, and its
// stopped items are brought to an end again.
void ConversionSession::finishFailedOpen(const QString& error)
{
    if (m_loadThread) {
        m_loadThread->wait();
        delete m_loadThread;
        m_loadThread = nullptr;
    }
    const QList<OcrImgItem*> old = m_itemsAside;
    m_itemsAside.clear();
    if (!old.isEmpty()) {
        emit aboutToInsert(0, old.size() - 1);
        m_items = old + m_items;
        emit inserted();
    }
    m_addedWhileLoading = 0;
    for (OcrImgItem* item : qAsConst(m_items)) {
        if (item->isRunning())
            queueRun(item);
    }
    recount();
    if (!error.isEmpty())
        qCWarning(lcJobs) << "the project could not be opened:" << error;
    redrawMissingPages();
    m_loading = false;
    emit loadingChanged();
    emit projectLoadFinished(error);
}

void ConversionSession::finishBackgroundLoad(bool ok, const QString& error)
{
    m_addedWhileLoading = 0;
    if (m_loadThread) {
        m_loadThread->wait();
        delete m_loadThread;
        m_loadThread = nullptr;
    }
    if (ok) {
        // Items saved while running are recognised again.
        for (OcrImgItem* item : qAsConst(m_items)) {
            if (item->isRunning())
                queueRun(item);
        }
    } else {
        closeFailedLoad();
    }
    recount();
    if (ok && !m_items.isEmpty())
        emit rowsChanged(0, m_items.size() - 1);
    if (!error.isEmpty())
        qCWarning(lcJobs) << "loading the project stopped:" << error;
    redrawMissingPages();
    m_loading = false;
    emit loadingChanged();
    emit projectLoadFinished(error);
}

// A project that could not be read whole is closed untouched (nothing of
// this process is written into a damaged file) and the list is emptied; the
// next image added starts a new project.
void ConversionSession::closeFailedLoad()
{
    dropAll();
    OcrProjectDb::instance(false)->discardProject();
    clearItems();
    recount();
}

void ConversionSession::changed(int row)
{
    if (row >= 0 && row < m_items.size())
        emit rowsChanged(row, row);
}

void ConversionSession::recount()
{
    int finished = 0;
    int failed = 0;
    for (const OcrImgItem* item : qAsConst(m_items)) {
        if (!item->isRunning()) {
            ++finished;
            if (!item->isSuc())
                ++failed;
        }
    }
    if (m_totalFinished != finished) {
        m_totalFinished = finished;
        emit totalFinishedChanged();
    }
    if (m_totalErr != failed) {
        m_totalErr = failed;
        emit totalErrChanged();
    }
    if (m_total != m_items.size()) {
        m_total = m_items.size();
        emit totalChanged();
    }
    const bool nowBusy = busy();
    if (m_busy != nowBusy) {
        m_busy = nowBusy;
        emit busyChanged();
    }
    recountSaves();
    if (m_totalFinished == m_items.size())
        emit allFinished();
}

void ConversionSession::recountSaves()
{
    int unsaved = m_pendingRemovals.size();
    QString error = !m_settingsSaveErr.isEmpty() ? m_settingsSaveErr : m_removalSaveErr;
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
