#include "ConvertOutput.h"

#include "AbsExportHandler.h"
#include "AppFolders.h"
#include "ExportHandlerRegistry.h"
#include "ExportJob.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString cleanTarget(const QString& output)
{
    return QDir::cleanPath(QFileInfo(output).absoluteFilePath());
}

// rename(2) replaces an existing file in one step.
bool moveReplacing(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// The staged merged file's content on standard output.
bool copyToStdout(const QString& path, QString* error)
{
    QFile file(path);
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

// The staging folders of this machine's runs: ".img2text-convert-<host>-<pid>-XXXXXX".
// The host tells the runs of several machines over one shared folder apart.
QString stagingPrefix()
{
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return QStringLiteral(".img2text-convert-%1-").arg(host);
}

// What a killed run of this machine left in the folder: its staging folder
// with a file not whole yet.
void removeStaleStaging(const QString& folder)
{
    const QString prefix = stagingPrefix();
    const QStringList entries =
        QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (ok && !platform::processAlive(pid))
            QDir(QDir(folder).filePath(entry)).removeRecursively();
    }
}

} // namespace

// What the output thread works with; touched on that thread only, from
// start() until the thread has ended.
struct ConvertOutput::State
{
    ExportFormat format = ExportFormat::Txt;
    QString extension;
    bool merged = false;
    bool toStdout = false;
    // Spreadsheets keep one row per image, an empty one included, so that
    // their rows line up with the pages.
    bool rowPerImage = false;
    QStringList keys;
    // The merged file, or the folder of files per source.
    QString target;
    std::unique_ptr<QTemporaryDir> staging;
    const std::atomic_bool* cancel = nullptr;

    std::unique_ptr<AbsExportHandler> handler;
    QString stagedPath;
    QString fileName;
    int pageInFile = 0;
    // A source whose file failed: its other pages are passed over.
    bool skipSource = false;
    // Names given to files per source in this run: "base(n).suffix" for a
    // second source of the same name, as the window's export names them.
    QSet<QString> usedNames;
    int filesWritten = 0;
    // Dewarped pages whose image was left out (standard output has no
    // folder for it).
    int imagesLeftOut = 0;
    QString error;

    void write(int index, const ExportPage& page);
    void closeSourceFile();
    void finishMerged();
    void fail(const QString& text)
    {
        if (error.isEmpty())
            error = text;
    }
    QString uniqueName(const QString& name) const;
    QString mergedStagedName() const;
    // Moves the files the handler wrote beside its file (a dewarped page's
    // image that hOCR or ALTO names) next to where that file goes.
    bool placeSideFiles(const QString& folder);
};

QString ConvertOutput::State::mergedStagedName() const
{
    // A merged hOCR or ALTO file is staged under the target's name, so that
    // page images it names beside it are named after the file they belong to.
    if ((format == ExportFormat::Hocr || format == ExportFormat::Alto) && !toStdout)
        return QFileInfo(target).completeBaseName() + QLatin1Char('.') + extension;
    return QStringLiteral("output.") + extension;
}

bool ConvertOutput::State::placeSideFiles(const QString& folder)
{
    if (!handler)
        return true;
    for (const QString& side : handler->sideFiles()) {
        QString moveError;
        if (!moveReplacing(side, QDir(folder).filePath(QFileInfo(side).fileName()), &moveError)) {
            fail(moveError);
            return false;
        }
    }
    return true;
}

