#include "HandleImgUrlsThread.h"

#include "AppFolders.h"
#include "ImageFileTypes.h"
#include "JobsLog.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

void registerImgUrlInputItemMetaTypes()
{
    qRegisterMetaType<ImgUrlInputItem>("ImgUrlInputItem");
    qRegisterMetaType<QList<ImgUrlInputItem>>("QList<ImgUrlInputItem>");
}

namespace {

// mutool writes page files in seconds per page for real documents, so only
// the start of the program is bounded; the conversion itself may take as
// long as it needs.
constexpr int kStartTimeoutMs = 2000;

// mutool draws pages at 96 dpi unless told otherwise, where 6- and 7-point
// text loses letters. Measured on generated PDFs (bench_quality --pdf-dpi):
// from 150 dpi on, small text reads without errors; noisy scanned pages read
// best at the lowest resolution (drawing them smaller smooths the noise), and
// time, page-file size and thumbnail decoding grow with the resolution
// (a scanned page: 0.2 s at 96 dpi, 0.5 s at 150, 0.7 s at 200, 1.2 s at 300).
constexpr int kPdfDpi = 150;

// While mutool renders, the intake wakes this often to see whether it was
// cancelled.
constexpr int kPollSliceMs = 50;

// How long a stopped mutool may take to end after SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 2000;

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

ImgUrlInputItem failedPdf(const QString& path, const QString& reason)
{
    ImgUrlInputItem rec;
    rec.src = rec.orgSrc = QUrl::fromLocalFile(path).toString();
    rec.hasErr = true;
    rec.errStr = QStringLiteral("pdf2img failed. ") + reason;
    return rec;
}

int pageNumber(const QFileInfo& file)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.png$"));
    const auto match = pattern.match(file.absoluteFilePath());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// Stops mutool and waits until it has ended, so that no child is left
// behind and nothing writes into the page folder once it is removed.
void stopProgram(QProcess& proc)
{
    if (proc.state() == QProcess::NotRunning)
        return;
    proc.terminate();
    if (!proc.waitForFinished(kTerminateGraceMs)) {
        proc.kill();
        proc.waitForFinished(-1);
    }
}

// Waits for mutool to end in short slices, stopping it when the intake is
// cancelled. Returns false when it was stopped that way.
bool waitUnlessCancelled(QProcess& proc, const std::atomic<bool>* cancel)
{
    while (proc.state() != QProcess::NotRunning) {
        if (isCancelled(cancel)) {
            stopProgram(proc);
            return false;
        }
        proc.waitForFinished(kPollSliceMs);
    }
    return !isCancelled(cancel);
}

QFileInfoList sortedPageFiles(const QString& folder)
{
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int pa = pageNumber(a), pb = pageNumber(b);
        if (pa != pb)
            return pa < pb;
        return a.lastModified() < b.lastModified();
    });
    return files;
}

// Renames the page files n to "<document name>-page<n>.png", the name the
// list and the project show; a page that cannot be renamed (a name too long
// for the file system) keeps mutool's name.
QFileInfoList nameAfterDocument(const QFileInfoList& pages, const QString& documentName)
{
    QFileInfoList named;
    for (const QFileInfo& page : pages) {
        const QString target = page.absolutePath() + QLatin1Char('/') + documentName
                               + QStringLiteral("-page%1.png").arg(pageNumber(page));
        named << (QFile::rename(page.absoluteFilePath(), target) ? QFileInfo(target) : page);
    }
    return named;
}

