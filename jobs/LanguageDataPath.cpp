#include "LanguageDataPath.h"

#include "AppFolders.h"
#include "GuardedValue.h"

#include <QFile>

namespace {

// Set on the main thread, read by every recognition run on the pool.
GuardedValue<QString> g_override;

} // namespace

void setLanguageDataPathOverride(const QString& path)
{
    g_override.set(path);
}

std::string languageDataPath()
{
    const QString path = g_override.get();
    if (!path.isEmpty())
        return QFile::encodeName(path).toStdString();
    return QFile::encodeName(tdataDir().absolutePath()).toStdString();
}
