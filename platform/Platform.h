#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Thin layer over the operating-system facilities the program relies on.
namespace platform {

// The program's private temporary folder: "img2text-<uid>" inside
// QDir::temp(), created with mode 0700. Returns an empty string (and sets
// *error) when the folder cannot be created, is a symbolic link, is not a
// folder, is owned by another user or is open to other users: the program
// writes predictable digest-named files there and removes page folders
// recursively, so a folder someone else controls must never be used.
QString privateTempDir(QString* error = nullptr);

// Lower-case hexadecimal MD5 digest of the UTF-8 bytes of text: the name
// under which one source always maps to the same temporary file.
QString md5Hex(const QString& text);

// privateTempDir() + "/" + md5Hex(source) + suffix, or an empty string when
// the private folder cannot be used.
QString tempPathFor(const QString& source, const QString& suffix = QString());

// Replaces the file at path with bytes, atomically: the bytes go to a new
// file beside it (created with mode), are flushed to the disk and only then
// renamed over the old file. When anything fails (a full disk) the old file
// stays as it was, the new one is removed, and *error says why.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, int mode, QString* error = nullptr);

// Removes recognition working images ("<digest>.jpg" and the "_dewarp.jpg"
// and "_tabla.jpg" images made from them) that earlier runs of the program
// left in the private temporary folder when they were ended mid-page. Only
// files not changed for minAge are taken, since another instance of the
// program may be recognising right now. Then removes the page folders of
// processes that are gone (removeOrphanedPageFolders). Returns the number
// of working images removed.
int removeStaleWorkingImages(qint64 minAgeSeconds = 3600);

// Removes what processes that are no longer running left in the private
// temporary folder: page folders ("<digest>-<pid>-<n>"; a project that still
// shows such pages has them drawn again from their documents), language
// check folders ("langcheck-<pid>-…") and copies of standard input
// ("stdin-<pid>-…"). Returns the number of entries removed.
int removeOrphanedPageFolders();

// The process with that id is running (as far as this user can tell).
bool processAlive(qint64 pid);

// Total physical memory in bytes (0 when unknown) and logical processors.
quint64 physicalMemoryBytes();
int processorCount();

// Ends the process at once with the given status: no destructors, no exit
// handlers, no joining of threads.
[[noreturn]] void terminateNow(int status);

// Opens an address with the desktop's default handler (browser, file manager).
bool openUrl(const QUrl& url);

} // namespace platform
