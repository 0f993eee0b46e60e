/*
 * Wraps a statement from Sqlite3DB::query in shared Data, so copies of a cursor step the same
 * statement. next() stores each step result, and the getters read the current row only while that
 * result is SQLITE_ROW. Column names resolve through a lower-cased map built on first lookup.
 */
#include "Sqlite3Row.h"

#include "Sqlite3Exception.h"

#include <sqlite3.h>

struct Sqlite3Row::Data
{
    Data(sqlite3_stmt* s, const Sqlite3Stmt& desc) : stmt(s), description(desc) {}
    ~Data()
    {
        if (!stmt)
            return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_finalize(stmt);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    sqlite3_stmt* stmt = nullptr;
    // The destructor body finalizes stmt before this member is destroyed, so parameter bytes bound
    // in place outlive the statement.
    Sqlite3Stmt description;
    QHash<QString, int> columns; // lower-cased name -> index, filled on first use
    // SQLITE_OK marks a cursor not yet stepped: nothing is readable and failed() is false.
    int lastStep = SQLITE_OK;
};

int Sqlite3Row::registerTextBytesType()
{
    // The function-local static runs this lambda once, even when threads race.
    static const int id = [] {
        const int typeId = qRegisterMetaType<Sqlite3Row::TypeTextBytes>("Sqlite3Row::TypeTextBytes");
        QMetaType::registerConverter<Sqlite3Row::TypeTextBytes, QByteArray>();
        return typeId;
    }();
    return id;
}

QVariant Sqlite3Row::textBytes(const QByteArray& utf8)
{
    registerTextBytesType();
    return QVariant::fromValue(TypeTextBytes(utf8));
}

Sqlite3Row::Sqlite3Row()
    : d(std::make_shared<Data>(nullptr, Sqlite3Stmt()))
{
}

Sqlite3Row::Sqlite3Row(sqlite3_stmt* stmt, const Sqlite3Stmt& description)
    : d(std::make_shared<Data>(stmt, description))
{
}

bool Sqlite3Row::next()
{
    if (!d->stmt)
        return false;
    d->lastStep = sqlite3_step(d->stmt);
    return d->lastStep == SQLITE_ROW;
}

int Sqlite3Row::columnIndex(const QString& name) const
{
    if (!d->stmt)
        return -1;
    // A result with columns ID and Name maps id to 0 and name to 1, so columnIndex("NAME") returns
    // 1.
    if (d->columns.isEmpty()) {
        const int count = sqlite3_column_count(d->stmt);
        for (int i = 0; i < count; ++i) {
            const char* columnName = sqlite3_column_name(d->stmt, i);
            if (columnName)
                d->columns.insert(QString::fromUtf8(columnName).toLower(), i); // a later twin wins
        }
    }
    return d->columns.value(name.toLower(), -1);
}

int Sqlite3Row::columnCount() const
{
    return d->stmt ? sqlite3_column_count(d->stmt) : 0;
}

bool Sqlite3Row::readable(int column) const
{
    // Before the first next(), after the last row, for an index out of range or for a NULL value,
    // the getters return their empty or zero value.
    return d->stmt && d->lastStep == SQLITE_ROW && column >= 0 && column < sqlite3_column_count(d->stmt)
           && sqlite3_column_type(d->stmt, column) != SQLITE_NULL;
}

bool Sqlite3Row::isNull(int column) const
{
    return !readable(column);
}

QByteArray Sqlite3Row::getBlob(int column) const
{
    if (!readable(column))
        return QByteArray();
    // The pointer is fetched before the size, since fetching may convert the value and change its
    // byte count.
    const void* data = sqlite3_column_blob(d->stmt, column);
    const int size = sqlite3_column_bytes(d->stmt, column);
    if (!data || size <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char*>(data), size);
}

int Sqlite3Row::getInt(int column) const
{
    return readable(column) ? sqlite3_column_int(d->stmt, column) : 0;
}

qint64 Sqlite3Row::getInt64(int column) const
{
    return readable(column) ? sqlite3_column_int64(d->stmt, column) : 0;
}

QString Sqlite3Row::getText(int column) const
{
    if (!readable(column))
        return QString();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(d->stmt, column));
    const int size = sqlite3_column_bytes(d->stmt, column);
    return text ? QString::fromUtf8(text, size) : QString();
}

bool Sqlite3Row::failed() const
{
    return d->lastStep != SQLITE_OK && d->lastStep != SQLITE_ROW && d->lastStep != SQLITE_DONE;
}

void Sqlite3Row::throwIfFailed() const
{
    // failed() can only be true after a step of a real statement, so the connection is found from
    // that statement.
    if (failed())
        throw Sqlite3Exception(sqlite3_db_handle(d->stmt));
}
