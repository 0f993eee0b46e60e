#include "ExportHandlerRegistry.h"

#include "CsvExportHandler.h"
#include "DocxExportHandler.h"
#include "HtmlExportHandler.h"
#include "TxtExportHandler.h"
#include "XlsxExportHandler.h"

#include <QHash>

#include <functional>

namespace {

using Factory = std::function<std::unique_ptr<AbsExportHandler>(const QString& typeInfo)>;

template <typename T>
Factory plain()
{
    return [](const QString&) { return std::make_unique<T>(); };
}

// Filled once, on first use; read-only afterwards, so threads may share it.
const QHash<QString, Factory>& factories()
{
    static const QHash<QString, Factory> table = {
        {QStringLiteral("txt"), plain<TxtExportHandler>()},
        {QStringLiteral("html"), plain<HtmlExportHandler>()},
        {QStringLiteral("htm"), plain<HtmlExportHandler>()},
        {QStringLiteral("csv"),
         [](const QString& typeInfo) {
             const bool utf8 = typeInfo.contains(QLatin1String("utf-8"), Qt::CaseInsensitive);
             return std::unique_ptr<AbsExportHandler>(std::make_unique<CsvExportHandler>(utf8));
         }},
        {QStringLiteral("docx"), plain<DocxExportHandler>()},
        {QStringLiteral("xlsx"), plain<XlsxExportHandler>()},
        {QStringLiteral("xls"), plain<XlsxExportHandler>()},
    };
    return table;
}

} // namespace

namespace ExportHandlerRegistry {

bool contains(const QString& extension)
{
    return factories().contains(extension.toLower());
}

std::unique_ptr<AbsExportHandler> create(const QString& extension, const QString& typeInfo)
{
    const auto it = factories().constFind(extension.toLower());
    if (it == factories().constEnd())
        return nullptr;
    return (*it)(typeInfo);
}

} // namespace ExportHandlerRegistry
