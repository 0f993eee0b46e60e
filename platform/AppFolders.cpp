/*
 * Works out the program's per-user folders from the XDG variables, falling back to folders below
 * home, and supplies the shared file-name and removal helpers. xdgBaseDir picks a base folder, and
 * folderIn adds kAppFolderName to it, creating it only on request. appDir and configDir are built
 * from these two. tdataDir and projectsDir sit below appDir(false); only tdataDir creates its
 * path. toSafeFileName and removeDirRecursively need no folder state.
 */
#include "AppFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// An XDG base folder: the variable's value when it is an absolute path (a
// relative value is ignored, as other desktop programs do), else the fallback below home.
QString xdgBaseDir(const char* variable, const char* fallbackBelowHome)
{
    // An unset variable decodes to an empty string and so falls through to the home-relative
    // fallback.
    const QString value = QFile::decodeName(qgetenv(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::home().absoluteFilePath(QString::fromLatin1(fallbackBelowHome));
}

QDir folderIn(const QString& base, bool create)
{
    const QString path = QDir(base).absoluteFilePath(QString::fromLatin1(kAppFolderName));
    // A failing mkpath is not reported, so the returned QDir may name a folder that is absent.
    if (create)
        QDir().mkpath(path);
    return QDir(path);
}

} // namespace

QDir appDataDir()
{
    return QDir(xdgBaseDir("XDG_DATA_HOME", ".local/share"));
}

QDir appDir(bool create)
{
    return folderIn(appDataDir().absolutePath(), create);
}

QDir configDir(bool create)
{
    return folderIn(xdgBaseDir("XDG_CONFIG_HOME", ".config"), create);
}

QDir legacyAppDir()
{
    const QDir home = QDir::home();
    const QString roaming = home.absoluteFilePath(QStringLiteral("AppData/Roaming"));
    const QString base = QFileInfo(roaming).isDir() ? roaming
                                                    : home.absoluteFilePath(QStringLiteral("Application Data"));
    return QDir(QDir(base).absoluteFilePath(QString::fromLatin1(kAppId)));
}

QDir tdataDir()
{
    // appDir(false) is enough here, since mkpath also creates the missing parents of "tdata".
    const QString path = appDir(false).absoluteFilePath(QStringLiteral("tdata"));
    QDir().mkpath(path);
    return QDir(path);
}

QDir projectsDir()
{
    return QDir(appDir(false).absoluteFilePath(QStringLiteral("projects")));
}

QString systemTessdataDir()
{
    QString path = QFile::decodeName(qgetenv("TESSDATA_PREFIX"));
    if (path.isEmpty())
        path = QStringLiteral(IMG2TEXT_SYSTEM_TESSDATA);
    const QFileInfo info(path);
    if (!info.isDir())
        return QString();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString langSettingsPath()
{
    return configDir(true).absoluteFilePath(QStringLiteral("lang.qt"));
}

namespace {

QString percentByte(uchar byte)
{
    // Two lower-case hex digits, zero padded: '/' gives "%2f" and '%' gives "%25".
    return QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0'));
}

bool isReservedDeviceName(const QString& name)
{
    static const QRegularExpression reserved(
        QStringLiteral("^((?:CON)|(?:PRN)|(?:AUX)|(?:CLOCK\\$)|(?:NUL)|(?:COM1)|(?:COM2)|(?:COM3)"
                       "|(?:COM4)|(?:COM5)|(?:COM6)|(?:COM7)|(?:COM8)|(?:COM9)|(?:LPT1))$"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the whole name matches, in any case: "nul" or "Com3" match, but "con.txt" does not.
    return reserved.match(name).hasMatch();
}

} // namespace

QString toSafeFileName(const QString& name)
{
    QString out;
    // A reserved name is encoded byte by byte. "NUL" becomes "%4e%55%4c", which no longer matches
    // the pattern.
    if (isReservedDeviceName(name)) {
        for (const char byte : name.toUtf8())
            out += percentByte(static_cast<uchar>(byte));
        return out;
    }
    // Escaping "%" too keeps the mapping reversible: "50%/x" becomes "50%25%2fx".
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
    // A plain file or a missing path is left untouched.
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
    // rmdir fails while anything remains inside, and the folder then stays.
    dir.rmdir(dir.absolutePath());
}
