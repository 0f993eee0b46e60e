#pragma once

#include "Sqlite3Stmt.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3_stmt;

// A forward-only cursor over the rows of a query. Copies share the prepared
// statement; the last copy resets, clears and finalizes it. The cursor also
// keeps its statement description alive, because text and blob parameters
// are bound without copying.
class Sqlite3Row
{
public:
    // Text that is already UTF-8, carried in a QVariant: the record builder
    // binds it as TEXT rather than as a BLOB. Registered with the meta-type
    // system as "Sqlite3Row::TypeTextBytes".
    class TypeTextBytes : public QByteArray
    {
    public:
        TypeTextBytes() = default;
        TypeTextBytes(const QByteArray& bytes) : QByteArray(bytes) {} // NOLINT: implicit on purpose
    };

    // Registers TypeTextBytes once per process (thread-safe); returns its id.
    static int registerTextBytesType();
    // A QVariant holding utf8 as TypeTextBytes.
    static QVariant textBytes(const QByteArray& utf8);

    Sqlite3Row(); // a cursor without rows

    // Steps to the next row: true on a row; false at the end or on an error
    // (see failed()).
    bool next();

    // Index of the result column with that name (any case), or -1.
    int columnIndex(const QString& name) const;
    int columnCount() const;

    bool isNull(int column) const;
    bool isNull(const QString& name) const { return isNull(columnIndex(name)); }

    // A NULL column, or a name the result lacks (index -1), reads as the
    // empty or zero value.
    QByteArray getBlob(int column) const;
    QByteArray getBlob(const QString& name) const { return getBlob(columnIndex(name)); }
    int getInt(int column) const;
    int getInt(const QString& name) const { return getInt(columnIndex(name)); }
    qint64 getInt64(int column) const;
    qint64 getInt64(const QString& name) const { return getInt64(columnIndex(name)); }
    QString getText(int column) const;
    QString getText(const QString& name) const { return getText(columnIndex(name)); }

    // True when the last step ended with an error rather than with the end
    // of the rows; throwIfFailed() turns that error into Sqlite3Exception.
    bool failed() const;
    void throwIfFailed() const;

private:
    friend class Sqlite3DB;
    Sqlite3Row(sqlite3_stmt* stmt, const Sqlite3Stmt& description);
    bool readable(int column) const;

    struct Data;
    std::shared_ptr<Data> d;
};

Q_DECLARE_METATYPE(Sqlite3Row::TypeTextBytes)
