/*
 * Turns a list of chosen URLs into image records on a worker thread and hands them to a model.
 * run() reads the guarded properties once and passes them to collectInputs, which sorts the
 * entries by file name and makes one record per plain image. Each PDF or multi-page TIFF goes
 * through documentPages, which inspects it, makes a fresh page folder and names one page image per
 * chosen page without drawing it. The atomic m_cancelRequested is polled between entries and
 * during inspection; on cancel, removePageFolders deletes the folders made so far. Otherwise the
 * records reach the model's addItems in a single invokeMethod call.
 */
#include "HandleImgUrlsThread.h"

#include "AppFolders.h"
#include "DocumentPages.h"
#include "ImageFileTypes.h"
#include "JobsLog.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

// The queued invokeMethod in run() can only carry the list across threads once these types are
// registered, so the constructor calls this before the thread can start.
void registerImgUrlInputItemMetaTypes()
{
    qRegisterMetaType<ImgUrlInputItem>("ImgUrlInputItem");
    qRegisterMetaType<QList<ImgUrlInputItem>>("QList<ImgUrlInputItem>");
}

namespace {

QString fileNamePart(const QString& url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

QString localPathOf(const QString& url)
{
    const QUrl u(url);
    return u.isLocalFile() ? u.toLocalFile() : url;
}

ImgUrlInputItem failedDocument(const QString& path, const QString& reason)
{
    ImgUrlInputItem rec;
    // Because src equals orgSrc and hasErr is set, removePageFolders never treats this record as
    // owning a folder.
    rec.src = rec.orgSrc = QUrl::fromLocalFile(path).toString();
    rec.hasErr = true;
    rec.errStr = reason;
    return rec;
}

ImgUrlInputItem failedPdf(const QString& path, const QString& reason)
{
    return failedDocument(path, QStringLiteral("pdf2img failed. ") + reason);
}

} // namespace

HandleImgUrlsThread::HandleImgUrlsThread(QObject* parent)
    : QThread(parent)
{
    registerImgUrlInputItemMetaTypes();
}

HandleImgUrlsThread::~HandleImgUrlsThread()
{
    // The form that owns the thread may go away while a document is still
    // being rendered; a QThread must not be destroyed while it runs.
    wait();
}

QVariant HandleImgUrlsThread::vfileurls() const
{
    return m_vfileurls.get();
}

void HandleImgUrlsThread::setVfileurls(const QVariant& value)
{
    if (m_vfileurls.set(value))
        emit vfileurlsChanged();
}

bool HandleImgUrlsThread::pageDewarp() const
{
    return m_pageDewarp.get();
}

void HandleImgUrlsThread::setPageDewarp(bool value)
{
    if (m_pageDewarp.set(value))
        emit pageDewarpChanged();
}

bool HandleImgUrlsThread::detectTables() const
{
    return m_detectTables.get();
}

void HandleImgUrlsThread::setDetectTables(bool value)
{
    if (m_detectTables.set(value))
        emit detectTablesChanged();
}

bool HandleImgUrlsThread::cancelled() const
{
    return m_cancelled.get();
}

void HandleImgUrlsThread::cancel()
{
    m_cancelRequested.store(true);
}

QString HandleImgUrlsThread::pageRange() const
{
    return m_pageRange.get();
}

void HandleImgUrlsThread::setPageRange(const QString& value)
{
    if (m_pageRange.set(value))
        emit pageRangeChanged();
}

QObject* HandleImgUrlsThread::imgmodel() const
{
    return m_imgmodel.get().data();
}

void HandleImgUrlsThread::setImgmodel(QObject* value)
{
    if (m_imgmodel.set(QPointer<QObject>(value)))
        emit imgmodelChanged();
}

QList<ImgUrlInputItem> HandleImgUrlsThread::collectInputs(const QVariant& urls, bool pageDewarp,
                                                          bool detectTables, const std::atomic<bool>* cancel,
                                                          const QString& pageRange)
{
    PageRange range;
    QString rangeError;
    // A bad range only affects documents: plain images are still taken in, while each document
    // gets one failed record carrying rangeError.
    const bool rangeOk = PageRange::parse(pageRange, &range, &rangeError);
    QStringList entries;
    for (const QVariant& v : urls.toList())
        entries << v.toString();
    // Only the name after the last slash is compared, so "/y/a.png" comes before "/x/b.png". Equal
    // names from different folders may come out in either order, because std::sort is not stable.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return fileNamePart(a) < fileNamePart(b);
    });

    QList<ImgUrlInputItem> out;
    for (const QString& u : qAsConst(entries)) {
        // The flag is checked only between entries; inspectPdf also polls it while mutool runs.
        if (isCancelled(cancel))
            break;
        if (ImageFileTypes::isUnrepresentable(u)) {
            ImgUrlInputItem rec;
            // The fragment is dropped so that the stored URL and the local path given for the
            // reason name the file itself.
            const QUrl url = QUrl(u).adjusted(QUrl::RemoveFragment);
            rec.src = rec.orgSrc = url.toString();
            rec.hasErr = true;
            rec.errStr = ImageFileTypes::unrepresentableReason(url.toLocalFile());
            out << rec;
            continue;
        }
        if (DocumentPages::isPdf(u) || DocumentPages::isTiff(u)) {
            QList<ImgUrlInputItem> pages;
            if (!rangeOk)
                pages << failedDocument(localPathOf(u), QStringLiteral("the page range cannot be used: ") + rangeError);
            else
                pages = documentPages(localPathOf(u), range, cancel);
            // Each record is copied so the flags can be set on it; documents get the same dewarp
            // and table choices as plain images.
            for (ImgUrlInputItem rec : qAsConst(pages)) {
                rec.pageDewarp = pageDewarp;
                rec.detectTables = detectTables;
                out << rec;
            }
            continue;
        }
        ImgUrlInputItem rec;
        rec.src = rec.orgSrc = u;
        rec.pageDewarp = pageDewarp;
        rec.detectTables = detectTables;
        out << rec;
    }
    // out may already hold page records whose folders exist on disk, and those folders must go
    // because nothing is returned.
    if (isCancelled(cancel)) {
        // Pages of documents finished earlier in this request would belong
        // to nobody once the request is dropped.
        removePageFolders(out);
        return {};
    }
    return out;
}

