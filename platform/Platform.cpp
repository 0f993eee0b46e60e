/*
 * Builds the platform layer on POSIX calls. A private per-user temporary folder is checked again
 * on every call to privateTempDir. tempPathFor and both sweeps reach it only through that check,
 * so each returns nothing when it fails. writeFileAtomically replaces files with the write, flush
 * and rename steps. The remaining functions query processes, memory and processors, or end the
 * process. removeStaleWorkingImages finishes by calling removeOrphanedPageFolders.
 */
#include "Platform.h"

#include "PlatformLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// lstat reports a link at the path instead of following it. Each check stops at its first failure
// with *reason set, so reason must not be null.
bool checkOwnedPrivateFolder(const QByteArray& path, QString* reason)
{
    struct stat st {};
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
    // Any group or other permission bit rejects the folder: 0750 fails, while 0700 passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *reason = QStringLiteral("other users can use it");
        return false;
    }
    return true;
}

} // namespace

QString privateTempDir(QString* error)
{
    // The effective uid in the name keeps users apart: uid 1000 gives "img2text-1000".
    const QString path =
        QDir::temp().absoluteFilePath(QStringLiteral("img2text-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is accepted because an earlier call or run may have made the folder. The checks below
    // then decide whether the existing path may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const QString msg = QStringLiteral("cannot create the temporary folder %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcPlatform).noquote() << msg;
        if (error)
            *error = msg;
        return QString();
    }
    QString reason;
    // The check runs on every call, also for a folder just created, because the umask may have
    // narrowed its mode.
    if (!checkOwnedPrivateFolder(native, &reason)) {
        const QString msg = QStringLiteral("refusing the temporary folder %1: %2").arg(path, reason);
        qCWarning(lcPlatform).noquote() << msg;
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
    // The same source and suffix always give the same path, so a later call finds the file an
    // earlier one wrote.
    return dir + QLatin1Char('/') + md5Hex(source) + suffix;
}

int removeStaleWorkingImages(qint64 minAgeSeconds)
{
    const QString dir = privateTempDir();
    if (dir.isEmpty())
        return 0;
    // Matches, for example, "<32 hex>.jpg", "<32 hex>-12-3.jpg" and "<32
    // hex>.jpg_dewarp.jpg_tabla.jpg". When both suffixes appear, they come only in that order.
    static const QRegularExpression workingImage(
        QStringLiteral("^[0-9a-f]{32}(-[0-9]+-[0-9]+)?\\.jpg(_dewarp\\.jpg|_tabla\\.jpg|_dewarp\\.jpg_tabla\\.jpg)?$"));
    // With the default of 3600 seconds, only files last changed at least an hour ago are removed.
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    int removed = 0;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        if (workingImage.match(file.fileName()).hasMatch() && file.lastModified().toUTC() <= limit
            && QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    // Its count is not added to the returned number.
    removeOrphanedPageFolders();
    return removed;
}

bool processAlive(qint64 pid)
{
    // kill with 0 or a negative id addresses process groups, so such ids are treated as not
    // running.
    if (pid <= 0)
        return false;
    // EPERM: it exists, under another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int removeOrphanedPageFolders()
{
    const QString dir = privateTempDir();
    if (dir.isEmpty())
        return 0;
    // Page folders "<digest>-<pid>-<n>", language check folders
    // "langcheck-<pid>-…" and copies of standard input "stdin-<pid>-…": each
    // belongs to the process its name holds.
    static const QRegularExpression owned(
        QStringLiteral("^(?:[0-9a-f]{32}-([0-9]+)-[0-9]+|langcheck-([0-9]+)-.+|stdin-([0-9]+)-.+)$"));
    int removed = 0;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden
                                                          | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const auto match = owned.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        // Only one of the three groups captures in a given match, and the others are empty.
        // Joining them therefore yields that one number: "langcheck-4711-x" gives "4711".
        const QString pid = match.captured(1) + match.captured(2) + match.captured(3);
        if (processAlive(pid.toLongLong()))
            continue;
        const bool gone = entry.isDir() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                        : QFile::remove(entry.absoluteFilePath());
        if (gone) {
            qCInfo(lcPlatform) << "removed what an ended process left:" << entry.fileName();
            ++removed;
        }
    }
    return removed;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, int mode, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // The temporary name carries the pid, as in "x.ini.tmp-4242", so two processes writing the
    // same path use separate files. Keeping it in the same folder keeps the rename on one file
    // system.
    const QByteArray temp = target + ".tmp-" + QByteArray::number(::getpid());
    const auto fail = [&](const char* step) {
        // errno is saved first because unlink may overwrite it.
        const int code = errno;
        ::unlink(temp.constData());
        if (error)
            *error = QStringLiteral("cannot %1 %2: %3")
                         .arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    // O_NOFOLLOW refuses a link at the temporary name. O_TRUNC empties a leftover from an earlier
    // process that had the same pid.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(mode));
    if (fd < 0)
        return fail("create");
    // open() applies the umask; the mode asked for is the mode wanted.
    ::fchmod(fd, static_cast<mode_t>(mode));
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that stores nothing is reported as a full disk, so the message has a cause.
            if (n == 0)
                errno = ENOSPC;
            ::close(fd);
            return fail("write");
        }
        done += n;
    }
    // The data is flushed before the rename, so the target name never points at bytes that are not
    // yet on disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("write");
    }
    if (::close(fd) != 0)
        return fail("write");
    // rename swaps the name in one step, so readers see either the whole old file or the whole new
    // one.
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail("replace");
    return true;
}

quint64 physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // For example, 4,194,304 pages of 4096 bytes give 17,179,869,184 bytes.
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
