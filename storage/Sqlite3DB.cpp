/*
 * Owns one SQLite connection and turns Sqlite3Stmt descriptions into prepared statements:
 * prepare() compiles the text and binds its parameters, execute() steps the result once, and
 * query() hands it to a Sqlite3Row that finalizes it later. open() must succeed before statements
 * run. SQLite errors become Sqlite3Exception, except in exec(), which returns result codes.
 */
#include "Sqlite3DB.h"

#include "Sqlite3Exception.h"

#include <sqlite3.h>

#include <memory>

namespace {

// Lets a unique_ptr finalize a statement on every exit, including when binding or stepping throws.
struct StmtFinalizer
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

} // namespace

Sqlite3DB::Sqlite3DB() = default;

Sqlite3DB::~Sqlite3DB()
{
    // sqlite3_close_v2 defers the real close until statements still held by Sqlite3Row cursors are
    // finalized.
    if (m_handle)
        sqlite3_close_v2(m_handle);
}

bool Sqlite3DB::isSerializedLibrary()
{
    return sqlite3_threadsafe() == 1;
}

void Sqlite3DB::open(const QString& path, const QByteArray& key, int flags)
{
    m_path = path;
    // One connection is shared by several threads; without serialized mode
    // SQLite would not order their calls. sqlite3_threadsafe() tells the build
    // setting; sqlite3_db_mutex() is null when the connection has no mutex,
    // for example after sqlite3_config(SQLITE_CONFIG_MULTITHREAD).
    if (!isSerializedLibrary())
        throw Sqlite3Exception("SQLite is not built in serialized threading mode", SQLITE_MISUSE);
    const QByteArray file = path.toUtf8();
    // SQLite usually sets m_handle even when opening fails, so the exception reads its message and
    // the destructor still closes it.
    if (sqlite3_open_v2(file.constData(), &m_handle, flags, nullptr) != SQLITE_OK)
        throw Sqlite3Exception(m_handle);
    if (!sqlite3_db_mutex(m_handle))
        throw Sqlite3Exception("the connection is not in serialized threading mode", SQLITE_MISUSE);
    if (!key.isEmpty() && sqlite3_key(m_handle, key.constData(), key.size()) != SQLITE_OK)
        throw Sqlite3Exception(m_handle);
}

int Sqlite3DB::exec(const QString& sql, QString* errorText)
{
    if (!m_handle) {
        if (errorText)
            *errorText = QStringLiteral("no database is open");
        return SQLITE_MISUSE;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && errorText)
        *errorText = QString::fromUtf8(message ? message : sqlite3_errmsg(m_handle));
    // sqlite3_free accepts null, so this runs whether or not SQLite left a message.
    sqlite3_free(message);
    return rc;
}

sqlite3_stmt* Sqlite3DB::prepare(const Sqlite3Stmt& stmt)
{
    if (!m_handle)
        throw Sqlite3Exception("no database is open", SQLITE_MISUSE);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(m_handle, stmt.sql().constData(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw Sqlite3Exception(m_handle);
    }
    if (!raw) // only white space or a comment: nothing to run
        throw Sqlite3Exception("empty statement", SQLITE_MISUSE);
    // Owns raw while binding, so a throwing bind finalizes it; release() then gives it to the
    // caller.
    StmtHandle handle(raw);
    stmt.bindAll(m_handle, raw);
    return handle.release();
}

void Sqlite3DB::execute(const Sqlite3Stmt& stmt)
{
    StmtHandle prepared(prepare(stmt));
    if (sqlite3_step(prepared.get()) != SQLITE_DONE)
        throw Sqlite3Exception(m_handle);
}

Sqlite3Row Sqlite3DB::query(const Sqlite3Stmt& stmt)
{
    return Sqlite3Row(prepare(stmt), stmt);
}

int Sqlite3DB::changes() const
{
    return m_handle ? sqlite3_changes(m_handle) : 0;
}
