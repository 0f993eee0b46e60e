#pragma once

#include <QString>

#include <optional>

// The output formats. CSV comes in two encodings: UTF-8 (no byte-order
// mark) and the locale's code page (the Windows ANSI code page).
enum class ExportFormat {
    Txt,
    Html,
    CsvUtf8,
    CsvLocale,
    Docx,
    Xlsx,
    // The page images with the text as an invisible layer on its words.
    Pdf,
    // hOCR 1.2 (XHTML) and ALTO 4 (XML): the words with their boxes.
    Hocr,
    Alto,
};

// The lower-case file extension a format writes: "txt", "html", "csv",
// "docx", "xlsx", "pdf", "hocr" or "xml" (ALTO).
QString exportFormatExtension(ExportFormat format);

// What to export and where: the format, the folder (a local path) that gets
// the merged file or the export folder, whether every page goes into one
// file, and whether in files mode the pages of one PDF share a file.
struct ExportRequest
{
    ExportFormat format = ExportFormat::Txt;
    QString folder;
    bool mergeAll = false;
    bool mergePdf = true;
    // The file extension, when it is an accepted alias of the format's own
    // ("htm", "xls"); empty for the format's own extension.
    QString extensionAlias;
    // The merged file's name chosen by the user ("report" or "report.txt");
    // empty for the export's own dated name.
    QString mergedName;

    QString extension() const
    {
        return extensionAlias.isEmpty() ? exportFormatExtension(format) : extensionAlias;
    }
};

// The export type as the export dialog names it ("Doc Files(*.docx)",
// "CSV(UTF-8 Encoding) Files(*.csv)"): the extension is the first
// ".xxx" or ".xxxx" in lower-case letters; a CSV type is UTF-8 when the text
// says "utf-8" in any case. "htm" and "xls" are accepted aliases. "pdf" is
// the searchable PDF, "hocr" hOCR and "xml" ALTO.
struct ExportTypeText
{
    // The extension found, lower case; empty when there is none.
    QString extension;
    // The format, when the extension names one.
    std::optional<ExportFormat> format;
};
ExportTypeText parseExportType(const QString& typeInfo);
