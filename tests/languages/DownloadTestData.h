#pragma once

// What the download tests serve and read back: language data of a given
// size whose bytes vary (so a cut or shifted copy never matches), and a
// file's whole content.

#include <QByteArray>
#include <QFile>
#include <QString>

inline QByteArray languageData(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Empty when the file cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
