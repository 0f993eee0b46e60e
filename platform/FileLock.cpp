#include "FileLock.h"

#include "AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::~FileLock()
{
    unlock();
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        unlock();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool FileLock::tryLock(const QString& path, Mode mode, QString* error)
{
    unlock();
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC: a child process (mutool) must not inherit the lock and keep
    // it after this process has died.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const int operation = (mode == Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (error)
            *error = errno == EWOULDBLOCK ? QStringLiteral("the file is in use by another program")
                                          : QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Someone may have removed or replaced the file between our open and our
    // lock: then the lock guards an inode nobody else will ever look at.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(native.constData(), &named) != 0
        || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        if (error)
            *error = QStringLiteral("the file was replaced or removed");
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void FileLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd); // closing the last descriptor releases the lock
        m_fd = -1;
    }
}

bool FileLock::isLockedByAnyone(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    const bool busy = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

namespace {

bool lockNow(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool FileLock::createLocked(const QString& path, int mode, QString* error, bool* exists)
{
    unlock();
    if (exists)
        *exists = false;
    const QFileInfo info(path);
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The private name starts with a dot and ".creating-": the sweeps of
        // leftovers take it when its maker died before linking it.
        const QString temp = QStringLiteral("%1/.creating-%2-%3")
                                 .arg(info.absolutePath())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(info.fileName());
        const QByteArray nativeTemp = QFile::encodeName(temp);
        const int fd = ::open(nativeTemp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            if (error)
                *error = errnoText(errno);
            return false;
        }
        if (!lockNow(fd, LOCK_EX)) {
            // A sweep of leftovers got hold of it first and will remove it.
            ::close(fd);
            continue;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::stat(nativeTemp.constData(), &named) != 0
            || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd); // removed by a sweep before the lock was taken
            continue;
        }
        if (::link(nativeTemp.constData(), native.constData()) == 0) {
            ::unlink(nativeTemp.constData());
            m_fd = fd;
            return true;
        }
        const int linkError = errno;
        ::unlink(nativeTemp.constData());
        if (linkError == EEXIST) {
            ::close(fd);
            if (exists)
                *exists = true;
            if (error)
                *error = QStringLiteral("the file exists already");
            return false;
        }
        ::close(fd);
        if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP
            && linkError != EXDEV && linkError != EMLINK) {
            if (error)
                *error = errnoText(linkError);
            return false;
        }
        // A file system without hard links: create the name itself
        // exclusively and lock it at once.
        const int direct = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (direct < 0) {
            const int openError = errno;
            if (openError == EEXIST && exists)
                *exists = true;
            if (error)
                *error = openError == EEXIST ? QStringLiteral("the file exists already") : errnoText(openError);
            return false;
        }
        if (!lockNow(direct, LOCK_EX)) {
            ::close(direct);
            if (error)
                *error = QStringLiteral("the file is in use by another program");
            return false;
        }
        m_fd = direct;
        return true;
    }
    if (error)
        *error = QStringLiteral("cannot create a file beside %1").arg(path);
    return false;
}

bool FileLock::lockOrCreate(const QString& path, int mode, QString* error)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool exists = false;
        if (createLocked(path, mode, error, &exists))
            return true;
        if (!exists)
            return false;
        if (tryLock(path, Exclusive, error))
            return true;
        if (QFileInfo::exists(path))
            return false; // held by a living process
        // removed in the meantime: make it afresh
    }
    return false;
}

int FileLock::removeUnowned(const QString& folder, const QStringList& nameFilters,
                            const QStringList& companionSuffixes)
{
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    const QString lockSuffix = QStringLiteral(".lock");
    QStringList suffixes = companionSuffixes;
    suffixes << lockSuffix;
    int removed = 0;
    const QFileInfoList entries = dir.entryInfoList(
        nameFilters, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (!entry.exists() && !entry.isSymLink())
            continue; // went with an entry before it
        // A companion goes with its entry, when that is still there.
        bool companion = false;
        for (const QString& suffix : qAsConst(suffixes)) {
            if (path.endsWith(suffix)) {
                const QFileInfo base(path.left(path.size() - suffix.size()));
                if (base.exists() || base.isSymLink()) {
                    companion = true;
                    break;
                }
            }
        }
        if (companion)
            continue;
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        const QString lockPath = isFolder ? path + lockSuffix : path;
        FileLock lock;
        // Holding the lock while removing keeps a new owner from taking the
        // entry over half-way through.
        if (QFileInfo::exists(lockPath) && !lock.tryLock(lockPath, Exclusive))
            continue;
        if (isFolder)
            removeDirRecursively(path);
        else
            QFile::remove(path);
        for (const QString& suffix : qAsConst(suffixes)) {
            if (suffix != lockSuffix || isFolder)
                QFile::remove(path + suffix);
        }
        ++removed;
    }
    return removed;
}
