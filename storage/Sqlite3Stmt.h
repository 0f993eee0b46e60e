#pragma once

#include "Sqlite3Param.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// A statement description: SQL text (UTF-8) plus an ordered list of typed
// parameters, bound at indexes 1, 2, 3 ... when the statement is prepared.
// Copies are cheap and share the text and the list; the parameters are
// deleted when the last copy goes away.
class Sqlite3Stmt
{
public:
    Sqlite3Stmt();
    explicit Sqlite3Stmt(const char* sql);
    explicit Sqlite3Stmt(const QString& sql);

    // Appends text (as UTF-8) to the SQL.
    Sqlite3Stmt& append(const QString& text);

    Sqlite3Stmt& bindBlob(const QByteArray& value);
    Sqlite3Stmt& bindDouble(double value);
    Sqlite3Stmt& bindInt64(qint64 value);
    Sqlite3Stmt& bindInt(int value);
    Sqlite3Stmt& bindNull();
    // Raw bytes that are already UTF-8.
    Sqlite3Stmt& bindText(const QByteArray& utf8);
    Sqlite3Stmt& bindText(const char* utf8);
    Sqlite3Stmt& bindText(const QString& text);

    const QByteArray& sql() const;
    int paramCount() const;
    const Sqlite3Param& param(int i) const;

    // Binds every parameter in list order; throws Sqlite3Exception.
    void bindAll(sqlite3* db, sqlite3_stmt* stmt) const;

private:
    Sqlite3Stmt& add(Sqlite3Param* param);

    struct Data
    {
        QByteArray sql;
        std::vector<std::unique_ptr<Sqlite3Param>> params;
    };
    std::shared_ptr<Data> d;
};
