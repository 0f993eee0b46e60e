#include "LanguageDataPath.h"

#include "AppFolders.h"
#include "FileLock.h"
#include "GuardedValue.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdio>

#include <mutex>

namespace {

// Set on the main thread, read by every recognition run on the pool.
GuardedValue<QString> g_override;

const QString kSuffix = QStringLiteral(".traineddata");

// The data files of a folder, by file name, with the path each one reads.
QHash<QString, QString> dataFilesIn(const QString& folder)
{
    QHash<QString, QString> files;
    if (folder.isEmpty())
        return files;
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::Readable))
        files.insert(file.fileName(), file.absoluteFilePath());
    return files;
}

// The private folder of links of this process; the lock lives as long as
// the process does.
class JoinedFolder
{
public:
    QString update(const QString& own, const QHash<QString, QString>& wanted)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_path.isEmpty() && !create())
            return own;
        const QDir dir(m_path);
        // A link is replaced by renaming a new one over it, so a recognition
        // starting meanwhile finds either the old or the new file.
        for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
            const QString link = dir.absoluteFilePath(it.key());
            if (QFileInfo(link).symLinkTarget() == it.value())
                continue;
            const QString fresh = link + QStringLiteral(".new");
            QFile::remove(fresh);
            if (!QFile::link(it.value(), fresh) || ::rename(QFile::encodeName(fresh).constData(),
                                                            QFile::encodeName(link).constData()) != 0) {
                QFile::remove(fresh);
                return own;
            }
        }
        // Links to files that went away (a language removed with apt).
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (!wanted.contains(entry.fileName()))
                QFile::remove(entry.absoluteFilePath());
        }
        return m_path;
    }

private:
    bool create()
    {
        const QString temp = platform::privateTempDir();
        if (temp.isEmpty())
            return false;
        // What killed processes left.
        FileLock::removeUnowned(temp, {QStringLiteral("tessdata-*")}, QStringList());
        const QString path = QStringLiteral("%1/tessdata-%2").arg(temp).arg(QCoreApplication::applicationPid());
        if (!m_lock.lockOrCreate(path + QStringLiteral(".lock"), 0600))
            return false;
        removeDirRecursively(path);
        if (!QDir().mkpath(path))
            return false;
        m_path = path;
        return true;
    }

    std::mutex m_mutex;
    QString m_path;
    FileLock m_lock;
};

JoinedFolder& joinedFolder()
{
    static JoinedFolder folder;
    return folder;
}

} // namespace

void setLanguageDataPathOverride(const QString& path)
{
    g_override.set(path);
}

QString joinedLanguageDataFolder()
{
    const QString own = tdataDir().absolutePath();
    const QString system = systemTessdataDir();
    if (system.isEmpty() || QFileInfo(system).canonicalFilePath() == QFileInfo(own).canonicalFilePath())
        return own;
    QHash<QString, QString> wanted = dataFilesIn(system);
    const QHash<QString, QString> mine = dataFilesIn(own);
    bool adds = false;
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
        adds = adds || !mine.contains(it.key());
    if (!adds)
        return own;
    for (auto it = mine.constBegin(); it != mine.constEnd(); ++it)
        wanted.insert(it.key(), it.value()); // the program's copy wins
    return joinedFolder().update(own, wanted);
}

std::string languageDataPath()
{
    const QString path = g_override.get();
    if (!path.isEmpty())
        return QFile::encodeName(path).toStdString();
    return QFile::encodeName(joinedLanguageDataFolder()).toStdString();
}
