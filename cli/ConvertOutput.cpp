#include "ConvertOutput.h"

#include "ExportThread.h"

#include "OcrImgModel.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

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

ConvertOutput::ConvertOutput(OcrImgModel& model, const ConvertOptions& options, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_options(options)
{
}

ConvertOutput::~ConvertOutput()
{
    if (m_thread)
        m_thread->wait();
}

QString ConvertOutput::typeInfoFor(const QString& format)
{
    if (format == QLatin1String("docx"))
        return QStringLiteral("Doc Files(*.docx)");
    if (format == QLatin1String("html"))
        return QStringLiteral("HTML Files(*.html)");
    if (format == QLatin1String("xlsx"))
        return QStringLiteral("Excel Files(*.xlsx)");
    if (format == QLatin1String("csv"))
        return QStringLiteral("CSV(UTF-8 Encoding) Files(*.csv)");
    return QStringLiteral("Text Files(*.txt)");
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
    if (m_options.listMode)
        m_model.refreshFields(false);

    m_thread = new ExportThread(this);
    m_thread->setModel(QVariant::fromValue<QObject*>(&m_model));
    m_thread->setSaveUrl(QUrl::fromLocalFile(m_staging->path()).toString());
    m_thread->setTypeInfo(typeInfoFor(m_options.format));
    m_thread->setMergeAll(m_options.merge);
    m_thread->setMergePdf(!m_options.splitPdf);
    connect(m_thread, &QThread::finished, this, &ConvertOutput::exportFinished);
    m_thread->start();
    return true;
}

void ConvertOutput::exportFinished()
{
    QString error;
    bool ok = false;
    if (m_thread->hasErr())
        error = m_thread->lastErr();
    else if (m_discard)
        error = QStringLiteral("stopped before the output was complete");
    else
        ok = placeResult(&error);
    m_staging.reset(); // removes whatever is left of the staged output
    emit finished(ok, error);
}

bool ConvertOutput::placeResult(QString* error)
{
    const QFileInfo staged = stagedEntry(m_staging->path());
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
    if (m_options.merge)
        return moveReplacing(staged.absoluteFilePath(), cleanTarget(m_options.output), error);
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
