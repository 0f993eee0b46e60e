/*
 * A QThread that QML drives to run one export. Setting model on the main thread copies the list's
 * pages under a mutex, and QML also sets the other properties. After that, start() runs run() on
 * the worker thread, which builds an ExportRequest from the type text and folder. run() keeps only
 * the chosen rows and hands them to ExportJob with the shared cancel flag. The outcome is
 * published through GuardedValue properties that both threads read and write.
 */
#include "ExportThread.h"

#include "ExportJob.h"
#include "ExportLog.h"
#include "ExportRequest.h"
#include "OcrImgModel.h"

#include <QUrl>

#include <algorithm>

namespace {

// A folder URL from QML, or a plain path.
QString localPathOf(const QString& url)
{
    // A "file:" URL becomes a local path; anything else, a plain path included, is returned as
    // given.
    const QUrl u(url);
    return u.isLocalFile() ? u.toLocalFile() : url;
}

} // namespace

ExportThread::ExportThread(QObject* parent)
    : QThread(parent)
{
}

// Blocks until run() returns, so the progress lambda that captures this and run()'s property
// writes never reach a destroyed object.
ExportThread::~ExportThread()
{
    // QML destroys the thread after finished; should it go earlier, the
    // export must not outlive the object it reports into.
    wait();
}

QVariant ExportThread::model() const
{
    // m_model is a QPointer, so once the list is destroyed this reads back as an invalid QVariant.
    return m_model ? QVariant::fromValue<QObject*>(m_model.data()) : QVariant();
}

void ExportThread::setModel(const QVariant& value)
{
    // The one place the list is read: here, on the thread that owns it.
    // Texts left in the project are read by the export, page by page.
    QObject* object = value.value<QObject*>();
    const auto* imageList = qobject_cast<const OcrImgModel*>(object);
    // Anything that is not an OcrImgModel, null included, clears the copy. Setting the same model
    // again still takes a fresh copy.
    setPages(imageList ? exportPagesOf(imageList->items(), true) : QList<ExportPage>());
    if (m_model == object)
        return;
    m_model = object;
    emit modelChanged();
}

void ExportThread::setPages(const QList<ExportPage>& pages)
{
    // Guards m_pages against run() copying it on the worker thread.
    std::lock_guard<std::mutex> lock(m_pagesLock);
    m_pages = pages;
}

QList<ExportPage> ExportThread::pages() const
{
    std::lock_guard<std::mutex> lock(m_pagesLock);
    // Returns a copy, so run() works on the pages without holding the lock.
    return m_pages;
}

void ExportThread::cancel()
{
    // ExportJob::run receives this flag by reference and checks it between pages and files.
    m_cancel.store(true);
}

bool ExportThread::cancelled() const
{
    // Reports that an export ended by cancelling, which is separate from the m_cancel request
    // flag.
    return m_cancelled.get();
}

void ExportThread::setCancelled(bool value)
{
    // The change signal is emitted only when set reports a changed value; every setter below
    // follows the same rule.
    if (m_cancelled.set(value))
        emit cancelledChanged();
}

QString ExportThread::saveUrl() const
{
    return m_saveUrl.get();
}

void ExportThread::setSaveUrl(const QString& value)
{
    if (m_saveUrl.set(value))
        emit saveUrlChanged();
}

QString ExportThread::typeInfo() const
{
    return m_typeInfo.get();
}

void ExportThread::setTypeInfo(const QString& value)
{
    if (m_typeInfo.set(value))
        emit typeInfoChanged();
}

bool ExportThread::mergeAll() const
{
    return m_mergeAll.get();
}

void ExportThread::setMergeAll(bool value)
{
    if (m_mergeAll.set(value))
        emit mergeAllChanged();
}

bool ExportThread::mergePdf() const
{
    return m_mergePdf.get();
}

void ExportThread::setMergePdf(bool value)
{
    if (m_mergePdf.set(value))
        emit mergePdfChanged();
}

QString ExportThread::openUrl() const
{
    return m_openUrl.get();
}

void ExportThread::setOpenUrl(const QString& value)
{
    if (m_openUrl.set(value))
        emit openUrlChanged();
}

bool ExportThread::hasErr() const
{
    return m_hasErr.get();
}

void ExportThread::setHasErr(bool value)
{
    if (m_hasErr.set(value))
        emit hasErrChanged();
}

QString ExportThread::lastErr() const
{
    return m_lastErr.get();
}

void ExportThread::setLastErr(const QString& value)
{
    if (m_lastErr.set(value))
        emit lastErrChanged();
}

