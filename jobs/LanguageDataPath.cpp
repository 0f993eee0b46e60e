#include "LanguageDataPath.h"

#include "AppFolders.h"

#include <QFile>
#include <QMutex>

namespace {

QMutex g_lock;
QString g_override;

} // namespace

void setLanguageDataPathOverride(const QString& path)
{
    QMutexLocker locker(&g_lock);
    g_override = path;
}

std::string languageDataPath()
{
    {
        QMutexLocker locker(&g_lock);
        if (!g_override.isEmpty())
            return QFile::encodeName(g_override).toStdString();
    }
    return QFile::encodeName(tdataDir().absolutePath()).toStdString();
}