// What mutool said about a failure: its last lines (warnings come first, the
// error that ended the conversion last), else Qt's text, else the outcome.
QString processReport(QProcess& proc)
{
    const QString err = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
    if (!err.isEmpty()) {
        const QStringList lines = err.split(QLatin1Char('\n'));
        return lines.mid(std::max(0, lines.size() - 5)).join(QLatin1Char(' '));
    }
    if (proc.error() != QProcess::UnknownError)
        return proc.errorString();
    if (proc.exitCode() != 0)
        return QStringLiteral("mutool exited with status %1").arg(proc.exitCode());
    return QStringLiteral("mutool wrote no page file");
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
                                                          bool detectTables, const std::atomic<bool>* cancel)
{
    QStringList entries;
    for (const QVariant& v : urls.toList())
        entries << v.toString();
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return fileNamePart(a) < fileNamePart(b);
    });

    QList<ImgUrlInputItem> out;
    for (const QString& u : qAsConst(entries)) {
        if (isCancelled(cancel))
            break;
        if (ImageFileTypes::isPdf(u)) {
            for (ImgUrlInputItem rec : pdf2img(localPathOf(u), cancel)) {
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
        if (rec.hasErr || rec.src == rec.orgSrc)
            continue;
        const QString folder = QFileInfo(localPathOf(rec.src)).absolutePath();
        if (removed.contains(folder) || QFileInfo(folder).absolutePath() != temp)
            continue;
        removeDirRecursively(folder);
        removed << folder;
    }
}

QList<ImgUrlInputItem> HandleImgUrlsThread::pdf2img(const QString& path, const std::atomic<bool>* cancel)
{
    QString tempError;
    if (platform::privateTempDir(&tempError).isEmpty())
        return {failedPdf(path, tempError)};
    const QString pageFolder = newPageFolder(path);
    // NOTE: an empty name would make the removal below act on the current folder.
    if (pageFolder.isEmpty())
        return {failedPdf(path, QStringLiteral("the temporary folder cannot be used"))};
    removeDirRecursively(pageFolder);
    QDir().mkpath(pageFolder);

    // mutool reads "%d" in its output name as the page number, so the
    // user's file name never goes there; the pages are renamed after the
    // document once they are sorted.
    const QString pattern = pageFolder + QStringLiteral("/page.png");
    QProcess proc;
    proc.setProgram(QStringLiteral("mutool"));
    proc.setArguments({QStringLiteral("convert"), QStringLiteral("-F"), QStringLiteral("PNG"),
                       QStringLiteral("-o"), pattern, QStringLiteral("-O"),
                       QStringLiteral("resolution=%1").arg(kPdfDpi), path});
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(kStartTimeoutMs)) {
        stopProgram(proc);
        removeDirRecursively(pageFolder);
        if (isCancelled(cancel))
            return {};
        return {failedPdf(path, proc.errorString())};
    }
    if (!waitUnlessCancelled(proc, cancel)) {
        removeDirRecursively(pageFolder);
        return {};
    }

    const QFileInfoList pages = nameAfterDocument(sortedPageFiles(pageFolder), QFileInfo(path).fileName());
    // A document mutool could not convert must not vanish without a trace:
    // an error exit, a crash or no page file at all makes one failed record.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || pages.isEmpty()) {
        qCWarning(lcJobs) << "mutool could not convert" << path;
        removeDirRecursively(pageFolder);
        return {failedPdf(path, processReport(proc))};
    }

    QList<ImgUrlInputItem> records;
    const QString orgSrc = QUrl::fromLocalFile(path).toString();
    for (const QFileInfo& page : pages) {
        ImgUrlInputItem rec;
        rec.src = QUrl::fromLocalFile(page.absoluteFilePath()).toString();
        rec.orgSrc = orgSrc;
        records << rec;
    }
    return records;
}

void HandleImgUrlsThread::run()
{
    const QList<ImgUrlInputItem> records =
        collectInputs(vfileurls(), pageDewarp(), detectTables(), &m_cancelRequested);
    // NOTE: the last look at the flag decides: a cancel that comes after it
    // finds the records already on their way to the model.
    if (m_cancelRequested.load()) {
        removePageFolders(records);
        qCInfo(lcJobs) << "intake cancelled";
        if (m_cancelled.set(true))
            emit cancelledChanged();
        return;
    }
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
