/*
 * Exposes the conversion session's image list to QML as a flat, one-column list model. Almost
 * every property and invokable is passed straight to the session, and the session's insert, remove
 * and row-change signals become the model's begin/end calls and dataChanged. The model keeps two
 * sums of its own, taken from those row announcements: the widest field count and the total of
 * doubtful words. Each is recomputed at most once per turn of the event loop, behind a queued
 * flag. After a background project load succeeds, a worker thread reads the items' details in
 * batches and hands each batch back to this thread, guarded by a shared cancel flag and a fill
 * counter.
 */
#include "OcrImgModel.h"

#include "ConversionSession.h"
#include "ImageFileTypes.h"
#include "ItemStore.h"
#include "OcrImgItem.h"
#include "OcrImgItemEvents.h"
#include "JobsLog.h"
#include "PageRange.h"
#include "ProjectReader.h"

#include "AppFolders.h"
#include "OcrProjectDb.h"
#include "RecentProjectsModel.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

OcrImgModel::OcrImgModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_session(new ConversionSession(this))
{
    // Read before the session's signals are forwarded, so these settings reach the session without
    // the model announcing them.
    readLangSettings();
    // An absent or unreadable settings file, or one that stored an empty main language, leaves the
    // main language empty; "eng" then stands in for it.
    if (m_session->mainlang().isEmpty())
        m_session->setMainlang(QStringLiteral("eng"));
    forwardSessionSignals();
    watchFieldCounts();
    watchDoubtfulCounts();
    // A new load begins: any details fill of the previous list is stopped before that list goes
    // away.
    connect(m_session, &ConversionSession::loadingChanged, this, [this] {
        if (m_session->loading())
            stopDetailsFill();
    });
    // Only a load that ended without an error starts the details fill; a failed load leaves
    // nothing to fill.
    connect(m_session, &ConversionSession::projectLoadFinished, this, [this](const QString& error) {
        if (error.isEmpty())
            startDetailsFill();
    });
}

OcrImgModel::~OcrImgModel()
{
    // Every fill is stopped, then each worker is waited for, so no thread outlives the model whose
    // `this` its batch callback posts to.
    stopDetailsFill();
    for (QThread* thread : qAsConst(m_detailsThreads))
        thread->wait();
    // The session ends its runs before the items go.
    delete m_session;
}

