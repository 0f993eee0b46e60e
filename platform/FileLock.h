#pragma once

#include <QString>
#include <QStringList>

// An advisory lock on a file, taken with flock(2). The kernel drops it when
// the descriptor is closed, also when the process dies, so a crash leaves no
// stale lock behind. flock locks are independent of the fcntl record locks
// SQLite takes on the same file, so holding one never disturbs SQLite.
//
// A process that has a project open for writing holds an exclusive lock on
// its file, so no second process (window or converter) opens it for writing
// and nobody deletes it; whoever wants to delete a project takes an
// exclusive lock first and deletes only when it gets it. Files that belong to
// one run of a program (a converter's throw-away project and its language
// folder) are owned through such a lock too, so the next start can tell what
// a killed process left: a leftover is whatever no living process holds.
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
    // Creates a new, empty file at path that is already locked exclusively
    // when its name appears (it is made under a private name, locked, then
    // linked to path), so no other process ever sees it unlocked. Fails
    // without touching anything when path exists (*exists is set then); two
    // processes creating the same path cannot both succeed. mode is the
    // file's permission bits.
    bool createLocked(const QString& path, int mode, QString* error = nullptr, bool* exists = nullptr);
    // Takes the exclusive lock on path, creating the file when it is
    // missing (with createLocked) or taking over a file nobody holds (one a
    // dead process left).
    bool lockOrCreate(const QString& path, int mode, QString* error = nullptr);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // True when some process holds a lock on the file at path (a missing
    // file is not locked).
    static bool isLockedByAnyone(const QString& path);

    // Removes from folder what belongs to no living process, among the
    // entries whose names match nameFilters (wildcards). A file is owned
    // while somebody holds a lock on it; a folder while somebody holds a
    // lock on the file named like it with ".lock" appended. Companion files
    // (the entry's name with one of companionSuffixes appended, and a
    // folder's ".lock" file) go with their entry; companions whose entry is
    // gone go too, unless they are locked. Returns the number of entries
    // removed.
    static int removeUnowned(const QString& folder, const QStringList& nameFilters,
                             const QStringList& companionSuffixes);

private:
    int m_fd = -1;
};
