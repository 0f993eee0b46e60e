/*
 * Fills the message and code from a connection's last error; a null connection counts as
 * SQLITE_NOMEM.
 */
#include "Sqlite3Exception.h"

#include <sqlite3.h>

Sqlite3Exception::Sqlite3Exception(sqlite3* handle)
    : m_message(handle ? QByteArray(sqlite3_errmsg(handle)) : QByteArray("out of memory"))
    , m_code(handle ? sqlite3_errcode(handle) : SQLITE_NOMEM)
{
}

Sqlite3Exception::Sqlite3Exception(const QByteArray& message, int code)
    : m_message(message)
    , m_code(code)
{
}
