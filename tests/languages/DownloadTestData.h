#pragma once

// What the download tests serve and read back: bytes of a given size that
// vary (so a cut or shifted copy never matches) for downloads that never get
// as far as being installed, a real language data file for those that do
// (only a file the engine loads is installed), and a file's whole content.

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

// A real language data file the system's engine carries: Debian's English
// data, about 4 MB. Empty when it is not there.
inline QByteArray installableLanguageData()
{
    static const QByteArray data = readAll(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"));
    return data;
}
