#include "InputGathering.h"

#include "HandleImgUrlsThread.h"
#include "ImageFileTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QUrl>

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

ImgUrlInputItem missingInput(const QString& path)
{
    ImgUrlInputItem rec;
    rec.src = rec.orgSrc = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    rec.hasErr = true;
    rec.errStr = QStringLiteral("no such file or folder: %1").arg(path);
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

QStringList folderFiles(const QString& folder)
{
    QStringList out;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A linked folder may lead back up the tree.
            if (!entry.isSymLink())
                out << folderFiles(entry.absoluteFilePath());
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
    QStringList paths;
    bool stdinRead = false;
    for (const QString& input : inputs) {
        if (input == QLatin1String("-")) {
            if (!stdinRead)
                paths << readPathList(stdinList);
            stdinRead = true;
        } else {
            paths << input;
        }
    }

    QList<ImgUrlInputItem> records;
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    for (const QString& path : qAsConst(paths)) {
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QString& file : folderFiles(path)) {
                if (cancelled())
                    break;
                records << fileRecords(file, pageDewarp, detectTables, cancel, pageRange);
            }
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
