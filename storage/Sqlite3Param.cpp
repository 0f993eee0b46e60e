/*
 * Each parameter type binds its value with the matching sqlite3_bind call and turns any result
 * other than SQLITE_OK into a Sqlite3Exception built from the connection.
 */
#include "Sqlite3Param.h"

#include "Sqlite3Exception.h"

#include <sqlite3.h>

void Sqlite3Param::check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK)
        throw Sqlite3Exception(db);
}

void Sqlite3BlobParam::bind(sqlite3* db, sqlite3_stmt* stmt, int index) const
{
    // SQLITE_STATIC makes SQLite read m_value's bytes in place, so this object must live until the
    // statement is finalized.
    check(db, sqlite3_bind_blob(stmt, index, m_value.constData(), m_value.size(), SQLITE_STATIC));
}

void Sqlite3IntParam::bind(sqlite3* db, sqlite3_stmt* stmt, int index) const
{
    check(db, sqlite3_bind_int(stmt, index, m_value));
}

void Sqlite3Int64Param::bind(sqlite3* db, sqlite3_stmt* stmt, int index) const
{
    check(db, sqlite3_bind_int64(stmt, index, m_value));
}

void Sqlite3NullParam::bind(sqlite3* db, sqlite3_stmt* stmt, int index) const
{
    check(db, sqlite3_bind_null(stmt, index));
}

void Sqlite3DoubleParam::bind(sqlite3* db, sqlite3_stmt* stmt, int index) const
{
    check(db, sqlite3_bind_double(stmt, index, m_value));
}

void Sqlite3TextParam::bind(sqlite3* db, sqlite3_stmt* stmt, int index) const
{
    // QByteArray keeps a terminating NUL, so length -1 reads exactly the bytes.
    check(db, sqlite3_bind_text(stmt, index, m_value.constData(), -1, SQLITE_STATIC));
}
