#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

struct sqlite3;

// A failure inside the SQLite access layer: SQLite's message and result code
// of the connection at the moment the failure was seen.
class Sqlite3Exception : public std::exception
{
public:
    // Reads sqlite3_errmsg and sqlite3_errcode of the connection now.
    explicit Sqlite3Exception(sqlite3* handle);
    // A failure the layer detects itself (no connection to ask).
    Sqlite3Exception(const QByteArray& message, int code);

    const char* what() const noexcept override { return m_message.constData(); }
    int code() const noexcept { return m_code; }
    // The message decoded from UTF-8.
    QString message() const { return QString::fromUtf8(m_message); }

private:
    QByteArray m_message;
    int m_code = 0;
};