QString ConvertOutput::State::uniqueName(const QString& name) const
{
    if (!usedNames.contains(name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1(%2).%3").arg(base, QString::number(n), suffix);
        if (!usedNames.contains(candidate))
            return candidate;
    }
}

void ConvertOutput::State::write(int index, const ExportPage& page)
{
    if (cancel->load() || (merged && !error.isEmpty()))
        return;
    const bool withText = rowPerImage || (page.noTextReason.isEmpty() && !ExportJob::holdsNoText(page));
    const QString key = keys.value(index);
    if (withText && !skipSource) {
        if (!handler) {
            // A file is opened with the first page that has text.
            fileName = merged ? mergedStagedName()
                              : uniqueName(toSafeFileName(ExportJob::sourceFileName(key) + QLatin1Char('.') + extension));
            stagedPath = QDir(staging->path()).filePath(fileName);
            handler = ExportHandlerRegistry::create(format);
            if (!handler) {
                fail(QStringLiteral("Invalid handler."));
                skipSource = true;
            } else {
                // Standard output has no folder for the page images hOCR
                // and ALTO would name beside the file.
                handler->setSideFilesAllowed(!toStdout);
                handler->openFile(stagedPath);
                pageInFile = 0;
                if (!merged)
                    usedNames.insert(fileName);
            }
        }
        if (handler && !handler->hasError())
            handler->writeItem(page, pageInFile++);
        if (handler && handler->hasError()) {
            fail(merged ? handler->errorText()
                        : QStringLiteral("%1: %2").arg(QDir(target).filePath(fileName), handler->errorText()));
            handler.reset();
            QFile::remove(stagedPath);
            skipSource = true;
        }
    }
    if (merged)
        return;
    // The source's last page: its file is whole.
    const bool last = index + 1 >= keys.size() || keys.at(index + 1).compare(key, Qt::CaseInsensitive) != 0;
    if (last) {
        closeSourceFile();
        skipSource = false;
    }
}

void ConvertOutput::State::closeSourceFile()
{
    if (!handler)
        return;
    handler->finishFile();
    bool ok = !handler->hasError();
    if (!ok)
        fail(QStringLiteral("%1: %2").arg(QDir(target).filePath(fileName), handler->errorText()));
    else if (!cancel->load())
        ok = placeSideFiles(target);
    // A handler that still holds its file (an XLSX workbook writes it when
    // it goes) goes before the file is moved.
    handler.reset();
    QString moveError;
    if (ok && !cancel->load()) {
        if (moveReplacing(stagedPath, QDir(target).filePath(fileName), &moveError))
            ++filesWritten;
        else
            fail(moveError);
    }
    QFile::remove(stagedPath);
}

void ConvertOutput::State::finishMerged()
{
    if (!handler)
        return; // no page had text: no file
    handler->finishFile();
    const bool ok = !handler->hasError();
    if (!ok)
        fail(handler->errorText());
    imagesLeftOut = handler->imagesLeftOut();
    if (ok && error.isEmpty() && !cancel->load() && !toStdout)
        placeSideFiles(QFileInfo(target).absolutePath());
    handler.reset();
    if (!ok || !error.isEmpty() || cancel->load())
        return;
    QString placeError;
    const bool placed = toStdout ? copyToStdout(stagedPath, &placeError)
                                 : moveReplacing(stagedPath, target, &placeError);
    if (placed)
        filesWritten = 1;
    else
        fail(placeError);
}

ConvertOutput::ConvertOutput(QStringList keys, const ConvertOptions& options, QObject* parent)
    : QObject(parent)
    , m_keys(std::move(keys))
    , m_options(options)
{
}

ConvertOutput::~ConvertOutput()
{
    if (m_thread) {
        // Once closing, the thread writes the pages handed over (a few at
        // most) and ends by itself; otherwise it stops at once.
        if (!m_ending) {
            m_cancel.store(true);
            m_thread->quit();
        }
        m_thread->wait();
    }
    delete m_context;
    // The state goes with the thread: the file it had open, its staging folder.
    m_state.reset();
    for (const Waiting& w : qAsConst(m_waiting)) {
        if (!w.removeAfter.isEmpty())
            QFile::remove(w.removeAfter);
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

bool ConvertOutput::start(QString* error)
{
    // The staging folder lies on the target's file system, so the result is
    // moved into place without copying; standard output is staged privately.
    QString parent;
    const QString target = cleanTarget(m_options.output);
    if (m_options.toStdout()) {
        parent = platform::privateTempDir(error);
        if (parent.isEmpty())
            return false;
    } else {
        // One file goes beside its name; files per source are staged inside
        // their folder, which is sure to be writable once it exists.
        parent = m_options.merge ? QFileInfo(target).absolutePath() : target;
        m_madeFolder = !QFileInfo::exists(parent) ? parent : QString();
        if (!QDir().mkpath(parent)) {
            *error = QStringLiteral("cannot create the folder %1").arg(parent);
            return false;
        }
    }
    removeStaleStaging(parent);
    auto staging = std::make_unique<QTemporaryDir>(
        parent + QStringLiteral("/%1%2-XXXXXX").arg(stagingPrefix()).arg(QCoreApplication::applicationPid()));
    if (!staging->isValid()) {
        *error = QStringLiteral("cannot write in %1: %2").arg(parent, staging->errorString());
        if (!m_madeFolder.isEmpty())
            QDir().rmdir(m_madeFolder);
        return false;
    }

    m_state = std::make_unique<State>();
    ExportRequest request;
    request.format = formatFor(m_options.format);
    m_state->format = request.format;
    m_state->extension = request.extension();
    m_state->merged = m_options.merge || m_options.toStdout();
    m_state->toStdout = m_options.toStdout();
    m_state->rowPerImage = request.format == ExportFormat::CsvUtf8 || request.format == ExportFormat::CsvLocale
                           || request.format == ExportFormat::Xlsx;
    m_state->keys = m_keys;
    m_state->target = target;
    m_state->staging = std::move(staging);
    m_state->cancel = &m_cancel;

    m_thread = std::make_unique<QThread>();
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_thread->start();
    return true;
}

void ConvertOutput::addPage(int index, const ExportPage& page, const QString& removeAfter)
{
    if (!m_state || m_ending || index < m_next) {
        if (!removeAfter.isEmpty())
            QFile::remove(removeAfter);
        return;
    }
    // Pages finish out of order (several are recognised at once); the
    // output takes them in the order of the sources.
    if (index != m_next) {
        m_waiting.insert(index, Waiting{page, removeAfter});
        return;
    }
    post(index, page, removeAfter);
    ++m_next;
    while (!m_waiting.isEmpty() && m_waiting.firstKey() == m_next) {
        const Waiting w = m_waiting.take(m_next);
        post(m_next, w.page, w.removeAfter);
        ++m_next;
    }
}

void ConvertOutput::post(int index, const ExportPage& page, const QString& removeAfter)
{
    State* state = m_state.get();
    QMetaObject::invokeMethod(m_context, [state, index, page, removeAfter] {
        state->write(index, page);
        if (!removeAfter.isEmpty())
            QFile::remove(removeAfter);
    }, Qt::QueuedConnection);
}

void ConvertOutput::finish()
{
    close(true);
}

void ConvertOutput::discard()
{
    // While the merged file is being finished, the flag stops it at once;
    // before that, the pages handed over are written first.
    if (m_ending)
        m_cancel.store(true);
    else
        close(false);
}

void ConvertOutput::close(bool complete)
{
    if (!m_state) {
        if (!m_ending) {
            m_ending = true;
            emit finished(false, complete ? QStringLiteral("the output was not started")
                                          : QStringLiteral("stopped before the output was complete"));
        }
        return;
    }
    m_ending = true;
    State* state = m_state.get();
    QMetaObject::invokeMethod(m_context, [this, state, complete] {
        if (!complete) {
            // The file still open is not whole: it goes with the staging folder.
            state->handler.reset();
            state->fail(QStringLiteral("stopped before the output was complete"));
        } else if (state->merged) {
            state->finishMerged();
        } else {
            state->closeSourceFile(); // a source whose last page never came
        }
        const QString error = state->cancel->load() ? QStringLiteral("stopped before the output was complete")
                                                    : state->error;
        const int files = state->filesWritten;
        const int leftOut = state->imagesLeftOut;
        QMetaObject::invokeMethod(this, [this, error, files, leftOut] {
            m_imagesLeftOut = leftOut;
            done(error.isEmpty(), error, files);
        }, Qt::QueuedConnection);
        QThread::currentThread()->quit();
    }, Qt::QueuedConnection);
}

void ConvertOutput::done(bool ok, const QString& error, int files)
{
    m_filesWritten = files;
    // The staging folder goes with whatever is left in it.
    if (m_thread)
        m_thread->wait();
    m_state.reset();
    // Pages without text get no file: a folder made for them alone goes again.
    if (!m_madeFolder.isEmpty() && m_filesWritten == 0)
        QDir().rmdir(m_madeFolder);
    emit finished(ok, error);
}
