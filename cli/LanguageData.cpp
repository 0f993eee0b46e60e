#include "LanguageData.h"

#include "AppFolders.h"
#include "Platform.h"
#include "lexicrate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kSuffix = QStringLiteral(".traineddata");

bool isCarried(const QString& key)
{
    return key == QLatin1String("eng") || key == QLatin1String("osd");
}

} // namespace

QStringList LanguageData::searchFolders(const QString& tessdataOption)
{
    // The program's own folder is only looked at here, never created.
    QStringList candidates = {appDir(false).absoluteFilePath(QStringLiteral("tdata")), tessdataOption,
                              QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX")), systemTessdataDir()};
    QStringList folders;
    for (const QString& c : candidates) {
        if (c.isEmpty() || !QFileInfo(c).isDir())
            continue;
        const QString abs = QFileInfo(c).absoluteFilePath();
        if (!folders.contains(abs))
            folders << abs;
    }
    return folders;
}

bool LanguageData::resolve(const QStringList& keys, const QString& tessdataOption, QString* error)
{
    const QStringList folders = searchFolders(tessdataOption);
    QStringList found;   // per key: the folder holding it, empty for a carried file
    QStringList missing;
    for (const QString& key : keys) {
        QString where;
        for (const QString& folder : folders) {
            if (QFileInfo(folder + QLatin1Char('/') + key + kSuffix).isFile()) {
                where = folder;
                break;
            }
        }
        if (where.isEmpty() && !isCarried(key))
            missing << key;
        found << where;
    }
    if (!missing.isEmpty()) {
        *error = QStringLiteral("missing language data: %1 (no %2 in %3); install Debian's "
                                "tesseract-ocr-%4 package, give --tessdata, or add the language in the window")
                     .arg(missing.join(QStringLiteral(", ")), missing.first() + kSuffix,
                          folders.isEmpty() ? QStringLiteral("any folder") : folders.join(QStringLiteral(", ")),
                          missing.first());
        return false;
    }
    if (!found.contains(QString()) && QSet<QString>(found.begin(), found.end()).size() == 1) {
        m_dataPath = found.first();
        return true;
    }
    return makePrivateFolder(keys, found, error);
}

bool LanguageData::makePrivateFolder(const QStringList& keys, const QStringList& found,
                                     QString* error)
{
    QString reason;
    const QString temp = platform::privateTempDir(&reason);
    if (temp.isEmpty()) {
        *error = reason;
        return false;
    }
    // The folder is owned through the lock on "<folder>.lock", taken before
    // the folder is made and held for the whole run: the next start of
    // either program removes a folder whose owner was killed, and never one
    // a living run holds. A folder of the same name a dead process with this
    // process id left is taken over.
    m_privateFolder = QStringLiteral("%1/convert-%2-tessdata").arg(temp).arg(QCoreApplication::applicationPid());
    QString lockError;
    if (!m_folderLock.lockOrCreate(m_privateFolder + QStringLiteral(".lock"), 0600, &lockError)) {
        *error = QStringLiteral("cannot create %1: %2").arg(m_privateFolder, lockError);
        m_privateFolder.clear();
        return false;
    }
    removeDirRecursively(m_privateFolder);
    if (!QDir().mkpath(m_privateFolder)) {
        *error = QStringLiteral("cannot create %1").arg(m_privateFolder);
        return false;
    }
    for (int i = 0; i < keys.size(); ++i) {
        const QString target = m_privateFolder + QLatin1Char('/') + keys.at(i) + kSuffix;
        if (QFileInfo::exists(target))
            continue; // a language named twice
        const bool ok = found.at(i).isEmpty()
                            ? lexicrate_copy(QStringLiteral(":/") + keys.at(i) + kSuffix, target)
                            : QFile::link(found.at(i) + QLatin1Char('/') + keys.at(i) + kSuffix, target);
        if (!ok) {
            *error = QStringLiteral("cannot prepare language data %1 in %2").arg(keys.at(i), m_privateFolder);
            return false;
        }
    }
    m_dataPath = m_privateFolder;
    return true;
}

void LanguageData::removePrivateFolder()
{
    if (m_privateFolder.isEmpty())
        return;
    removeDirRecursively(m_privateFolder);
    // The lock file goes last, while still held.
    QFile::remove(m_privateFolder + QStringLiteral(".lock"));
    m_folderLock.unlock();
}
