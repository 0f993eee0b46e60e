/*
 * Implements the image-list item: each property is a guarded value that signals only when it
 * really changes, and the state is kept in step with the isRunning and isSuc flags stored with the
 * item. The content (HTML, results, page geometry) and the details (languages, turn, doubtful
 * count) of an item read from the project are loaded when first asked for. Content is guarded by
 * m_lock and can move between held and left in the project; m_contentStored says whether the held
 * copy equals the stored one and so may be let go. A process-wide list of the items used last
 * decides which items keep content read on their own thread, and noteUsed releases the ones that
 * drop out of it. Details are read once under m_detailsLock, and their signals are queued.
 */
#include "OcrImgItem.h"

#include "JobsLog.h"
#include "OcrImgItemEvents.h"
#include "OcrResultsBlob.h"

#include "OcrProjectDb.h"

#include "TesseractHtml.h"
#include "TesseractTableResult.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <list>

namespace {

// The items that keep content read on their own thread, the one used last
// at the back. An item leaves the list in its destructor, under the same
// lock, so a pointer found here is alive while the lock is held.
QMutex& keptLock()
{
    static QMutex lock;
    return lock;
}

std::list<const OcrImgItem*>& keptItems()
{
    static std::list<const OcrImgItem*> items;
    return items;
}

// The number of items kept after use defaults to 4, and letting content go after a save is off
// until setReleaseAfterSave turns it on.
std::atomic<int> keptCount{4};
std::atomic<bool> releaseAfterSave{false};

// A linear search under the kept lock; callers must not hold that lock already.
bool isKept(const OcrImgItem* item)
{
    QMutexLocker lock(&keptLock());
    const auto& items = keptItems();
    return std::find(items.begin(), items.end(), item) != items.end();
}

QVariantList toVariantList(const QStringList& list)
{
    QVariantList out;
    for (const QString& s : list)
        out << s;
    return out;
}

} // namespace

OcrImgItem::OcrImgItem(QObject* parent)
    : QObject(parent)
{
}

OcrImgItem::~OcrImgItem()
{
    QMutexLocker lock(&keptLock());
    keptItems().remove(this);
}

void OcrImgItem::setReleaseAfterSave(bool on)
{
    releaseAfterSave.store(on);
}

void OcrImgItem::setKeptContentCount(int count)
{
    // A count of 0 or less becomes 1, so the item used last always keeps its content.
    keptCount.store(std::max(1, count));
}

QString OcrImgItem::src() const
{
    return m_src.get();
}

void OcrImgItem::setSrc(const QString& value)
{
    // set reports whether the value changed, so no signal fires for an unchanged value.
    if (m_src.set(value))
        emit srcChanged();
}

QString OcrImgItem::orgSrc() const
{
    return m_orgSrc.get();
}

void OcrImgItem::setOrgSrc(const QString& value)
{
    if (m_orgSrc.set(value))
        emit orgSrcChanged();
}

bool OcrImgItem::isRunning() const
{
    return m_isRunning.get();
}

void OcrImgItem::setIsRunning(bool value)
{
    if (m_isRunning.set(value))
        emit isRunningChanged();
    // Items read from a project and made by tests set the two flags; the
    // state follows them.
    const State now = state();
    // For example, a Done item given true becomes Running, and a Running item given false becomes
    // Done or Failed according to isSuc.
    if (value && now != Queued && now != Running)
        setStateOnly(Running);
    else if (!value && (now == Queued || now == Running))
        setStateOnly(isSuc() ? Done : Failed);
}

bool OcrImgItem::isSuc() const
{
    return m_isSuc.get();
}

void OcrImgItem::setIsSuc(bool value)
{
    if (m_isSuc.set(value))
        emit isSucChanged();
    const State now = state();
    // Only a finished state follows isSuc, so calling the two setters in either order ends in the
    // same state.
    if (now == Done || now == Failed)
        setStateOnly(value ? Done : Failed);
}

OcrImgItem::State OcrImgItem::state() const
{
    return m_state.get();
}

void OcrImgItem::setStateOnly(State value)
{
    if (m_state.set(value))
        emit stateChanged();
}

void OcrImgItem::setState(State value)
{
    setStateOnly(value);
    // Queued and Running leave isSuc as it was; Cancelled clears both flags, because value == Done
    // is false.
    if (m_isRunning.set(value == Queued || value == Running))
        emit isRunningChanged();
    if (value != Queued && value != Running && m_isSuc.set(value == Done))
        emit isSucChanged();
}

QString OcrImgItem::warning() const
{
    return m_warning.get();
}

