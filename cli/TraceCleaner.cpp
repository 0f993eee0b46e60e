/*
 * Collects the leftovers of a conversion while it runs and removes them in clean: single files
 * first, then whole folders, then the program folders that were absent when the cleaner was built.
 */
#include "TraceCleaner.h"

#include "AppFolders.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

TraceCleaner::TraceCleaner()
{
    // The per-user temporary root is named by the effective user id.
    const QString tempRoot = QDir::temp().absoluteFilePath(QStringLiteral("img2text-%1").arg(::geteuid()));
    // The order is innermost first, so an emptied tdata folder is removed before its parent is
    // tried.
    for (const QString& folder : {appDir(false).absoluteFilePath(QStringLiteral("tdata")),
                                  appDir(false).absolutePath(), appDataDir().absolutePath(), tempRoot}) {
        if (!QFileInfo::exists(folder))
            m_createdFolders << folder;
    }
}

void TraceCleaner::addProject(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".manifest"})
        m_files << path + QLatin1String(suffix);
}

void TraceCleaner::addWorkingImages(const QString& sourcePath)
{
    const QString work = platform::tempPathFor(sourcePath, QStringLiteral(".jpg"));
    if (work.isEmpty())
        return;
    // Besides the working image, the variants derived from its name are listed.
    for (const char* suffix : {"", "_dewarp.jpg", "_tabla.jpg", "_dewarp.jpg_tabla.jpg"})
        m_files << work + QLatin1String(suffix);
}

void TraceCleaner::clean()
{
    for (const QString& file : qAsConst(m_files))
        QFile::remove(file);
    for (const QString& folder : qAsConst(m_folders))
        removeDirRecursively(folder);
    // rmdir removes a folder only while it is empty, so anything the user or
    // the window keeps there stays.
    for (const QString& folder : qAsConst(m_createdFolders))
        QDir().rmdir(folder);
}
