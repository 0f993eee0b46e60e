#include "lexicrate.h"

#include <QFile>

bool lexicrate_copy(QString src, QString dst)
{
    if (!QFile::copy(src, dst))
        return false;
    // Resource files come out read-only; the owner must be able to replace
    // the copy later, nobody else needs it.
    QFile::setPermissions(dst, QFileDevice::ReadUser | QFileDevice::WriteUser);
    return true;
}
