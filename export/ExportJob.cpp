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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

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

// The merged file's name: the user's (made safe, the extension added when
// it lacks it) or the export's own.
QString mergedFileName(const QString& chosen, const QString& ownName, const QString& extension)
{
    QString name = chosen.trimmed();
    if (name.isEmpty())
        return ownName + QLatin1Char('.') + extension;
    if (!name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        name += QLatin1Char('.') + extension;
    return toSafeFileName(name);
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

QString ExportJob::sourceFileName(const QString& key)
{
    // A file URL is decoded first, so a name holding "%" or "#" keeps its
    // real spelling.
    const QUrl url(key);
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).fileName();
    const int cut = std::max(key.lastIndexOf(QLatin1Char('/')), key.lastIndexOf(QLatin1Char('\\')));
    return key.mid(cut + 1);
}

bool ExportJob::holdsNoText(const ExportPage& page)
{
    for (const OcrImgItemField& field : page.fields) {
        if (!field.text.trimmed().isEmpty())
            return false;
    }
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&nbsp;|&#160;"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = page.html;
    text.remove(markup);
    return text.trimmed().isEmpty();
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
        // One arg() call: a safe name holds "%xx", which a chained arg() would fill.
        const QString candidate = QStringLiteral("%1(%2).%3").arg(base, QString::number(n), suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

QString ExportOutcome::summary() const
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("ExportJob", text); };
    // The window's own success sentence counts the pages written; a merged
    // export also names its one file, which the user may have named.
    QString text;
    if (pagesWritten == 0)
        text = tr("Nothing was exported.");
    else
        text = tr("Successfully exported %1 items.").arg(pagesWritten);
    if (merged && filesWritten > 0)
        text += QLatin1Char(' ') + tr("File: %1.").arg(QFileInfo(resultPath).fileName());
    if (!skipped.isEmpty()) {
        QStringList names;
        for (const ExportSkip& skip : skipped)
            names << QStringLiteral("%1 (%2)").arg(skip.name, skip.reason);
        text += QLatin1Char(' ') + tr("Skipped %1: %2.").arg(QString::number(skipped.size()), names.join(QStringLiteral(", ")));
    }
    return text;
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

    ExportOutcome outcome;
    outcome.merged = merged;
    // A spreadsheet keeps one row per image, an empty one included, so that
    // its rows line up with the list.
    const bool rowPerImage = m_request.format == ExportFormat::CsvUtf8
                             || m_request.format == ExportFormat::CsvLocale
                             || m_request.format == ExportFormat::Xlsx;
    // A page whose text was left in the project is read for the check and
    // again when it is written, so that only one page's text is held at a
    // time.
    QList<ExportPage> pages;
    for (const ExportPage& page : m_pages) {
        if (rowPerImage)
            pages << page;
        else if (!page.noTextReason.isEmpty())
            outcome.skipped << ExportSkip{sourceFileName(page.src), page.noTextReason};
        else if (holdsNoText(withStoredContent(page)))
            outcome.skipped << ExportSkip{sourceFileName(page.src), QStringLiteral("no text")};
        else
            pages << page;
    }
    if (folder.isEmpty()) {
        // Without a folder the names below would point at the root folder.
        return failed(createFailed(name + QLatin1Char('.') + extension, QStringLiteral("No folder was chosen.")));
    }
    if (pages.isEmpty()) {
        // Nothing to write: no empty file, no empty folder.
        outcome.resultFolder = folder;
        return outcome;
    }
    const QString exportDir = QDir(folder).filePath(name);
    // A name the user chose never replaces a file that is there already.
    const QString mergedName = m_request.mergedName.trimmed().isEmpty()
                                   ? mergedFileName(QString(), name, extension)
                                   : uniqueFileName(folder, mergedFileName(m_request.mergedName, name, extension));
    const QString mergedPath = QDir(folder).filePath(mergedName);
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
            merged ? mergedPath : QDir(exportDir).filePath(fileNameOf(keyOf(pages.first())));
        return failed(createFailed(firstPath, staging.errorString()));
    }
    const QString stagedDir = QDir(staging.path()).filePath(name);
    const QString stagedMerged = QDir(staging.path()).filePath(mergedName);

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

    const int total = pages.size();
    // Files the handlers wrote beside their own (see AbsExportHandler).
    QStringList sideFiles;
    QString openKey;
    int fileIndex = 0;
    for (const ExportPage& listed : pages) {
        if (cancelled())
            return outcome;
        const ExportPage page = withStoredContent(listed);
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
                    sideFiles << handler->sideFiles();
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
                ++outcome.filesWritten;
            }
        }
        handler->writeItem(page, fileIndex);
        if (handler->hasError())
            return handlerFailed(handler->errorText());
        ++fileIndex;
        ++outcome.pagesWritten;
    }
    if (cancelled())
        return outcome;
    handler->finishFile();
    if (handler->hasError())
        return handlerFailed(handler->errorText());
    sideFiles << handler->sideFiles();
    handler.reset();
    if (cancelled())
        return outcome;

    // Into place. A merged file replaces one of the same name (an export
    // within the same second); an export folder of the same name takes the
    // files beside its own, each under a name of its own.
    if (merged) {
        // Page images the merged file names by their names go beside it.
        for (const QString& side : sideFiles) {
            const QString target = QDir(folder).filePath(QFileInfo(side).fileName());
            if (!moveReplacing(side, target))
                return failed(createFailed(target, lastSystemError()));
            outcome.sideFiles << target;
        }
        if (!moveReplacing(stagedMerged, mergedPath))
            return failed(createFailed(mergedPath, lastSystemError()));
        outcome.resultPath = mergedPath;
        outcome.resultFolder = folder;
        outcome.filesWritten = 1;
    } else {
        if (!QFileInfo::exists(exportDir)) {
            if (!moveReplacing(stagedDir, exportDir))
                return failed(createFailed(exportDir, lastSystemError()));
            for (const QString& side : sideFiles)
                outcome.sideFiles << QDir(exportDir).filePath(QFileInfo(side).fileName());
        } else {
            const QFileInfoList files = QDir(stagedDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
            for (const QFileInfo& file : files) {
                const QString target = QDir(exportDir).filePath(uniqueFileName(exportDir, file.fileName()));
                if (!moveReplacing(file.absoluteFilePath(), target))
                    return failed(createFailed(target, lastSystemError()));
                const bool side = std::any_of(sideFiles.begin(), sideFiles.end(), [&file](const QString& path) {
                    return QFileInfo(path).fileName() == file.fileName();
                });
                if (side)
                    outcome.sideFiles << target;
            }
        }
        outcome.resultPath = exportDir;
        outcome.resultFolder = exportDir;
    }
    qCDebug(lcExport) << "exported" << outcome.pagesWritten << "pages in" << outcome.filesWritten << "files to"
                      << outcome.resultPath << "skipping" << outcome.skipped.size();
    return outcome;
}
