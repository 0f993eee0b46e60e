#include "ConvertOutput.h"

#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString cleanTarget(const QString& output)
{
    return QDir::cleanPath(QFileInfo(output).absoluteFilePath());
}

// The one entry the export made in the staging folder: the merged file, or
// the folder of per-source files.
QFileInfo stagedEntry(const QString& staging)
{
    const QFileInfoList entries =
        QDir(staging).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return entries.size() == 1 ? entries.first() : QFileInfo();
}

// rename(2) replaces an existing file in one step.
bool moveReplacing(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

ConvertOutput::ConvertOutput(QList<ExportPage> pages, const ConvertOptions& options, QObject* parent)
    : QObject(parent)
    , m_pages(std::move(pages))
    , m_options(options)
{
}

ConvertOutput::~ConvertOutput()
{
    if (m_worker) {
        m_cancel.store(true);
        m_worker->wait();
    }
}

ExportFormat ConvertOutput::formatFor(const QString& format)
{
    if (format == QLatin1String("docx"))
        return ExportFormat::Docx;
    if (format == QLatin1String("html"))
        return ExportFormat::Html;
    if (format == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    if (format == QLatin1String("csv"))
        return ExportFormat::CsvUtf8;
    if (format == QLatin1String("pdf"))
        return ExportFormat::Pdf;
    if (format == QLatin1String("hocr"))
        return ExportFormat::Hocr;
    if (format == QLatin1String("alto"))
        return ExportFormat::Alto;
    return ExportFormat::Txt;
}

void ConvertOutput::discard()
{
    m_discard = true;
    m_cancel.store(true);
}

bool ConvertOutput::start(QString* error)
{
    // The staging folder lies on the target's file system, so the result is
    // moved into place without copying; standard output is staged privately.
    QString parent;
    if (m_options.toStdout()) {
        parent = platform::privateTempDir(error);
        if (parent.isEmpty())
            return false;
    } else {
        // One file goes beside its name; files per source are staged inside
        // their folder, which is sure to be writable once it exists.
        const QString target = cleanTarget(m_options.output);
        parent = m_options.merge ? QFileInfo(target).absolutePath() : target;
        m_madeFolder = !QFileInfo::exists(parent) ? parent : QString();
        if (!QDir().mkpath(parent)) {
            *error = QStringLiteral("cannot create the folder %1").arg(parent);
            return false;
        }
    }
    m_staging = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/.img2text-convert-XXXXXX"));
    if (!m_staging->isValid()) {
        *error = QStringLiteral("cannot write in %1: %2").arg(parent, m_staging->errorString());
        return false;
    }

    ExportRequest request;
    request.format = formatFor(m_options.format);
    request.folder = m_staging->path();
    request.mergeAll = m_options.merge;
    request.mergePdf = !m_options.splitPdf;
    // A merged hOCR or ALTO file is staged under the target's name, so that
    // page images it names beside it (a dewarped page's) are named after it.
    if ((request.format == ExportFormat::Hocr || request.format == ExportFormat::Alto) && m_options.merge
        && !m_options.toStdout())
        request.mergedName = QFileInfo(cleanTarget(m_options.output)).completeBaseName();
    const ExportJob job(request, m_pages);
    m_worker.reset(QThread::create([this, job] { m_outcome = job.run(m_cancel); }));
    connect(m_worker.get(), &QThread::finished, this, &ConvertOutput::exportFinished);
    m_worker->start();
    return true;
}

void ConvertOutput::exportFinished()
{
    QString error;
    bool ok = false;
    if (m_outcome.status == ExportOutcome::Status::Failed)
        error = m_outcome.error;
    else if (m_discard || m_outcome.status == ExportOutcome::Status::Cancelled)
        error = QStringLiteral("stopped before the output was complete");
    else
        ok = placeResult(&error);
    m_staging.reset(); // removes whatever is left of the staged output
    // Pages without text get no file: a folder made for them alone goes again.
    if (!m_madeFolder.isEmpty() && (!ok || m_outcome.filesWritten == 0))
        QDir().rmdir(m_madeFolder);
    emit finished(ok, error);
}

bool ConvertOutput::placeResult(QString* error)
{
    // Only pages without text (failed or unreadable inputs): nothing to put
    // in place, and no empty file or text; the run reports the failures.
    if (m_outcome.filesWritten == 0)
        return true;
    // Page images the merged file names stand beside it in the staging folder.
    const QFileInfo staged = m_options.merge && !m_outcome.sideFiles.isEmpty() ? QFileInfo(m_outcome.resultPath)
                                                                                : stagedEntry(m_staging->path());
    if (!staged.exists()) {
        *error = QStringLiteral("the export wrote nothing");
        return false;
    }
    if (m_options.toStdout()) {
        QFile file(staged.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
        QByteArray text = file.readAll();
        // A shell prompt or the next command's text starts on a line of its own.
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout)
                                 == static_cast<size_t>(text.size())
                             && std::fflush(stdout) == 0;
        if (!written)
            *error = QStringLiteral("cannot write to standard output");
        return written;
    }
    if (m_options.merge) {
        const QString target = cleanTarget(m_options.output);
        for (const QString& side : m_outcome.sideFiles) {
            if (!moveReplacing(side, QFileInfo(target).dir().filePath(QFileInfo(side).fileName()), error))
                return false;
        }
        return moveReplacing(staged.absoluteFilePath(), target, error);
    }
    return placeFiles(staged.absoluteFilePath(), error);
}

bool ConvertOutput::placeFiles(const QString& stagedFolder, QString* error)
{
    const QString target = cleanTarget(m_options.output);
    if (!QDir().mkpath(target)) {
        *error = QStringLiteral("cannot create the folder %1").arg(target);
        return false;
    }
    for (const QFileInfo& file : QDir(stagedFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!moveReplacing(file.absoluteFilePath(), target + QLatin1Char('/') + file.fileName(), error))
            return false;
    }
    return true;
}
