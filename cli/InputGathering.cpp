#include "InputGathering.h"

#include "HandleImgUrlsThread.h"
#include "ImageFileTypes.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <memory>


namespace {

QStringList readPathList(QIODevice* device)
{
    QStringList paths;
    if (!device || !device->isOpen())
        return paths;
    // readLine blocks on a pipe until a line or the end arrives; atEnd()
    // would only tell whether bytes are waiting.
    for (;;) {
        const QByteArray raw = device->readLine();
        if (raw.isEmpty())
            break;
        QString line = QString::fromLocal8Bit(raw);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            paths << line;
    }
    return paths;
}

// The copies of images read from standard input, removed at the end.
QStringList& stdinCopies()
{
    static QStringList copies;
    return copies;
}

// The type of an image or document by its first bytes; empty for anything
// else (a list of paths is text and starts with none of these).
QString suffixOfContent(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("tif");
    // "BM", the file size, then four reserved bytes that are zero.
    if (head.size() >= 10 && head.startsWith("BM") && head.mid(6, 4) == QByteArray(4, '\0'))
        return QStringLiteral("bmp");
    if (head.startsWith("%PDF-"))
        return QStringLiteral("pdf");
    return QString();
}

ImgUrlInputItem failedInput(const QString& path, const QString& error)
{
    ImgUrlInputItem rec;
    rec.src = rec.orgSrc = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    rec.hasErr = true;
    rec.errStr = error;
    return rec;
}

// Copies an image on standard input into a file of the private temporary
// folder, named "stdin-", the pid and a unique part, with the extension of its type
// (the intake goes by extension). Empty, with *error, when that fails.
QString copyStdinImage(QIODevice* device, const QString& suffix, QString* error)
{
    const QString folder = platform::privateTempDir(error);
    if (folder.isEmpty())
        return QString();
    // The pid in the name lets the next start remove a killed run's copy.
    QTemporaryFile copy(folder + QStringLiteral("/stdin-%1-XXXXXX.").arg(QCoreApplication::applicationPid()) + suffix);
    copy.setAutoRemove(false);
    if (!copy.open()) {
        *error = copy.errorString();
        return QString();
    }
    stdinCopies() << copy.fileName();
    for (;;) {
        const QByteArray chunk = device->read(1024 * 1024);
        if (chunk.isEmpty())
            break;
        if (copy.write(chunk) != chunk.size()) {
            *error = copy.errorString();
            return QString();
        }
    }
    copy.close();
    if (copy.error() != QFileDevice::NoError) {
        *error = copy.errorString();
        return QString();
    }
    return copy.fileName();
}

ImgUrlInputItem missingInput(const QString& path)
{
    return failedInput(path, QStringLiteral("no such file or folder: %1").arg(path));
}

// An entry of a folder that cannot be opened by its name, reported with the
// other failures instead of vanishing from the run.
ImgUrlInputItem skippedName(const QString& shownPath)
{
    ImgUrlInputItem rec;
    rec.src = rec.orgSrc = QUrl::fromLocalFile(shownPath).toString();
    rec.hasErr = true;
    rec.errStr = ImageFileTypes::unrepresentableReason(shownPath);
    return rec;
}

// One file through the intake's own rules (PDF documents are expanded into
// their pages, or one failed record).
QList<ImgUrlInputItem> fileRecords(const QString& path, bool pageDewarp, bool detectTables,
                                   const std::atomic<bool>* cancel, const QString& pageRange)
{
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    return HandleImgUrlsThread::collectInputs(QVariantList{url}, pageDewarp, detectTables, cancel, pageRange);
}

} // namespace

QStringList folderFiles(const QString& folder, QStringList* unrepresentable)
{
    if (unrepresentable)
        *unrepresentable << ImageFileTypes::unrepresentableEntries(folder);
    QStringList out;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A linked folder may lead back up the tree.
            if (!entry.isSymLink())
                out << folderFiles(entry.absoluteFilePath(), unrepresentable);
        } else if (ImageFileTypes::isAccepted(entry.fileName())) {
            out << entry.absoluteFilePath();
        }
    }
    return out;
}

QList<ImgUrlInputItem> gatherInputs(const QStringList& inputs, QIODevice* stdinList,
                                    bool pageDewarp, bool detectTables, const std::atomic<bool>* cancel,
                                    const QString& pageRange)
{
    QStringList paths = inputs;
    QList<ImgUrlInputItem> records;
    QString error;
    if (!expandStandardInput(&paths, stdinList, &error))
        records << failedInput(QStringLiteral("-"), error);

    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    for (const QString& path : qAsConst(paths)) {
        const QFileInfo info(path);
        if (info.isDir()) {
            QStringList unrepresentable;
            for (const QString& file : folderFiles(path, &unrepresentable)) {
                if (cancelled())
                    break;
                records << fileRecords(file, pageDewarp, detectTables, cancel, pageRange);
            }
            for (const QString& name : qAsConst(unrepresentable))
                records << skippedName(name);
        } else if (info.exists()) {
            records << fileRecords(path, pageDewarp, detectTables, cancel, pageRange);
        } else {
            records << missingInput(path);
        }
        if (cancelled())
            break;
    }
    if (cancelled()) {
        // The pages of documents rendered before the cancel belong to nobody.
        HandleImgUrlsThread::removePageFolders(records);
        return {};
    }
    return records;
}

bool expandStandardInput(QStringList* inputs, QIODevice* device, QString* error)
{
    const int at = inputs->indexOf(QStringLiteral("-"));
    if (at < 0)
        return true;
    inputs->removeAll(QStringLiteral("-"));
    const QString suffix = device && device->isOpen() ? suffixOfContent(device->peek(16)) : QString();
    if (suffix.isEmpty()) {
        const QStringList listed = readPathList(device);
        for (int i = 0; i < listed.size(); ++i)
            inputs->insert(at + i, listed.at(i));
        return true;
    }
    QString reason;
    const QString copy = copyStdinImage(device, suffix, &reason);
    if (copy.isEmpty()) {
        *error = QStringLiteral("cannot keep the image from standard input: %1").arg(reason);
        return false;
    }
    inputs->insert(at, copy);
    return true;
}

QStringList stdinImageFiles()
{
    return stdinCopies();
}

void removeStdinImageFiles()
{
    for (const QString& path : qAsConst(stdinCopies()))
        QFile::remove(path);
    stdinCopies().clear();
}