void OcrImgItem::setWarning(const QString& value)
{
    if (m_warning.set(value))
        emit warningChanged();
}

void OcrImgItem::bumpImageRevision()
{
    // The increment happens on every call, so views reload even when nothing else changed.
    m_imageRevision.set(m_imageRevision.get() + 1);
    emit imageRevisionChanged();
}

QString OcrImgItem::intakeNote() const
{
    return m_intakeNote.get();
}

void OcrImgItem::setIntakeNote(const QString& value)
{
    // No signal is emitted: the intake note has no notify signal.
    m_intakeNote.set(value);
}

QString OcrImgItem::errStr() const
{
    return m_errStr.get();
}

void OcrImgItem::setErrStr(const QString& value)
{
    if (m_errStr.set(value))
        emit errStrChanged();
}

bool OcrImgItem::pageDewarp() const
{
    return m_pageDewarp.get();
}

void OcrImgItem::setPageDewarp(bool value)
{
    if (m_pageDewarp.set(value))
        emit pageDewarpChanged();
}

bool OcrImgItem::detectTables() const
{
    return m_detectTables.get();
}

void OcrImgItem::setDetectTables(bool value)
{
    if (m_detectTables.set(value))
        emit detectTablesChanged();
}

int OcrImgItem::turn() const
{
    ensureDetails();
    return m_turn.get();
}

bool OcrImgItem::turnByUser() const
{
    ensureDetails();
    return m_turnByUser.get();
}

void OcrImgItem::setTurn(int quarterTurns, bool byUser)
{
    ensureDetails();
    // This maps any integer into 0..3: -1 becomes 3 and 5 becomes 1.
    const bool turned = m_turn.set(((quarterTurns % 4) + 4) % 4);
    const bool chosen = m_turnByUser.set(byUser);
    if (turned || chosen)
        emit turnChanged();
}

QString OcrImgItem::htmlResult() const
{
    QString html;
    withContent([&html](const QString& text, const TesseractResults&, const PageGeometry&) { html = text; });
    return html;
}

void OcrImgItem::setHtmlResult(const QString& value)
{
    // The details are read first, because ensureDetails sets the doubtful count from the stored
    // HTML and would otherwise replace the count for the new text later.
    ensureDetails();
    {
        QMutexLocker lock(&m_lock);
        // This pulls in the stored results and geometry, so the new text joins them and is not
        // lost when the item is later read from the project again.
        holdContentLocked();
        // An unchanged text leaves m_contentStored as it was, so the content can still be let go.
        if (!m_htmlResult.set(value))
            return;
        m_contentStored = false;
    }
    // The signals are emitted after m_lock is released; a slot that reads the item takes m_lock
    // again, and QMutex is not recursive.
    emit htmlResultChanged();
    if (m_doubtfulCount.set(countDoubtfulWords(value)))
        announceDoubtfulCount();
}

int OcrImgItem::countDoubtfulWords(const QString& html)
{
    // The recognition writes "background-color:#FFFFAB", the editor's
    // document " background-color:#ffffab;"; a run of marked text between
    // other markup is one word (the spaces between words are not marked).
    static const QRegularExpression marked(
        QStringLiteral("<span[^>]*background-color:\\s*#ffffab[^>]*>([^<]*)</span>"),
        QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    auto it = marked.globalMatch(html);
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        // A marked span holding only spaces or "&nbsp;" is not a word; a span with markup inside
        // it does not match the pattern at all.
        if (!text.trimmed().isEmpty() && text != QLatin1String("&nbsp;"))
            ++count;
    }
    return count;
}

void OcrImgItem::pushUndo(const QString& before)
{
    m_undo << before;
    // A new edit makes the old redo states unreachable.
    m_redo.clear();
    emit undoChanged();
}

QString OcrImgItem::takeUndo(const QString& current)
{
    // With nothing to undo, this returns an empty string and leaves the redo stack untouched; only
    // canUndo tells this apart from an empty text.
    if (m_undo.isEmpty())
        return QString();
    m_redo << current;
    const QString back = m_undo.takeLast();
    emit undoChanged();
    return back;
}

QString OcrImgItem::takeRedo(const QString& current)
{
    if (m_redo.isEmpty())
        return QString();
    m_undo << current;
    const QString again = m_redo.takeLast();
    emit undoChanged();
    return again;
}

bool OcrImgItem::canUndo() const
{
    return !m_undo.isEmpty();
}

bool OcrImgItem::canRedo() const
{
    return !m_redo.isEmpty();
}

