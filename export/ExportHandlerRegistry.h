#pragma once

#include "AbsExportHandler.h"
#include "ExportRequest.h"

#include <functional>
#include <memory>

// The export handler of each format: TxtExportHandler, HtmlExportHandler,
// CsvExportHandler (UTF-8 or the locale's code page), DocxExportHandler,
// XlsxExportHandler, PdfExportHandler, HocrExportHandler and
// AltoExportHandler.
namespace ExportHandlerRegistry {

// A new handler for the format.
std::unique_ptr<AbsExportHandler> create(ExportFormat format);

using Factory = std::function<std::unique_ptr<AbsExportHandler>(ExportFormat format)>;

// Tests put a factory of their own in front of the built-in handlers (one
// that waits at a given page, for example); a factory that returns null
// leaves the format to the built-in handler. An empty factory removes it.
// Safe to call while an export runs on another thread.
void setFactoryOverride(Factory factory);

} // namespace ExportHandlerRegistry
