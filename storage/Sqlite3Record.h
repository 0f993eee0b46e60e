#pragma once

#include "Sqlite3Stmt.h"

#include <QHash>
#include <QString>
#include <QVariant>

// A column-value record: column names (stored lower-cased) with their values.
class Sqlite3Record
{
public:
    // Lower-cases name, then inserts or overwrites its value.
    void set(const QString& name, const QVariant& value);
    QVariant value(const QString& name) const { return m_values.value(name.toLower()); }
    bool contains(const QString& name) const { return m_values.contains(name.toLower()); }
    int size() const { return m_values.size(); }
    const QHash<QString, QVariant>& values() const { return m_values; }

private:
    QHash<QString, QVariant> m_values;
};

// Builds "<leadingWords> <table>([c1],[c2],...) VALUES(?,?,...)" with one
// parameter per column, in the same order as the columns. Values bind by
// type: bool, int and unsigned int as int; long long and unsigned long long
// as int64; double; a single character as its Latin-1 code; string as text;
// byte array as blob; Sqlite3Row::TypeTextBytes as text; anything else
// (invalid, float, date, list ...) as NULL.
Sqlite3Stmt buildInsert(const Sqlite3Record& record, const QString& table, const QString& leadingWords);