int ExportThread::totalFinished() const
{
    return m_totalFinished.get();
}

void ExportThread::setTotalFinished(int value)
{
    if (m_totalFinished.set(value))
        emit totalFinishedChanged();
}

QString ExportThread::mergedName() const
{
    return m_mergedName.get();
}

void ExportThread::setMergedName(const QString& value)
{
    if (m_mergedName.set(value))
        emit mergedNameChanged();
}

QVariantList ExportThread::rows() const
{
    return m_rows.get();
}

void ExportThread::setRows(const QVariantList& value)
{
    if (m_rows.set(value))
        emit rowsChanged();
}

QVariantMap ExportThread::result() const
{
    return m_result.get();
}

// The same parsing run() uses, for QML to read the extension before an export starts.
QString ExportThread::extensionOf(const QString& typeInfo)
{
    return parseExportType(typeInfo).extension;
}

QString ExportThread::uniqueFileName(const QString& folder, const QString& name)
{
    return ExportJob::uniqueFileName(folder, name);
}

void ExportThread::run()
{
    // Resets the outcome properties so that a second run on the same object starts clean; result
    // emits only if it held something.
    setHasErr(false);
    setCancelled(false);
    setTotalFinished(0);
    if (m_result.set(QVariantMap()))
        emit resultChanged();

    const ExportTypeText type = parseExportType(typeInfo());
    // An unknown type fails before anything is written; with no extension the message ends in a
    // bare space.
    if (!type.format) {
        fail(QStringLiteral("Invalid export type ") + type.extension);
        return;
    }
    ExportRequest request;
    request.format = *type.format;
    // For example, "*.htm" gives Html with the alias "htm", while "*.html" leaves the alias empty.
    if (type.extension != exportFormatExtension(request.format))
        request.extensionAlias = type.extension;
    request.folder = localPathOf(saveUrl());
    request.mergeAll = mergeAll();
    request.mergePdf = mergePdf();
    request.mergedName = mergedName();

    // The chosen rows in list order; the copy holds every row of the list.
    QList<ExportPage> all = pages();
    const QVariantList chosen = rows();
    if (!chosen.isEmpty()) {
        // Example: rows [3, 1, 3, 9] over 5 pages sort to [1, 3, 3, 9], dedupe to [1, 3, 9], and
        // drop 9, leaving pages 1 and 3 in list order.
        QList<int> indexes;
        for (const QVariant& row : chosen)
            indexes << row.toInt();
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
        QList<ExportPage> picked;
        for (int i : indexes) {
            // Out-of-range rows, negative ones included, are dropped; a row that is not a number
            // converts to 0.
            if (i >= 0 && i < all.size())
                picked << all.at(i);
        }
        all = picked;
    }

    const ExportJob job(request, all);
    // The callback runs on the worker thread; totalFinished is always set one above cur.
    const ExportOutcome outcome = job.run(m_cancel, [this](int cur, int total) {
        emit progressUpdate(cur, total, QString());
        setTotalFinished(cur + 1);
    });
    switch (outcome.status) {
    case ExportOutcome::Status::Done: {
        // Each skip becomes a {name, reason} map that QML can read.
        QVariantList skipped;
        for (const ExportSkip& skip : outcome.skipped)
            skipped << QVariantMap{{QStringLiteral("name"), skip.name}, {QStringLiteral("reason"), skip.reason}};
        if (m_result.set(QVariantMap{{QStringLiteral("summary"), outcome.summary()},
                                     {QStringLiteral("filesWritten"), outcome.filesWritten},
                                     {QStringLiteral("pagesWritten"), outcome.pagesWritten},
                                     {QStringLiteral("merged"), outcome.merged},
                                     {QStringLiteral("resultPath"), outcome.resultPath},
                                     {QStringLiteral("skipped"), skipped}}))
            emit resultChanged();
        // openUrl receives the result folder as a file URL for the dialog to show.
        setOpenUrl(QUrl::fromLocalFile(outcome.resultFolder).toString());
        break;
    }
    case ExportOutcome::Status::Failed:
        // The error goes into lastErr with hasErr true; result stays the empty map set at the
        // start.
        fail(outcome.error);
        break;
    case ExportOutcome::Status::Cancelled:
        qCDebug(lcExport) << "export cancelled after" << outcome.started << "pages";
        // hasErr stays false and result stays empty.
        setCancelled(true);
        break;
    }
}

void ExportThread::fail(const QString& text)
{
    qCDebug(lcExport) << "export failed:" << text;
    // hasErr is set before lastErr, so hasErrChanged fires first.
    setHasErr(true);
    setLastErr(text);
}