QString HandleImgUrlsThread::newPageFolder(const QString& path)
{
    static std::atomic<int> counter{0};
    // The pid keeps two processes apart and the shared counter keeps two intakes in one process
    // apart, so two conversions of one document get different folders.
    return platform::tempPathFor(path, QStringLiteral("-%1-%2")
                                           .arg(QCoreApplication::applicationPid())
                                           .arg(++counter));
}

void HandleImgUrlsThread::removePageFolders(const QList<ImgUrlInputItem>& records)
{
    const QString temp = platform::privateTempDir();
    if (temp.isEmpty())
        return;
    QStringList removed;
    for (const ImgUrlInputItem& rec : records) {
        // Failed records and plain images (src == orgSrc) own no folder. A page carrying a
        // reduced-resolution note has hasErr false, so its folder is still removed.
        if (rec.hasErr || rec.src == rec.orgSrc)
            continue;
        const QString folder = QFileInfo(localPathOf(rec.src)).absolutePath();
        // Every page of one document shares a folder, so it is removed once. Only folders whose
        // parent is exactly the private temporary folder qualify.
        if (removed.contains(folder) || QFileInfo(folder).absolutePath() != temp)
            continue;
        removeDirRecursively(folder);
        removed << folder;
    }
}

QList<ImgUrlInputItem> HandleImgUrlsThread::pdf2img(const QString& path, const std::atomic<bool>* cancel)
{
    return documentPages(path, PageRange(), cancel);
}

