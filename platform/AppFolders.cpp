#include "AppFolders.h"

#include <QFileInfo>
#include <QRegularExpression>

QDir appDataDir()
{
    const QDir home = QDir::home();
    const QString roaming = home.absoluteFilePath(QStringLiteral("AppData/Roaming"));
    if (QFileInfo(roaming).isDir())
        return QDir(roaming);
    return QDir(home.absoluteFilePath(QStringLiteral("Application Data")));
}

QDir appDir(bool create)
{
    const QString path = appDataDir().absoluteFilePath(QString::fromLatin1(kAppId));
    if (create)
        QDir().mkpath(path);
    return QDir(path);
}

QDir tdataDir()
{
    const QString path = appDir(false).absoluteFilePath(QStringLiteral("tdata"));
    QDir().mkpath(path);
    return QDir(path);
}

QDir projectsDir()
{
    return QDir(appDir(false).absoluteFilePath(QStringLiteral("projects")));
}

QString langSettingsPath()
{
    return appDir(true).absoluteFilePath(QStringLiteral("lang.qt"));
}

namespace {

QString percentByte(uchar byte)
{
    return QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0'));
}

bool isReservedDeviceName(const QString& name)
{
    static const QRegularExpression reserved(
        QStringLiteral("^((?:CON)|(?:PRN)|(?:AUX)|(?:CLOCK\\$)|(?:NUL)|(?:COM1)|(?:COM2)|(?:COM3)"
                       "|(?:COM4)|(?:COM5)|(?:COM6)|(?:COM7)|(?:COM8)|(?:COM9)|(?:LPT1))$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

} // namespace

QString toSafeFileName(const QString& name)
{
    QString out;
    if (isReservedDeviceName(name)) {
        for (const char byte : name.toUtf8())
            out += percentByte(static_cast<uchar>(byte));
        return out;
    }
    static const QString refused = QStringLiteral("%\\/:*?\"<>|\n\r\t");
    out.reserve(name.size());
    for (const QChar c : name) {
        if (refused.contains(c))
            out += percentByte(static_cast<uchar>(c.unicode()));
        else
            out += c;
    }
    return out;
}

void removeDirRecursively(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) {
        // A link to a folder is not ours to empty; remove only the link.
        if (info.isSymLink())
            QFile::remove(path);
        return;
    }
    QDir dir(path);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeDirRecursively(entry.absoluteFilePath());
        else
            dir.remove(entry.fileName());
    }
    dir.rmdir(dir.absolutePath());
}
