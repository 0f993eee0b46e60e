/*
 * Makes the export handler for a format: a factory set through setFactoryOverride() is asked
 * first, and the built-in handler of the format is made when that factory is empty or returns
 * null. The override lives in a function-local static guarded by its own mutex.
 */
#include "ExportHandlerRegistry.h"

#include "AltoExportHandler.h"
#include "CsvExportHandler.h"
#include "DocxExportHandler.h"
#include "HocrExportHandler.h"
#include "HtmlExportHandler.h"
#include "PdfExportHandler.h"
#include "TxtExportHandler.h"
#include "XlsxExportHandler.h"

#include <mutex>

namespace {

std::mutex& overrideLock()
{
    static std::mutex lock;
    return lock;
}

ExportHandlerRegistry::Factory& factoryOverride()
{
    static ExportHandlerRegistry::Factory factory;
    return factory;
}

std::unique_ptr<AbsExportHandler> builtIn(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Txt: return std::make_unique<TxtExportHandler>();
    case ExportFormat::Html: return std::make_unique<HtmlExportHandler>();
    case ExportFormat::CsvUtf8: return std::make_unique<CsvExportHandler>(true);
    case ExportFormat::CsvLocale: return std::make_unique<CsvExportHandler>(false);
    case ExportFormat::Docx: return std::make_unique<DocxExportHandler>();
    case ExportFormat::Xlsx: return std::make_unique<XlsxExportHandler>();
    case ExportFormat::Pdf: return std::make_unique<PdfExportHandler>();
    case ExportFormat::Hocr: return std::make_unique<HocrExportHandler>();
    case ExportFormat::Alto: return std::make_unique<AltoExportHandler>();
    }
    // A format value outside the listed cases falls through the switch to null.
    return nullptr;
}

} // namespace

namespace ExportHandlerRegistry {

std::unique_ptr<AbsExportHandler> create(ExportFormat format)
{
    // The override is copied under the lock and called after the lock is released, so a factory
    // that blocks cannot hold up setFactoryOverride() on another thread.
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(overrideLock());
        factory = factoryOverride();
    }
    if (factory) {
        if (std::unique_ptr<AbsExportHandler> handler = factory(format))
            return handler;
    }
    return builtIn(format);
}

void setFactoryOverride(Factory factory)
{
    std::lock_guard<std::mutex> lock(overrideLock());
    factoryOverride() = std::move(factory);
}

} // namespace ExportHandlerRegistry