QString OcrImgItem::mainlang() const
{
    ensureDetails();
    return m_mainlang.get();
}

void OcrImgItem::setMainlang(const QString& value)
{
    ensureDetails();
    if (m_mainlang.set(value))
        emit mainlangChanged();
}

QVariantList OcrImgItem::otherlangs() const
{
    ensureDetails();
    return m_otherlangs.get();
}

void OcrImgItem::setOtherlangs(const QVariantList& value)
{
    ensureDetails();
    if (m_otherlangs.set(value))
        emit otherlangsChanged();
}

QString OcrImgItem::saveErr() const
{
    return m_saveErr.get();
}

void OcrImgItem::setSaveErr(const QString& value)
{
    if (m_saveErr.set(value)) {
        emit saveErrChanged();
        // The list-wide event lets one listener follow the save errors of every item.
        emit OcrImgItemEvents::instance()->saveErrChanged(this);
    }
}

void OcrImgItem::announceDoubtfulCount()
{
    emit doubtfulCountChanged();
    emit OcrImgItemEvents::instance()->doubtfulCountChanged(this);
}

QByteArray OcrImgItem::serializeResults() const
{
    QByteArray blob;
    withContent([&blob](const QString&, const TesseractResults& results, const PageGeometry& geometry) {
        blob = OcrResultsBlob::write(results, geometry);
    });
    return blob;
}

void OcrImgItem::deserializeResults(const QByteArray& blob)
{
    PageGeometry geometry;
    // read fills geometry as it decodes the blob, so the results and the geometry come from the
    // same blob.
    setResults(OcrResultsBlob::read(blob, &geometry));
    setPageGeometry(geometry);
}

PageGeometry OcrImgItem::pageGeometry() const
{
    PageGeometry out;
    withContent([&out](const QString&, const TesseractResults&, const PageGeometry& geometry) { out = geometry; });
    return out;
}

void OcrImgItem::setPageGeometry(const PageGeometry& geometry)
{
    QMutexLocker lock(&m_lock);
    holdContentLocked();
    m_geometry = geometry;
    m_contentStored = false;
}

void OcrImgItem::setResults(TesseractResults results)
{
    TesseractResults old;
    {
        QMutexLocker lock(&m_lock);
        // This makes the content held, so the new results are not hidden by a later read from the
        // project.
        holdContentLocked();
        old.swap(m_results);
        m_results = std::move(results);
        // The new results are not in the project yet, so releaseContent keeps them until
        // contentSaved.
        m_contentStored = false;
    }
    // old releases the previous results here, outside the lock.
}

bool OcrImgItem::readStoredContent(QString* html, TesseractResults* results, PageGeometry* geometry) const
{
    return readProjectContent(m_src.get(), html, results, geometry);
}

bool OcrImgItem::readProjectContent(const QString& src, QString* html, TesseractResults* results,
                                    PageGeometry* geometry)
{
    QByteArray blob;
    // When the read fails, this function writes nothing to the outputs.
    if (!OcrProjectDb::instance(false)->readItemContent(src, html, &blob)) {
        qCWarning(lcJobs).noquote() << "the text of" << src << "could not be read from the project:"
                                    << OcrProjectDb::threadLastError();
        return false;
    }
    *results = OcrResultsBlob::read(blob, geometry);
    return true;
}

QString OcrImgItem::readProjectLanguages(const QString& src, int* turn)
{
    OcrProjectDb::ItemDetails details;
    QStringList langs;
    if (OcrProjectDb::instance(false)->readItemDetailsOf(src, &details)) {
        if (turn)
            *turn = details.turn;
        if (!details.mainlang.isEmpty())
            langs << details.mainlang;
        langs << OcrProjectDb::splitLangs(details.otherlangs);
    }
    // For example, mainlang "deu" and others "eng fra" give "deu+eng+fra"; when the read fails,
    // turn is left as the caller set it.
    const QString joined = langs.join(QLatin1Char('+'));
    return joined.isEmpty() ? QStringLiteral("eng") : joined;
}

void OcrImgItem::holdContentLocked()
{
    if (!m_contentInProject)
        return;
    QString html;
    PageGeometry geometry;
    // The item ends up held and marked stored whether or not the read succeeds, so it may be let
    // go and read again later.
    readStoredContent(&html, &m_results, &geometry);
    m_geometry = geometry;
    m_htmlResult.set(html);
    m_contentInProject = false;
    m_contentStored = true;
}

