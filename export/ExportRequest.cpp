/*
 * Maps export formats to file extensions and back. exportFormatExtension gives each format its own
 * lower-case extension. parseExportType takes the first extension in the export dialog's type text
 * and picks the format from it. It accepts "htm" and "xls" as aliases and tells the two CSV
 * encodings apart by whether the text mentions utf-8.
 */
#include "ExportRequest.h"

#include <QRegularExpression>

QString exportFormatExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Txt: return QStringLiteral("txt");
    case ExportFormat::Html: return QStringLiteral("html");
    case ExportFormat::CsvUtf8:
    case ExportFormat::CsvLocale: return QStringLiteral("csv");
    case ExportFormat::Docx: return QStringLiteral("docx");
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Pdf: return QStringLiteral("pdf");
    case ExportFormat::Hocr: return QStringLiteral("hocr");
    case ExportFormat::Alto: return QStringLiteral("xml");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty extension.
    return QString();
}

ExportTypeText parseExportType(const QString& typeInfo)
{
    // Only lower-case letters match, so "Files(*.docx)" gives "docx" but "Files(*.TXT)" gives no
    // extension. For "CSV(UTF-8 Encoding) Files(*.csv)" the first match is ".csv".
    static const QRegularExpression pattern(QStringLiteral("\\.([a-z]{3,4})"));
    const QRegularExpressionMatch match = pattern.match(typeInfo);
    ExportTypeText out;
    out.extension = match.hasMatch() ? match.captured(1).toLower() : QString();
    const QString& e = out.extension;
    if (e == QLatin1String("txt"))
        out.format = ExportFormat::Txt;
    else if (e == QLatin1String("html") || e == QLatin1String("htm"))
        out.format = ExportFormat::Html;
    else if (e == QLatin1String("csv"))
        out.format = typeInfo.contains(QLatin1String("utf-8"), Qt::CaseInsensitive) ? ExportFormat::CsvUtf8
                                                                                   : ExportFormat::CsvLocale;
    else if (e == QLatin1String("docx"))
        out.format = ExportFormat::Docx;
    else if (e == QLatin1String("xlsx") || e == QLatin1String("xls"))
        out.format = ExportFormat::Xlsx;
    else if (e == QLatin1String("pdf"))
        out.format = ExportFormat::Pdf;
    else if (e == QLatin1String("hocr"))
        out.format = ExportFormat::Hocr;
    else if (e == QLatin1String("xml"))
        out.format = ExportFormat::Alto;
    // An extension that names no format leaves format empty; run() then fails with "Invalid export
    // type".
    return out;
}