void OcrImgModel::forwardSessionSignals()
{
    ConversionSession* s = m_session;
    // The session's insert and remove notices map one to one onto the model's begin/end pairs. The
    // session must send each "about to" signal before changing its list, and the matching end
    // signal after.
    connect(s, &ConversionSession::aboutToInsert, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(s, &ConversionSession::inserted, this, [this] { endInsertRows(); });
    connect(s, &ConversionSession::aboutToRemove, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(s, &ConversionSession::removed, this, [this] { endRemoveRows(); });
    // Row changes go through announceChanged, which clamps them to the current list, rather than
    // straight to dataChanged.
    connect(s, &ConversionSession::rowsChanged, this, &OcrImgModel::announceChanged);
    connect(s, &ConversionSession::totalChanged, this, &OcrImgModel::totalChanged);
    connect(s, &ConversionSession::totalFinishedChanged, this, &OcrImgModel::totalFinishedChanged);
    connect(s, &ConversionSession::totalErrChanged, this, &OcrImgModel::totalErrChanged);
    connect(s, &ConversionSession::totalUnsavedChanged, this, &OcrImgModel::totalUnsavedChanged);
    connect(s, &ConversionSession::saveErrChanged, this, &OcrImgModel::saveErrChanged);
    connect(s, &ConversionSession::busyChanged, this, &OcrImgModel::busyChanged);
    connect(s, &ConversionSession::allFinished, this, &OcrImgModel::allFinished);
    connect(s, &ConversionSession::pageDewarpChanged, this, &OcrImgModel::pageDewarpChanged);
    connect(s, &ConversionSession::detectTablesChanged, this, &OcrImgModel::detectTablesChanged);
    connect(s, &ConversionSession::fieldCspanChanged, this, &OcrImgModel::fieldCspanChanged);
    connect(s, &ConversionSession::fieldWidthChanged, this, &OcrImgModel::fieldWidthChanged);
    connect(s, &ConversionSession::mainlangChanged, this, &OcrImgModel::mainlangChanged);
    connect(s, &ConversionSession::otherlangsChanged, this, &OcrImgModel::otherlangsChanged);
    connect(s, &ConversionSession::loadingChanged, this, &OcrImgModel::loadingChanged);
    connect(s, &ConversionSession::loadedCountChanged, this, &OcrImgModel::loadedCountChanged);
    connect(s, &ConversionSession::projectLoadFinished, this, &OcrImgModel::projectLoadFinished);
}

int OcrImgModel::recognitionPoolSize(int processors, quint64 memoryBytes)
{
    return ConversionSession::recognitionPoolSize(processors, memoryBytes);
}

quint64 OcrImgModel::recognitionMemoryBudget(quint64 memoryBytes)
{
    return ConversionSession::recognitionMemoryBudget(memoryBytes);
}

int OcrImgModel::poolSize() const
{
    // The session pool's current thread limit, not the number of threads busy now.
    return m_session->threadPool()->maxThreadCount();
}

MemoryAdmission* OcrImgModel::memoryAdmission() const
{
    return m_session->memoryAdmission();
}

QThreadPool* OcrImgModel::threadPool() const
{
    return m_session->threadPool();
}

void OcrImgModel::readLangSettings()
{
    // The file holds the main language, a qint32 count, then that many language strings;
    // saveLangSettings writes the same layout.
    QFile file(langSettingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    QString main;
    qint32 count = 0;
    in >> main >> count;
    // A truncated or unreadable header leaves the session's languages as they were.
    if (in.status() != QDataStream::Ok)
        return;
    QVariantList others;
    // Reading stops at the first stream error. The languages read before it are kept, and empty
    // strings are skipped, so the list can be shorter than the count.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString lang;
        in >> lang;
        if (in.status() == QDataStream::Ok && !lang.isEmpty())
            others << lang;
    }
    // The main language is applied even when it is empty; the constructor then replaces an empty
    // one with "eng".
    m_session->setMainlang(main);
    m_session->setOtherlangs(others);
}

void OcrImgModel::saveLangSettings()
{
    QFile file(langSettingsPath());
    // A file that cannot be opened is skipped silently; the choice then holds only until the
    // program ends.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QDataStream out(&file);
    const QVariantList others = m_session->otherlangs();
    out << m_session->mainlang() << static_cast<qint32>(others.size());
    for (const QVariant& lang : others)
        out << lang.toString();
}

QModelIndex OcrImgModel::index(int row, int column, const QModelIndex&) const
{
    // Only the row is checked: the list is flat, and the column is passed through as given.
    if (row < 0 || row >= m_session->count())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex OcrImgModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int OcrImgModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_session->count();
}

// One column: views and QAbstractItemModelTester expect the rows' indexes
// (column 0) to lie inside the model.
int OcrImgModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant OcrImgModel::data(const QModelIndex& index, int role) const
{
    const OcrImgItem* item = index.isValid() ? m_session->item(index.row()) : nullptr;
    if (!item)
        return QVariant();
    switch (role) {
    case SidRole:
        // The row itself serves as the id, so an item's sid changes when rows above it are
        // removed.
        return index.row();
    case SrcRole:
        return item->src();
    case IsRunningRole:
        return item->isRunning();
    case IsSucRole:
        return item->isSuc();
    case ItemStateRole:
        return static_cast<int>(item->state());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> OcrImgModel::roleNames() const
{
    return {{SidRole, "sid"},
            {SrcRole, "src"},
            {IsRunningRole, "isRunning"},
            {IsSucRole, "isSuc"},
            {ItemStateRole, "itemState"}};
}

int OcrImgModel::total() const { return m_session->total(); }
int OcrImgModel::totalFinished() const { return m_session->totalFinished(); }
int OcrImgModel::totalErr() const { return m_session->totalErr(); }
int OcrImgModel::totalUnsaved() const { return m_session->totalUnsaved(); }
QString OcrImgModel::saveErr() const { return m_session->saveErr(); }
bool OcrImgModel::busy() const { return m_session->busy(); }
bool OcrImgModel::pageDewarp() const { return m_session->pageDewarp(); }
void OcrImgModel::setPageDewarp(bool value) { m_session->setPageDewarp(value); }
bool OcrImgModel::detectTables() const { return m_session->detectTables(); }
void OcrImgModel::setDetectTables(bool value) { m_session->setDetectTables(value); }
int OcrImgModel::fieldCspan() const { return m_session->fieldCspan(); }
void OcrImgModel::setFieldCspan(int value) { m_session->setFieldCspan(value); }
int OcrImgModel::fieldWidth() const { return m_session->fieldWidth(); }
void OcrImgModel::setFieldWidth(int value) { m_session->setFieldWidth(value); }
QString OcrImgModel::mainlang() const { return m_session->mainlang(); }
void OcrImgModel::setMainlang(const QString& value) { m_session->setMainlang(value); }
QVariantList OcrImgModel::otherlangs() const { return m_session->otherlangs(); }
void OcrImgModel::setOtherlangs(const QVariantList& value) { m_session->setOtherlangs(value); }
QDateTime OcrImgModel::createTime() const { return m_session->createTime(); }
void OcrImgModel::setCreateTime(const QDateTime& value) { m_session->setCreateTime(value); }
bool OcrImgModel::loading() const { return m_session->loading(); }
int OcrImgModel::loadedCount() const { return m_session->loadedCount(); }

const QList<OcrImgItem*>& OcrImgModel::items() const
{
    return m_session->items();
}

void OcrImgModel::appendLoadedItems(const QList<OcrImgItem*>& items)
{
    m_session->appendLoadedItems(items);
}

OcrImgItem* OcrImgModel::item(int index) const
{
    return m_session->item(index);
}

int OcrImgModel::rowOf(QObject* item) const
{
    // qobject_cast yields null for any object that is not an OcrImgItem, and the session is asked
    // about that null.
    return m_session->rowOf(qobject_cast<OcrImgItem*>(item));
}

void OcrImgModel::addItems(QList<ImgUrlInputItem> items)
{
    m_session->addFiles(items);
}

void OcrImgModel::remove(int i)
{
    m_session->remove(i);
}

void OcrImgModel::reconvert(int row, bool pageDewarp, bool detectTables, const QString& mainlang,
                            const QVariantList& otherlangs)
{
    m_session->rerun(row, pageDewarp, detectTables, mainlang, otherlangs);
}

void OcrImgModel::rotateLeft(int row)
{
    m_session->rotate(row, -1);
}

void OcrImgModel::rotateRight(int row)
{
    m_session->rotate(row, 1);
}

void OcrImgModel::setEditedHtml(int row, const QString& html)
{
    m_session->setEditedHtml(row, html);
}

bool OcrImgModel::isEditedHtml(const QString& html)
{
    // QTextDocument::toHtml() marks its documents with this meta element.
    return html.contains(QLatin1String("name=\"qrichtext\""), Qt::CaseInsensitive);
}

bool OcrImgModel::isEdited(int row) const
{
    // An out-of-range row gives no item and counts as not edited.
    const OcrImgItem* it = m_session->item(row);
    return it && isEditedHtml(it->htmlResult());
}

void OcrImgModel::cancelRuns()
{
    m_session->cancelAll();
}

void OcrImgModel::refreshFields(bool refreshAll)
{
    m_session->refreshFields(refreshAll);
}

int OcrImgModel::getFieldsCount(int iitem) const
{
    return m_session->fieldsOf(iitem).size();
}

QVariant OcrImgModel::getField(int iitem, int ifield) const
{
    // QList::value gives a default field (empty text, conf 100) when ifield is out of range.
    return QVariant::fromValue(m_session->fieldsOf(iitem).value(ifield));
}

QVariantList OcrImgModel::getFields(int iitem) const
{
    QVariantList out;
    const QList<OcrImgItemField> fields = m_session->fieldsOf(iitem);
    out.reserve(fields.size());
    for (const OcrImgItemField& f : fields)
        out << QVariantMap{{QStringLiteral("text"), f.text}, {QStringLiteral("conf"), f.conf}};
    return out;
}

void OcrImgModel::invokeDataChanged(int rowstart, int rowend)
{
    // The entry for QML; it is clamped the same way as the session's own announcements.
    announceChanged(rowstart, rowend);
}

void OcrImgModel::announceChanged(int first, int last)
{
    // Clamps to the rows that exist. With 5 rows, (3, 9) becomes 3..4; (-2, -1) becomes 0..-1 and
    // nothing is sent; an empty list always gives last = -1 and nothing is sent.
    first = std::max(first, 0);
    last = std::min(last, m_session->count() - 1);
    if (first > last)
        return;
    emit dataChanged(index(first, 0), index(last, 0));
}

void OcrImgModel::save2ProjectDb()
{
    m_session->saveSettings();
}

QString OcrImgModel::loadProject(QString fn)
{
    return m_session->loadProject(fn);
}

bool OcrImgModel::loadProjectInBackground(QString fn)
{
    return m_session->loadProjectInBackground(fn);
}

QString OcrImgModel::newProject()
{
    return m_session->newProject();
}

QString OcrImgModel::saveProjectAs(QString path)
{
    return m_session->saveProjectAs(path);
}

void OcrImgModel::retrySaves()
{
    m_session->retrySaves();
}

QStringList OcrImgModel::acceptedUrls(const QStringList& urls) const
{
    // Folders are expanded into their files first, so the filter sees only files.
    return ImageFileTypes::acceptedUrls(ImageFileTypes::withFolderContents(urls));
}

QString OcrImgModel::pageRangeError(const QString& text) const
{
    PageRange range;
    QString error;
    // The parsed range is thrown away; only the verdict is wanted.
    return PageRange::parse(text, &range, &error) ? QString() : error;
}

QString OcrImgModel::projectName() const
{
    const QString path = OcrProjectDb::instance(false)->filePath();
    // With no project file yet the name is empty; otherwise it is derived from the file name
    // alone, not its folder.
    return path.isEmpty() ? QString() : RecentProjectsModel::projectName(QFileInfo(path).fileName());
}

QString OcrImgModel::projectNameError(const QString& name) const
{
    return RecentProjectsModel::projectNameError(name);
}

QString OcrImgModel::renameProject(const QString& name)
{
    // A bad name is turned away before anything on disk is touched.
    const QString error = RecentProjectsModel::projectNameError(name);
    if (!error.isEmpty())
        return error;
    OcrProjectDb* store = OcrProjectDb::instance(false);
    const QString old = store->filePath();
    if (old.isEmpty())
        return QStringLiteral("There is no project yet; it begins with the first image.");
    const QFileInfo oldInfo(old);
    const QString target = oldInfo.dir().absoluteFilePath(name.trimmed() + QStringLiteral(".brindpro"));
    // Renaming to the current name, after trimming, is a success with no work done.
    if (target == oldInfo.absoluteFilePath())
        return QString();
    // An open project file is not moved under its connection: the work
    // goes on in a copy under the new name, then the old file goes.
    const QString saveError = m_session->saveProjectAs(target);
    // If the copy fails, the old file is still the open project and is left untouched.
    if (!saveError.isEmpty())
        return saveError;
    // A failed delete only leaves a stray file behind: the rename is already done, so success is
    // still returned.
    if (!store->deleteProjectUnlessOpen(old, true))
        qCWarning(lcJobs).noquote() << "the project file under its old name stays:" << old;
    return QString();
}

QStringList OcrImgModel::fileDialogFilters() const
{
    return ImageFileTypes::dialogNameFilters();
}

// Fields change in many places (a run, the field editor, a rebuild), and
// each of them ends by announcing the item's row; the widest line is
// measured from those announcements, once per turn of the event loop, so a
// rebuild of every item's fields costs one pass over the list.
void OcrImgModel::watchFieldCounts()
{
    // All four signals share one deferred measure, so a burst of them costs one pass.
    const auto later = [this] { measureFieldCountsLater(); };
    connect(this, &QAbstractItemModel::dataChanged, this, later);
    connect(this, &QAbstractItemModel::rowsInserted, this, later);
    connect(this, &QAbstractItemModel::rowsRemoved, this, later);
    connect(this, &QAbstractItemModel::modelReset, this, later);
}

void OcrImgModel::measureFieldCountsLater()
{
    // A measure is already queued for this turn; it will see this change too.
    if (m_fieldCountsQueued)
        return;
    m_fieldCountsQueued = true;
    QMetaObject::invokeMethod(this, [this] { measureFieldCounts(); }, Qt::QueuedConnection);
}

void OcrImgModel::measureFieldCounts()
{
    // The flag is cleared first, so a change announced during or after this pass queues a fresh
    // measure.
    m_fieldCountsQueued = false;
    int most = 0;
    for (const OcrImgItem* item : m_session->items())
        most = std::max(most, item->fieldCount());
    // Emits only on a real change, so repeated measures do not wake the bindings.
    if (m_maxFieldCount == most)
        return;
    m_maxFieldCount = most;
    emit maxFieldCountChanged();
}

void OcrImgModel::watchDoubtfulCounts()
{
    // One connection for all items, not one per item: the sum is taken
    // again later, so an item of another list costs one needless recount.
    connect(OcrImgItemEvents::instance(), &OcrImgItemEvents::doubtfulCountChanged, this,
            &OcrImgModel::recountDoubtfulLater);
    // Row inserts, removes and resets change the sum without any item announcing it.
    connect(this, &QAbstractItemModel::rowsInserted, this, &OcrImgModel::recountDoubtfulLater);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &OcrImgModel::recountDoubtfulLater);
    connect(this, &QAbstractItemModel::modelReset, this, &OcrImgModel::recountDoubtfulLater);
}

// Counts change by the thousand while a project's details come in: the sum
// is taken once per turn of the event loop (or when asked for).
void OcrImgModel::recountDoubtfulLater()
{
    if (m_doubtfulQueued)
        return;
    m_doubtfulQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // totalDoubtful() may already have recounted and cleared the flag before this runs;
            // the queued call then does nothing.
            if (m_doubtfulQueued)
                recountDoubtful();
        },
        Qt::QueuedConnection);
}

int OcrImgModel::totalDoubtful() const
{
    // A reader between a change and the queued recount gets a current sum, not the stale one.
    if (m_doubtfulQueued)
        const_cast<OcrImgModel*>(this)->recountDoubtful();
    return m_totalDoubtful;
}

void OcrImgModel::startDetailsFill()
{
    // Any earlier fill is stopped first, so at most one fill's batches are ever applied.
    stopDetailsFill();
    bool lacking = false;
    // A fill starts only if some item reports detailsInProject(); otherwise no thread is made.
    for (const OcrImgItem* it : items()) {
        if (it->detailsInProject()) {
            lacking = true;
            break;
        }
    }
    if (!lacking)
        return;
    // Each fill gets its own flag. The worker holds a copy, so the flag lives on after
    // stopDetailsFill drops the model's pointer.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_detailsCancel = cancel;
    // The fill's number travels with each batch, so a batch posted by an older fill can be
    // recognised and dropped.
    const quint64 fill = ++m_detailsFill;
    m_detailsCursor = 0;
    OcrProjectDb* store = OcrProjectDb::instance(false);
    QThread* thread = QThread::create([this, store, cancel, fill] {
        // Small batches: the store is held for one batch of whole rows, and
        // the window's own reads (the image shown) wait for no more.
        const bool ok = ProjectReader::readDetails(store, 20, *cancel, [this, cancel, fill](
                                                                           const QList<ProjectReader::Details>& batch) {
            // A stopped fill posts nothing more, though readDetails may still finish its current
            // batch.
            if (cancel->load())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, fill, batch] {
                    // This is checked again on this thread, because a stop or a new fill can come
                    // between the post and the run. applyDetails moves m_detailsCursor forward so
                    // that the next batch's search starts where this one ended.
                    if (fill == m_detailsFill && m_detailsCancel && !m_detailsCancel->load())
                        ProjectReader::applyDetails(batch, items(), &m_detailsCursor);
                },
                Qt::QueuedConnection);
        });
        // A read cut short by cancelling is expected and not logged.
        if (!ok && !cancel->load())
            qCWarning(lcJobs).noquote() << "the images' details could not be read from the project:"
                                        << store->lastError();
    });
    thread->setObjectName(QStringLiteral("project details"));
    // A thread that is stopped finishes its part and goes by itself.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A queued call back on this thread removes the finished thread from the list the destructor
    // waits on.
    connect(thread, &QThread::finished, this, [this, thread] { m_detailsThreads.removeOne(thread); });
    m_detailsThreads << thread;
    // The fill is run at low priority so the reads behind the window's own work compete less with
    // it.
    thread->start(QThread::LowPriority);
}

