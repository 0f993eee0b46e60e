#pragma once

#include <QString>

// An advisory lock on a file, taken with flock(2). The kernel drops it when
// the descriptor is closed, also when the process dies, so a crash leaves no
// stale lock behind. flock locks are independent of the fcntl record locks
// SQLite takes on the same file, so holding one never disturbs SQLite.
//
// Project files are held with a shared lock while a process has them open;
// whoever wants to delete a project takes an exclusive lock first and
// deletes only when it gets it.
class FileLock
{
public:
    enum Mode { Shared, Exclusive };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting. Returns false (and sets *error) when
    // the file cannot be opened or another holder is in the way; an existing
    // file is never created here. A lock taken on a file that was replaced or
    // removed in the meantime is given up and reported as not taken.
    bool tryLock(const QString& path, Mode mode, QString* error = nullptr);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // True when some process holds a lock on the file at path (a missing
    // file is not locked).
    static bool isLockedByAnyone(const QString& path);

private:
    int m_fd = -1;
};
