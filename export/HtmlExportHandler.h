#pragma once

#include "AbsExportHandler.h"

#include <QByteArray>
#include <QFile>

// Writes each item's recognition HTML reduced to its structure: element
// names without attributes (tables, rows and cells keep theirs), escaped
// text, no document wrapper, and a page-break division between items.
class HtmlExportHandler : public AbsExportHandler
{
public:
    HtmlExportHandler() = default;

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

    // The reduced HTML of one item's recognition HTML (empty when it is not
    // well-formed XML even when wrapped in an html element).
    static QByteArray reduceHtml(const QString& html);

protected:
    // Writes bytes; a failed write sets the error from the file.
    void writeBytes(const QByteArray& bytes);

private:
    QFile m_file;
};
