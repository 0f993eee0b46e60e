/*
 * Collects column values under lower-cased names and turns them into an INSERT-style statement.
 * buildInsert walks the hash once, writing each column name, a ? placeholder and a bound parameter
 * in the same step, so the three stay aligned although hash order is arbitrary. Names differing
 * only in case share one entry, and the later set() wins.
 */
#include "Sqlite3Record.h"

#include "Sqlite3Row.h"

#include <QStringList>

void Sqlite3Record::set(const QString& name, const QVariant& value)
{
    m_values[name.toLower()] = value;
}

namespace {

void bindValue(Sqlite3Stmt& stmt, const QVariant& value)
{
    // Called on every value so the type id exists before it is compared; the registration itself
    // happens once.
    const int textBytesType = Sqlite3Row::registerTextBytesType();
    const int type = value.userType();
    if (type == textBytesType) {
        stmt.bindText(QByteArray(value.value<Sqlite3Row::TypeTextBytes>()));
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        stmt.bindInt(value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
        stmt.bindInt(static_cast<int>(value.toUInt()));
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        stmt.bindInt64(value.toLongLong());
        break;
    case QMetaType::Double:
        stmt.bindDouble(value.toDouble());
        break;
    case QMetaType::QChar:
        stmt.bindInt(static_cast<uchar>(value.toChar().toLatin1()));
        break;
    case QMetaType::QString:
        stmt.bindText(value.toString());
        break;
    case QMetaType::QByteArray:
        stmt.bindBlob(value.toByteArray());
        break;
    default:
        stmt.bindNull();
        break;
    }
}

} // namespace

Sqlite3Stmt buildInsert(const Sqlite3Record& record, const QString& table, const QString& leadingWords)
{
    Sqlite3Stmt stmt;
    QStringList columns;
    QStringList placeholders;
    const QHash<QString, QVariant>& values = record.values();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Square brackets quote the column name, so a name that is also an SQL keyword still
        // parses.
        columns << QStringLiteral("[%1]").arg(it.key().toLower());
        placeholders << QStringLiteral("?");
        bindValue(stmt, it.value());
    }
    // With leadingWords "INSERT INTO", table items and columns a and b, this yields "INSERT INTO
    // items([a],[b]) VALUES(?,?)".
    stmt.append(QStringLiteral("%1 %2(%3) VALUES(%4)")
                    .arg(leadingWords, table, columns.join(QLatin1Char(',')),
                         placeholders.join(QLatin1Char(','))));
    return stmt;
}