void OcrImgModel::stopDetailsFill()
{
    // The worker sees the stop through its own copy of the flag; dropping the pointer makes this a
    // no-op the next time it is called.
    if (m_detailsCancel)
        m_detailsCancel->store(true);
    m_detailsCancel.reset();
}

void OcrImgModel::recountDoubtful()
{
    // Cleared first, so a queued recount that runs later sees it cleared and skips.
    m_doubtfulQueued = false;
    int sum = 0;
    for (const OcrImgItem* it : items())
        sum += it->doubtfulCount();
    if (sum != m_totalDoubtful) {
        m_totalDoubtful = sum;
        emit totalDoubtfulChanged();
    }
}

QString OcrImgModel::editorHtml(const QString& html)
{
    // Replaced in this order on purpose. For "<br/>&nbsp;one&nbsp;two", the first pass gives
    // "<br/>one&nbsp;two" and the second gives "<br/>one two". In the other order, the line would
    // start with a space.
    static const QRegularExpression breakSpace(QStringLiteral("(<br\\s*/?>)(&nbsp;|\\x{00a0})"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression space(QStringLiteral("&nbsp;|\\x{00a0}"));
    QString out = html;
    // "\\1" keeps the break tag itself and drops only the space after it.
    out.replace(breakSpace, QStringLiteral("\\1"));
    out.replace(space, QStringLiteral(" "));
    return out;
}

int OcrImgModel::nextDoubtfulRow(int from, bool forward) const
{
    const int n = total();
    // The row at from is never tested. Forward from -1 starts at row 0, and backward from total()
    // starts at the last row.
    for (int row = forward ? from + 1 : from - 1; row >= 0 && row < n; row += forward ? 1 : -1) {
        const OcrImgItem* it = item(row);
        // Running or failed items are skipped even if they still carry an old doubtful count.
        if (it && !it->isRunning() && it->isSuc() && it->doubtfulCount() > 0)
            return row;
    }
    return -1;
}

namespace {

QTextDocument::FindFlags findFlags(bool matchCase, bool wholeWord)
{
    QTextDocument::FindFlags flags;
    // With no flags, the search is a case-insensitive substring match.
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

} // namespace

int OcrImgModel::countMatches(int row, const QString& text, bool matchCase, bool wholeWord) const
{
    const OcrImgItem* it = item(row);
    // Only a finished, successful item is searched; an empty text has no matches and gives 0.
    if (!it || it->isRunning() || !it->isSuc() || text.isEmpty())
        return 0;
    QTextDocument doc;
    // The search runs on the editor's form of the text, so the count matches what the user sees:
    // "one two" also matches words that the stored HTML joins by a non-breaking space.
    doc.setHtml(editorHtml(it->htmlResult()));
    int count = 0;
    QTextCursor at = doc.find(text, 0, findFlags(matchCase, wholeWord));
    while (!at.isNull()) {
        ++count;
        // Each search starts after the previous match, so matches do not overlap: "aa" is found
        // once in "aaa".
        at = doc.find(text, at, findFlags(matchCase, wholeWord));
    }
    return count;
}

int OcrImgModel::replaceAll(int row, const QString& text, const QString& replacement, bool matchCase,
                            bool wholeWord)
{
    OcrImgItem* it = item(row);
    if (!it || it->isRunning() || !it->isSuc() || text.isEmpty())
        return 0;
    // The editor form is kept both for the search and as the undo state.
    const QString before = editorHtml(it->htmlResult());
    QTextDocument doc;
    doc.setHtml(before);
    int count = 0;
    QTextCursor at = doc.find(text, 0, findFlags(matchCase, wholeWord));
    while (!at.isNull()) {
        // A replaced word is the user's: a doubtful word's mark goes.
        QTextCharFormat format = at.charFormat();
        format.clearProperty(QTextFormat::BackgroundBrush);
        // insertText replaces the found selection, and the next search starts after the inserted
        // text, so a replacement that contains the searched text is not matched again.
        at.insertText(replacement, format);
        ++count;
        at = doc.find(text, at, findFlags(matchCase, wholeWord));
    }
    // Nothing found: no undo entry is pushed and nothing is stored.
    if (count == 0)
        return 0;
    it->pushUndo(before);
    // toHtml() writes the rich-text marker that isEditedHtml looks for, so the item counts as
    // edited from then on.
    setEditedHtml(row, doc.toHtml());
    return count;
}
