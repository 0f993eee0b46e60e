/*
 * Wraps POSIX and Qt calls for the private temporary folder, digests, memory and processor counts,
 * immediate exit and opening addresses. The temporary folder is named by the effective user id and
 * is returned only after checkOwnedPrivateFolder accepts it, so tempPathFor builds paths only
 * inside a folder that passed those checks. Each refusal is logged under the shell category.
 */
#include "Platform.h"

#include "ShellLog.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool checkOwnedPrivateFolder(const QByteArray& path, QString* reason)
{
    struct stat st {};
    // lstat, not stat, so a symbolic link is seen as itself and not followed to its target.
    if (::lstat(path.constData(), &st) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        *reason = QStringLiteral("it is a symbolic link");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *reason = QStringLiteral("it is not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *reason = QStringLiteral("it is owned by another user");
        return false;
    }
    // Any group or other permission bit fails the check, so only mode 0700 or narrower passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *reason = QStringLiteral("other users can use it");
        return false;
    }
    return true;
}

} // namespace

QString privateTempDir(QString* error)
{
    const QString path =
        QDir::temp().absoluteFilePath(QStringLiteral("img2text-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted so that an existing folder is reused; the ownership check below then
    // decides whether it may be.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const QString msg = QStringLiteral("cannot create the temporary folder %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcShell).noquote() << msg;
        if (error)
            *error = msg;
        return QString();
    }
    QString reason;
    if (!checkOwnedPrivateFolder(native, &reason)) {
        const QString msg = QStringLiteral("refusing the temporary folder %1: %2").arg(path, reason);
        qCWarning(lcShell).noquote() << msg;
        if (error)
            *error = msg;
        return QString();
    }
    return path;
}

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString tempPathFor(const QString& source, const QString& suffix)
{
    const QString dir = privateTempDir();
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + md5Hex(source) + suffix;
}

quint64 physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 for an unknown value, which is reported as 0.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // For example, 4,194,304 pages of 4096 bytes give 17,179,869,184 bytes; the product is taken
    // in 64 bits so it cannot overflow a 32-bit long.
    return static_cast<quint64>(pages) * static_cast<quint64>(pageSize);
}

int processorCount()
{
    return QThread::idealThreadCount();
}

void terminateNow(int status)
{
    ::_exit(status);
}

bool openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