QList<ImgUrlInputItem> HandleImgUrlsThread::documentPages(const QString& path, const PageRange& range,
                                                          const std::atomic<bool>* cancel)
{
    const bool tiff = DocumentPages::isTiff(path);
    const auto failed = [&](const QString& reason) {
        return tiff ? failedDocument(path, reason) : failedPdf(path, reason);
    };
    const DocumentPages::Inspection info = DocumentPages::inspect(path, cancel);
    // A cancelled inspection yields no record at all, not a failed one.
    if (info.cancelled || isCancelled(cancel))
        return {};
    if (info.interrupted)
        return {failed(QStringLiteral("Interrupted: the document was not read."))};
    // This check comes before the error check, so a TIFF that Leptonica cannot open at all (0
    // pages plus an error) also becomes a plain image record.
    if (tiff && info.pages.size() <= 1) {
        // A TIFF of one page (or one Leptonica cannot count) is an image
        // like any other; recognition reads it or says why not.
        ImgUrlInputItem rec;
        rec.src = rec.orgSrc = QUrl::fromLocalFile(path).toString();
        return {rec};
    }
    if (!info.error.isEmpty()) {
        qCWarning(lcJobs) << "cannot read the pages of" << path << info.error;
        return {failed(info.error)};
    }

    QString beyond;
    // select returns page numbers counted from 1 and reports any part past the end in beyond. When
    // nothing is chosen, no folder is made.
    const QList<int> chosen = range.select(info.pages.size(), &beyond);
    QList<ImgUrlInputItem> records;
    if (!chosen.isEmpty()) {
        QString tempError;
        // The error text from privateTempDir becomes the failed record's reason.
        if (platform::privateTempDir(&tempError).isEmpty())
            return {failed(tempError)};
        const QString pageFolder = newPageFolder(path);
        // NOTE: an empty name would make a later removal act on the current folder.
        if (pageFolder.isEmpty())
            return {failed(QStringLiteral("the temporary folder cannot be used"))};
        // The folder is created empty; ensurePageImage later draws each page into it by name.
        if (!QDir().mkpath(pageFolder))
            return {failed(QStringLiteral("cannot create the page folder %1").arg(pageFolder))};
        const QString orgSrc = QUrl::fromLocalFile(path).toString();
        const quint64 budget = DocumentPages::memoryBudget();
        for (int page : chosen) {
            ImgUrlInputItem rec;
            rec.src = QUrl::fromLocalFile(pageFolder + QLatin1Char('/') + DocumentPages::pageFileName(path, page))
                          .toString();
            rec.orgSrc = orgSrc;
            // Not a failure: the item says that its page is drawn smaller.
            if (!tiff) {
                // Page sizes are in points. A4 (595 x 842 pt) at 150 dpi is about 2.2 megapixels,
                // so only the memory budget could lower its resolution.
                const int dpi = DocumentPages::resolutionFor(info.pages.at(page - 1), budget);
                if (dpi < DocumentPages::kPdfDpi)
                    rec.errStr = DocumentPages::reducedResolutionNote(dpi);
            }
            records << rec;
        }
    }
    // The overrun record comes after the page records, so a range like "1-5" on a 3-page document
    // gives pages 1 to 3 followed by one failed record.
    if (!beyond.isEmpty())
        records << failedDocument(path, QStringLiteral("%1 has %2 pages; the page range asks for pages beyond its end: %3.")
                                            .arg(QFileInfo(path).fileName())
                                            .arg(info.pages.size())
                                            .arg(beyond));
    return records;
}

void HandleImgUrlsThread::run()
{
    // The properties are read once here, so changes made while the intake runs do not affect it.
    const QList<ImgUrlInputItem> records =
        collectInputs(vfileurls(), pageDewarp(), detectTables(), &m_cancelRequested, pageRange());
    // NOTE: the last look at the flag decides: a cancel that comes after it
    // finds the records already on their way to the model.
    if (m_cancelRequested.load()) {
        // Setting m_cancelled emits cancelledChanged only when set reports a change.
        removePageFolders(records);
        qCInfo(lcJobs) << "intake cancelled";
        if (m_cancelled.set(true))
            emit cancelledChanged();
        return;
    }
    // The QPointer yields null once the model object has been destroyed.
    QObject* model = imgmodel();
    if (!model) {
        // Nobody will refer to the pages of dropped records.
        removePageFolders(records);
        return;
    }
    // The model lives on the main thread, so this is a queued call that is
    // delivered before our finished() is handled there.
    QMetaObject::invokeMethod(model, "addItems", Qt::AutoConnection,
                              Q_ARG(QList<ImgUrlInputItem>, records));
}
