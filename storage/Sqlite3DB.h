#pragma once

#include "Sqlite3Row.h"
#include "Sqlite3Stmt.h"

#include <QByteArray>
#include <QString>

struct sqlite3;

// A connection to one SQLite (SQLCipher) database. Created closed, opened
// once, closed by its destructor; to re-open, make a new one.
//
// The layer has no locks of its own. It insists on SQLite's serialized
// threading mode, in which SQLite orders calls on one connection itself, and
// refuses to open a connection without it.
class Sqlite3DB
{
public:
    // Values of sqlite3_open_v2's flags that callers use.
    enum OpenFlags {
        OpenReadOnly = 1,        // SQLITE_OPEN_READONLY
        OpenReadWrite = 2,       // SQLITE_OPEN_READWRITE: the file must exist
        OpenReadWriteCreate = 6, // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
    };

    Sqlite3DB();
    virtual ~Sqlite3DB();
    Sqlite3DB(const Sqlite3DB&) = delete;
    Sqlite3DB& operator=(const Sqlite3DB&) = delete;

    // Opens path with the given flags; keys the connection with sqlite3_key
    // when key is not empty (no keying call at all for an empty key). A wrong
    // key is not noticed here: the first statement that reads fails.
    // Throws Sqlite3Exception.
    void open(const QString& path, const QByteArray& key, int flags);

    // Runs a script of one or more statements. Returns SQLite's result code;
    // when it is not 0, *errorText receives SQLite's message. Never throws.
    int exec(const QString& sql, QString* errorText = nullptr);

    // Prepares, binds and steps once; anything but SQLITE_DONE throws.
    void execute(const Sqlite3Stmt& stmt);

    // Prepares and binds; the cursor stands before the first row.
    Sqlite3Row query(const Sqlite3Stmt& stmt);

    bool isOpen() const { return m_handle != nullptr; }
    sqlite3* handle() const { return m_handle; }
    QString path() const { return m_path; }
    // Rows changed by the last completed INSERT, UPDATE or DELETE.
    int changes() const;

    // True when the library was built for and runs in serialized mode
    // (sqlite3_threadsafe() == 1).
    static bool isSerializedLibrary();

private:
    sqlite3_stmt* prepare(const Sqlite3Stmt& stmt);

    sqlite3* m_handle = nullptr;
    QString m_path;
};
