#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One value bound to a statement parameter. Text and blob values are handed
// to SQLite without copying, so the parameter must outlive every use of the
// prepared statement (Sqlite3Stmt and Sqlite3Row see to that).
class Sqlite3Param
{
public:
    virtual ~Sqlite3Param() = default;
    // Binds the value at the 1-based index; throws Sqlite3Exception built
    // from the connection when SQLite refuses.
    virtual void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const = 0;

protected:
    static void check(sqlite3* db, int rc);
};

class Sqlite3BlobParam : public Sqlite3Param
{
public:
    explicit Sqlite3BlobParam(const QByteArray& value) : m_value(value) {}
    void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const override;

private:
    QByteArray m_value;
};

class Sqlite3IntParam : public Sqlite3Param
{
public:
    explicit Sqlite3IntParam(int value) : m_value(value) {}
    void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const override;

private:
    int m_value;
};

class Sqlite3Int64Param : public Sqlite3Param
{
public:
    explicit Sqlite3Int64Param(qint64 value) : m_value(value) {}
    void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const override;

private:
    qint64 m_value;
};

class Sqlite3NullParam : public Sqlite3Param
{
public:
    void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const override;
};

class Sqlite3DoubleParam : public Sqlite3Param
{
public:
    explicit Sqlite3DoubleParam(double value) : m_value(value) {}
    void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const override;

private:
    double m_value;
};

class Sqlite3TextParam : public Sqlite3Param
{
public:
    // Raw bytes that are already UTF-8.
    explicit Sqlite3TextParam(const QByteArray& utf8) : m_value(utf8) {}
    explicit Sqlite3TextParam(const QString& text) : m_value(text.toUtf8()) {}
    void bind(sqlite3* db, sqlite3_stmt* stmt, int index) const override;

private:
    QByteArray m_value;
};
