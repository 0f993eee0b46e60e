#include "AppFolderMigration.h"

#include "AppFolders.h"
#include "FileLock.h"
#include "PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

const QString kProjectSuffix = QStringLiteral(".brindpro");
const QStringList kCompanionSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal"),
                                     QStringLiteral(".manifest")};

const QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool copyRecursively(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), to);
    if (!info.isDir())
        return QFile::copy(from, to) && QFile::setPermissions(to, info.permissions());
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(kEverything)) {
        if (!copyRecursively(entry.absoluteFilePath(), QDir(to).absoluteFilePath(entry.fileName())))
            return false;
    }
    return true;
}

// Renames from to to; across file systems copies, then removes the original
// (a partial copy is removed instead). False leaves from as it was.
bool moveEntry(const QString& from, const QString& to)
{
    if (QDir().rename(from, to))
        return true;
    if (!copyRecursively(from, to)) {
        if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink())
            QDir(to).removeRecursively();
        else
            QFile::remove(to);
        return false;
    }
    if (QFileInfo(from).isDir() && !QFileInfo(from).isSymLink())
        QDir(from).removeRecursively();
    else
        QFile::remove(from);
    return true;
}

// The project file a companion belongs to ("x.brindpro-wal" → "x.brindpro"),
// or the name itself.
QString ownerOf(const QString& name)
{
    for (const QString& suffix : kCompanionSuffixes) {
        if (name.endsWith(kProjectSuffix + suffix))
            return name.left(name.size() - suffix.size());
    }
    return name;
}

class Mover
{
public:
    AppFolderMigration::Outcome outcome;

    void move(const QString& from, const QString& to)
    {
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            leave(from, QStringLiteral("the new folder already has %1").arg(to));
            return;
        }
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (moveEntry(from, to)) {
            outcome.moved << from;
            qCInfo(lcPlatform).noquote() << "moved" << from << "to" << to;
        } else {
            leave(from, QStringLiteral("it could not be moved to %1").arg(to));
        }
    }

    void leave(const QString& path, const QString& why)
    {
        outcome.left << QStringLiteral("%1: %2").arg(path, why);
        qCWarning(lcPlatform).noquote() << "left" << path << "in the old application folder:" << why;
    }

    // The projects folder: a project is moved with its companions while this
    // process holds its lock, so nobody opens it half-way; one that another
    // process holds stays with its companions.
    void moveProjects(const QString& from, const QString& to)
    {
        const QDir dir(from);
        std::vector<FileLock> held;
        QStringList busy;
        for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*") + kProjectSuffix}, QDir::Files | QDir::Hidden)) {
            FileLock lock;
            if (lock.tryLock(file.absoluteFilePath(), FileLock::Exclusive))
                held.push_back(std::move(lock));
            else
                busy << file.fileName();
        }
        for (const QFileInfo& entry : dir.entryInfoList(kEverything, QDir::Name)) {
            const QString name = entry.fileName();
            if (busy.contains(ownerOf(name))) {
                leave(entry.absoluteFilePath(), QStringLiteral("another process has the project open"));
                continue;
            }
            move(entry.absoluteFilePath(), QDir(to).absoluteFilePath(name));
        }
        QDir().rmdir(from);
    }
};

} // namespace

AppFolderMigration::Outcome AppFolderMigration::run()
{
    Mover mover;
    const QDir old = legacyAppDir();
    if (!QFileInfo(old.absolutePath()).isDir() || QFileInfo(old.absolutePath()).isSymLink())
        return mover.outcome;

    const QString data = appDir(true).absolutePath();
    const QString config = configDir(true).absolutePath();
    for (const QFileInfo& entry : old.entryInfoList(kEverything, QDir::Name)) {
        const QString name = entry.fileName();
        if (name == QLatin1String("settings.ini") || name == QLatin1String("lang.qt")) {
            mover.move(entry.absoluteFilePath(), QDir(config).absoluteFilePath(name));
        } else if (name == QLatin1String("projects") && entry.isDir() && !entry.isSymLink()) {
            mover.moveProjects(entry.absoluteFilePath(), QDir(data).absoluteFilePath(name));
        } else if (name == QLatin1String("tdata") && entry.isDir() && !entry.isSymLink()
                   && QFileInfo(QDir(data).absoluteFilePath(name)).isDir()) {
            // The new folder may already have language data (a start of this
            // version before the old folder appeared): merge file by file.
            for (const QFileInfo& file : QDir(entry.absoluteFilePath()).entryInfoList(kEverything, QDir::Name))
                mover.move(file.absoluteFilePath(), QDir(data).absoluteFilePath(name + QLatin1Char('/') + file.fileName()));
            QDir().rmdir(entry.absoluteFilePath());
        } else {
            mover.move(entry.absoluteFilePath(), QDir(data).absoluteFilePath(name));
        }
    }
    // Removed only when empty: what was left stays where its owner finds it.
    QDir().rmdir(old.absolutePath());
    return mover.outcome;
}
