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

// Total physical memory in bytes (0 when unknown) and logical processors.
quint64 physicalMemoryBytes();
int processorCount();

// Ends the process at once with the given status: no destructors, no exit
// handlers, no joining of threads.
[[noreturn]] void terminateNow(int status);

// Opens an address with the desktop's default handler (browser, file manager).
bool openUrl(const QUrl& url);

} // namespace platform
