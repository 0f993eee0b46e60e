#pragma once

#include "AbsExportHandler.h"

#include <QString>

#include <memory>

// The export handlers by lower-case file extension: "txt", "html" ("htm"),
// "csv", "docx" and "xlsx" ("xls"). The factory receives the type text the
// user chose, which also carries the CSV encoding.
namespace ExportHandlerRegistry {

bool contains(const QString& extension);

// A new handler for the extension, or null when none is registered.
std::unique_ptr<AbsExportHandler> create(const QString& extension, const QString& typeInfo);

} // namespace ExportHandlerRegistry
