#pragma once

#include "AbsExportHandler.h"
#include "DocxWriter.h"

#include <QString>


// Word documents: text blocks become paragraphs, tables become Word tables
// with their column grid, spans and vertical merges, and every item after
// the first starts on a new page. Each page's part goes into the file as
// soon as the page is converted (DocxWriter), so memory holds one page.
class DocxExportHandler : public AbsExportHandler
{
public:
    // Full table width in twips, the unit of every width in the document.
    static constexpr int kTableWidth = 8522;

    DocxExportHandler() = default;

    void openFile(const QString& path) override;
    void writeItem(const ExportPage& page, int index) override;
    void finishFile() override;

    // The conversion of one page's HTML into the body; index > 0 starts it
    // on a new page. Table widths are read from the HTML's cells.
    void appendHtml(const QString& html, int index);

    // The main document part as it stands (what writeItem() has not yet
    // written to an open file).
    QByteArray documentXml() { return m_writer.documentXml(); }

private:
    friend class DocxItemConverter;

    QString m_path;
    bool m_openFailed = false;
    DocxWriter m_writer;
    pugi::xml_node m_paragraph;
    pugi::xml_node m_body = m_writer.body();
    pugi::xml_node m_container;
};
