#pragma once

#include "AbsExportHandler.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

// List mode as comma-separated values: one line per item, one cell per
// list-mode field, in UTF-8 (no byte-order mark) or the locale's code page.
class CsvExportHandler : public AbsExportHandler
{
public:
    explicit CsvExportHandler(bool utf8);

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

    bool isUtf8() const { return m_utf8; }

    // One line without its line feed: a cell holding a double quote, a line
    // feed or a comma is quoted, inner double quotes doubled.
    static QString csvLine(const QStringList& cells);

private:
    void checkStream();

    bool m_utf8;
    QFile m_file;
    QTextStream m_stream;
};