void OcrImgItem::withContent(
    const std::function<void(const QString&, const TesseractResults&, const PageGeometry&)>& f) const
{
    // Only reads on the item's own thread may change which items hold content.
    const bool ownThread = QThread::currentThread() == thread();
    {
        QMutexLocker lock(&m_lock);
        // f still runs under m_lock, so it waits for any change the owner makes at the same time;
        // the copies die when this call returns.
        if (m_contentInProject && !ownThread) {
            // Another thread (an export) reads it for this call only.
            QString html;
            TesseractResults results;
            PageGeometry geometry;
            readStoredContent(&html, &results, &geometry);
            f(html, results, geometry);
            return;
        }
        if (m_contentInProject)
            const_cast<OcrImgItem*>(this)->holdContentLocked();
        f(m_htmlResult.get(), m_results, m_geometry);
    }
    // noteUsed runs after m_lock is released, because it may call releaseContent on other items,
    // which takes their m_lock.
    if (ownThread)
        noteUsed();
}

void OcrImgItem::noteUsed() const
{
    QList<OcrImgItem*> leaving;
    {
        QMutexLocker lock(&keptLock());
        auto& items = keptItems();
        // The item already used last needs no reordering.
        if (!items.empty() && items.back() == this)
            return;
        items.remove(this);
        items.push_back(this);
        // For example, with a count of 4, the list A B C D and E just used, A is dropped and let
        // go if it lives on this thread; releaseContent still keeps A's content if it is not
        // stored yet.
        while (static_cast<int>(items.size()) > keptCount.load()) {
            const OcrImgItem* oldest = items.front();
            items.pop_front();
            // Only items of this thread are let go here: no other thread
            // can delete them meanwhile.
            if (oldest->thread() == QThread::currentThread())
                leaving << const_cast<OcrImgItem*>(oldest);
        }
    }
    // Content is let go only after the kept lock is released.
    for (OcrImgItem* item : qAsConst(leaving))
        item->releaseContent();
}

bool OcrImgItem::heldContent(QString* html, QByteArray* ocrres) const
{
    QMutexLocker lock(&m_lock);
    // Nothing is written to the outputs when the content is in the project.
    if (m_contentInProject)
        return false;
    *html = m_htmlResult.get();
    *ocrres = OcrResultsBlob::write(m_results, m_geometry);
    return true;
}

void OcrImgItem::holdStoredContent(const QString& html, TesseractResults results, const PageGeometry& geometry)
{
    TesseractResults old;
    {
        QMutexLocker lock(&m_lock);
        old.swap(m_results);
        m_results = std::move(results);
        m_geometry = geometry;
        m_htmlResult.set(html);
        m_contentInProject = false;
        // The item is not put on the kept list here; it joins it on its first use.
        m_contentStored = true;
    }
}

bool OcrImgItem::contentInProject() const
{
    QMutexLocker lock(&m_lock);
    return m_contentInProject;
}

void OcrImgItem::leaveContentInProject()
{
    TesseractResults old;
    {
        QMutexLocker lock(&m_lock);
        old.swap(m_results);
        // Held content is dropped here whether or not it was stored.
        m_geometry = PageGeometry();
        m_htmlResult.set(QString());
        m_contentInProject = true;
        m_contentStored = true;
    }
}

void OcrImgItem::contentSaved()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_contentInProject)
            return;
        m_contentStored = true;
    }
    // isKept runs after m_lock is released, so the item lock and the kept lock are never held
    // together.
    if (releaseAfterSave.load() && !isKept(this))
        releaseContent();
}

bool OcrImgItem::releaseContent()
{
    TesseractResults old;
    {
        QMutexLocker lock(&m_lock);
        // Content that is already in the project counts as let go.
        if (m_contentInProject)
            return true;
        // Content that is not stored, or that has no src to be read back from, stays held.
        if (!m_contentStored || m_src.get().isEmpty())
            return false;
        old.swap(m_results);
        m_geometry = PageGeometry();
        m_htmlResult.set(QString());
        m_contentInProject = true;
    }
    return true;
}

bool OcrImgItem::detailsInProject() const
{
    return m_detailsInProject.load();
}

void OcrImgItem::leaveDetailsInProject()
{
    m_detailsInProject.store(true);
}

