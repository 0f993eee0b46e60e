#include "ExportJob.h"

#include "AbsExportHandler.h"
#include "AppFolders.h"
#include "ExportHandlerRegistry.h"
#include "ExportLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The file name part of a source URL, with its own extension. A file URL
// is decoded first, so a name holding "%" or "#" keeps its real spelling.
QString sourceFileName(const QString& key)
{
    const QUrl url(key);
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).fileName();
    const int cut = std::max(key.lastIndexOf(QLatin1Char('/')), key.lastIndexOf(QLatin1Char('\\')));
    return key.mid(cut + 1);
}

QString createFailed(const QString& path, const QString& reason)
{
    return QStringLiteral("Create file %1 failed.\n%2").arg(path, reason);
}

QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// rename(2): replaces an existing file in one step.
bool moveReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

ExportOutcome failed(const QString& text)
{
    ExportOutcome outcome;
    outcome.status = ExportOutcome::Status::Failed;
    outcome.error = text;
    return outcome;
}

} // namespace

ExportJob::ExportJob(ExportRequest request, QList<ExportPage> pages)
    : m_request(std::move(request))
    , m_pages(std::move(pages))
{
}

QString ExportJob::uniqueFileName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1(%2).%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

QString ExportJob::exportName()
{
    return QCoreApplication::translate("ExportThread", "brindlex_export_%1")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

ExportOutcome ExportJob::run(const std::atomic_bool& cancel, const Progress& progress) const
{
    if (m_pages.isEmpty())
        return failed(QStringLiteral("No items to export!"));

    const QString extension = m_request.extension();
    const QString folder = m_request.folder;
    const QString name = exportName();
    const bool merged = m_request.mergeAll;
    if (folder.isEmpty()) {
        // Without a folder the names below would point at the root folder.
        return failed(createFailed(name + QLatin1Char('.') + extension, QStringLiteral("No folder was chosen.")));
    }
    const QString exportDir = QDir(folder).filePath(name);
    const QString mergedPath = exportDir + QLatin1Char('.') + extension;
    auto keyOf = [this](const ExportPage& page) { return m_request.mergePdf ? page.orgSrc : page.src; };
    auto fileNameOf = [&extension](const QString& key) {
        return toSafeFileName(sourceFileName(key) + QLatin1Char('.') + extension);
    };

    // NOTE: the staging folder lies in the chosen folder, on the target's file
    // system, so the result is renamed into place, not copied. It is hidden
    // and removed with everything in it however the export ends.
    QTemporaryDir staging(QDir(folder).filePath(QStringLiteral(".brindlex_export-XXXXXX")));
    if (!staging.isValid()) {
        const QString firstPath =
            merged ? mergedPath : QDir(exportDir).filePath(fileNameOf(keyOf(m_pages.first())));
        return failed(createFailed(firstPath, staging.errorString()));
    }
    const QString stagedDir = QDir(staging.path()).filePath(name);
    const QString stagedMerged = stagedDir + QLatin1Char('.') + extension;

    ExportOutcome outcome;
    auto cancelled = [&outcome, &cancel] {
        if (!cancel.load())
            return false;
        outcome.status = ExportOutcome::Status::Cancelled;
        return true;
    };

    // Declared after the staging folder: a handler that still holds its
    // file (an XLSX workbook writes it when it goes) goes first.
    std::unique_ptr<AbsExportHandler> handler;
    auto handlerFailed = [&handler, &outcome](const QString& text) {
        handler.reset();
        outcome = failed(text);
        return outcome;
    };

    if (merged) {
        handler = ExportHandlerRegistry::create(m_request.format);
        if (!handler)
            return failed(QStringLiteral("Invalid handler."));
        handler->openFile(stagedMerged);
        if (handler->hasError())
            return handlerFailed(createFailed(mergedPath, handler->errorText()));
    } else if (!QDir().mkpath(stagedDir)) {
        return failed(createFailed(exportDir, QStringLiteral("The folder could not be created.")));
    }

    const int total = m_pages.size();
    QString openKey;
    int fileIndex = 0;
    for (const ExportPage& page : m_pages) {
        if (cancelled())
            return outcome;
        if (progress)
            progress(outcome.started, total);
        ++outcome.started;
        if (!merged) {
            const QString key = keyOf(page);
            if (!handler || key.compare(openKey, Qt::CaseInsensitive) != 0) {
                if (handler) {
                    handler->finishFile();
                    if (handler->hasError())
                        return handlerFailed(handler->errorText());
                    if (cancelled())
                        return outcome;
                }
                const QString fileName = uniqueFileName(stagedDir, fileNameOf(key));
                handler = ExportHandlerRegistry::create(m_request.format);
                if (!handler)
                    return failed(QStringLiteral("Invalid handler."));
                handler->openFile(QDir(stagedDir).filePath(fileName));
                if (handler->hasError())
                    return handlerFailed(createFailed(QDir(exportDir).filePath(fileName), handler->errorText()));
                openKey = key;
                fileIndex = 0;
            }
        }
        handler->writeItem(page, fileIndex);
        if (handler->hasError())
            return handlerFailed(handler->errorText());
        ++fileIndex;
    }
    if (cancelled())
        return outcome;
    handler->finishFile();
    if (handler->hasError())
        return handlerFailed(handler->errorText());
    handler.reset();
    if (cancelled())
        return outcome;

    // Into place. A merged file replaces one of the same name (an export
    // within the same second); an export folder of the same name takes the
    // files beside its own, each under a name of its own.
    if (merged) {
        if (!moveReplacing(stagedMerged, mergedPath))
            return failed(createFailed(mergedPath, lastSystemError()));
        outcome.resultPath = mergedPath;
        outcome.resultFolder = folder;
    } else {
        if (!QFileInfo::exists(exportDir)) {
            if (!moveReplacing(stagedDir, exportDir))
                return failed(createFailed(exportDir, lastSystemError()));
        } else {
            const QFileInfoList files = QDir(stagedDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
            for (const QFileInfo& file : files) {
                const QString target = QDir(exportDir).filePath(uniqueFileName(exportDir, file.fileName()));
                if (!moveReplacing(file.absoluteFilePath(), target))
                    return failed(createFailed(target, lastSystemError()));
            }
        }
        outcome.resultPath = exportDir;
        outcome.resultFolder = exportDir;
    }
    qCDebug(lcExport) << "exported" << outcome.started << "pages to" << outcome.resultPath;
    return outcome;
}
