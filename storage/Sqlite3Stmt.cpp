/*
 * Stores the SQL text and the owned parameters in shared Data, so a copied description still
 * reaches the same list. Each bind helper appends one parameter, and bindAll hands them to SQLite
 * at consecutive 1-based indexes in the order they were added.
 */
#include "Sqlite3Stmt.h"

Sqlite3Stmt::Sqlite3Stmt()
    : d(std::make_shared<Data>())
{
}

Sqlite3Stmt::Sqlite3Stmt(const char* sql)
    : Sqlite3Stmt()
{
    d->sql = QByteArray(sql);
}

Sqlite3Stmt::Sqlite3Stmt(const QString& sql)
    : Sqlite3Stmt()
{
    d->sql = sql.toUtf8();
}

Sqlite3Stmt& Sqlite3Stmt::append(const QString& text)
{
    d->sql.append(text.toUtf8());
    return *this;
}

Sqlite3Stmt& Sqlite3Stmt::add(Sqlite3Param* param)
{
    // The vector's unique_ptr takes ownership of the raw pointer; earlier copies see the new
    // parameter too, since they share Data.
    d->params.emplace_back(param);
    return *this;
}

Sqlite3Stmt& Sqlite3Stmt::bindBlob(const QByteArray& value) { return add(new Sqlite3BlobParam(value)); }
Sqlite3Stmt& Sqlite3Stmt::bindDouble(double value) { return add(new Sqlite3DoubleParam(value)); }
Sqlite3Stmt& Sqlite3Stmt::bindInt64(qint64 value) { return add(new Sqlite3Int64Param(value)); }
Sqlite3Stmt& Sqlite3Stmt::bindInt(int value) { return add(new Sqlite3IntParam(value)); }
Sqlite3Stmt& Sqlite3Stmt::bindNull() { return add(new Sqlite3NullParam()); }
Sqlite3Stmt& Sqlite3Stmt::bindText(const QByteArray& utf8) { return add(new Sqlite3TextParam(utf8)); }
Sqlite3Stmt& Sqlite3Stmt::bindText(const char* utf8) { return add(new Sqlite3TextParam(QByteArray(utf8))); }
Sqlite3Stmt& Sqlite3Stmt::bindText(const QString& text) { return add(new Sqlite3TextParam(text)); }

const QByteArray& Sqlite3Stmt::sql() const { return d->sql; }
int Sqlite3Stmt::paramCount() const { return static_cast<int>(d->params.size()); }
// vector::at throws std::out_of_range for an index outside 0 to paramCount()-1.
const Sqlite3Param& Sqlite3Stmt::param(int i) const { return *d->params.at(static_cast<size_t>(i)); }

void Sqlite3Stmt::bindAll(sqlite3* db, sqlite3_stmt* stmt) const
{
    int index = 1;
    // Three bind calls in a row bind at indexes 1, 2 and 3.
    for (const auto& param : d->params)
        param->bind(db, stmt, index++);
}