void OcrImgItem::ensureDetails() const
{
    // The atomic check skips the lock on the common path; the second check, under the lock, stops
    // two threads from both reading.
    if (!m_detailsInProject.load())
        return;
    QMutexLocker lock(&m_detailsLock);
    if (!m_detailsInProject.load())
        return;
    OcrProjectDb::ItemDetails details;
    auto* self = const_cast<OcrImgItem*>(this);
    // When the read fails, the defaults stay and the flag is still cleared below, so the read is
    // not tried again.
    if (OcrProjectDb::instance(false)->readItemDetailsOf(m_src.get(), &details)) {
        // Set without signals: this runs inside a getter, and a view that
        // asked has the new value already. The others learn it later.
        const bool langs = self->m_mainlang.set(details.mainlang)
                           | self->m_otherlangs.set(toVariantList(OcrProjectDb::splitLangs(details.otherlangs)));
        const bool turned = self->m_turn.set(details.turn) | self->m_turnByUser.set(details.turnByUser);
        const bool doubtful = self->m_doubtfulCount.set(countDoubtfulWords(details.html));
        // The signals are posted to the item's thread, so they are not emitted from inside a
        // getter or from another thread.
        QMetaObject::invokeMethod(
            self,
            [self, langs, turned, doubtful] {
                if (langs) {
                    emit self->mainlangChanged();
                    emit self->otherlangsChanged();
                }
                if (turned)
                    emit self->turnChanged();
                if (doubtful)
                    self->announceDoubtfulCount();
            },
            Qt::QueuedConnection);
    } else {
        qCWarning(lcJobs).noquote() << "the languages and turn of" << m_src.get()
                                    << "could not be read from the project:" << OcrProjectDb::threadLastError();
    }
    // The flag is cleared last, so the unlocked check at the top skips the read only once the
    // values are in place.
    m_detailsInProject.store(false);
}

void OcrImgItem::applyDetails(const QString& mainlang, const QVariantList& otherlangs, int turn, bool turnByUser,
                              int doubtfulCount)
{
    {
        QMutexLocker lock(&m_detailsLock);
        if (!m_detailsInProject.load())
            return;
        // The flag is cleared before the setters run, so the ensureDetails calls inside them do
        // not read the project.
        m_detailsInProject.store(false);
    }
    setMainlang(mainlang);
    setOtherlangs(otherlangs);
    setTurn(turn, turnByUser);
    if (m_doubtfulCount.set(doubtfulCount))
        announceDoubtfulCount();
}

void OcrImgItem::withResults(const std::function<void(const TesseractResults&)>& f) const
{
    withContent([&f](const QString&, const TesseractResults& results, const PageGeometry&) { f(results); });
}

int OcrImgItem::resultCount() const
{
    int count = 0;
    withResults([&count](const TesseractResults& results) { count = static_cast<int>(results.size()); });
    return count;
}

std::vector<int32_t> OcrImgItem::tableColumnPercents(int index) const
{
    std::vector<int32_t> out;
    withResults([&](const TesseractResults& results) {
        int seen = 0;
        for (const auto& result : results) {
            // Only table results count toward index: with results text, table, text, table, index
            // 1 is the second table.
            const auto* table = dynamic_cast<const TesseractTableResult*>(result.get());
            if (!table)
                continue;
            if (seen++ == index) {
                out = table->columnPercents();
                // This return leaves the lambda only, and the search stops.
                return;
            }
        }
    });
    return out;
}

QList<OcrImgItemField> OcrImgItem::fields() const
{
    return m_fields.get();
}

void OcrImgItem::setFields(const QList<OcrImgItemField>& fields)
{
    // No signal is emitted and nothing is stored; both are the caller's.
    m_fields.set(fields);
}

int OcrImgItem::fieldCount() const
{
    return m_fields.get().size();
}

OcrImgItemField OcrImgItem::field(int index) const
{
    // QList::value returns a default-built field when index is out of range.
    return fields().value(index);
}

void OcrImgItem::rebuildFields(int gapFactor)
{
    QList<OcrImgItemField> fields;
    withResults([&](const TesseractResults& results) {
        for (const TesseractLine& line : tesseract_results2lines(results, gapFactor)) {
            OcrImgItemField field;
            field.text = QString::fromStdString(lineText(line));
            for (const TesseractWord& word : line.words) {
                // The field's starting conf is the ceiling, lowered to the smallest word
                // confidence in the line and truncated to int.
                if (word.confidence < field.conf)
                    field.conf = static_cast<int>(word.confidence);
            }
            fields << field;
        }
    });
    setFields(fields);
}

QString OcrImgItem::languageString() const
{
    QStringList langs;
    const QString main = mainlang();
    if (!main.isEmpty())
        langs << main;
    for (const QVariant& other : otherlangs())
        langs << other.toString();
    // This joins the same way as readProjectLanguages, but from the item's own properties, whose
    // getters first read any details still in the project.
    const QString joined = langs.join(QLatin1Char('+'));
    return joined.isEmpty() ? QStringLiteral("eng") : joined;
}
