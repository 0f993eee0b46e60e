#include "TesseractTableOcr.h"

#include "TesseractBlockResult.h"
#include "TesseractOcr.h"
#include "TesseractTableResult.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Strips around tables are recognised only when more than this many pixels
// wide (or high).
constexpr int32_t kMinStrip = 50;

// Recognises one rectangle of the engine's image into words.
std::vector<TesseractWord> wordsIn(tesseract::TessBaseAPI& engine, int32_t left, int32_t top, int32_t width,
                                   int32_t height)
{
    engine.SetRectangle(left, top, width, height);
    std::vector<TesseractWord> words;
    tesseract_collectwords(engine, words);
    return words;
}

// A text strip becomes a result only when it holds a word.
void appendStrip(tesseract::TessBaseAPI& engine, TesseractResults& results, int32_t left, int32_t top,
                 int32_t width, int32_t height)
{
    std::vector<TesseractWord> words = wordsIn(engine, left, top, width, height);
    if (!words.empty())
        results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
}

// Every cell is recognised on its own; cells without words stay in the table.
std::unique_ptr<TesseractTableResult> recogniseTable(tesseract::TessBaseAPI& engine, const DetectedTable& table)
{
    auto result = std::make_unique<TesseractTableResult>();
    result->rowBounds = table.rowBounds;
    result->colBounds = table.colBounds;
    for (const DetectedTableRow& row : table.rows) {
        std::vector<TesseractTableCell> cells;
        for (const TableCellRect& rect : row.cells) {
            TesseractTableCell cell;
            cell.colspan = rect.colspan;
            cell.rowspan = rect.rowspan;
            cell.width = std::abs(rect.right - rect.left);
            cell.block.words = wordsIn(engine, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
            cells.push_back(std::move(cell));
        }
        result->rows.push_back(std::move(cells));
    }
    return result;
}

// Recognises the cleaned page band by band: the strip above a band, then
// each table with the strip to its left, then the strip right of the band;
// finally the strip below the last band.
void recogniseBands(tesseract::TessBaseAPI& engine, const DetectedTables& tables,
                    const std::vector<TableBand>& bands, int32_t pageWidth, int32_t pageHeight,
                    TesseractResults& results)
{
    const int32_t W = pageWidth - 2;
    const int32_t H = pageHeight - 2;
    int32_t previousBottom = 0;
    for (const TableBand& band : bands) {
        if (band.top - previousBottom > kMinStrip)
            appendStrip(engine, results, 0, previousBottom, W, band.top - previousBottom);
        int32_t cursor = 0;
        for (size_t index : band.tables) {
            const DetectedTable& table = tables[index];
            if (table.left - cursor > kMinStrip)
                appendStrip(engine, results, cursor, table.top, table.left - cursor, table.bottom - table.top);
            results.push_back(recogniseTable(engine, table));
            cursor = table.right;
        }
        if (W - cursor > kMinStrip)
            appendStrip(engine, results, cursor, band.top, W - cursor, band.bottom - band.top);
        previousBottom = band.bottom;
    }
    if (H - previousBottom > kMinStrip)
        appendStrip(engine, results, 0, previousBottom, W, H - previousBottom);
}

} // namespace

void sort_tables_for_reading(DetectedTables& tables)
{
    std::stable_sort(tables.begin(), tables.end(), [](const DetectedTable& a, const DetectedTable& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
}

std::vector<TableBand> group_table_bands(const DetectedTables& sortedTables)
{
    std::vector<TableBand> bands;
    for (size_t i = 0; i < sortedTables.size(); ++i) {
        const DetectedTable& t = sortedTables[i];
        if (bands.empty() || bands.back().top != t.top) {
            bands.push_back({t.top, t.left, t.bottom, t.right, {i}});
            continue;
        }
        TableBand& band = bands.back();
        band.left = std::min(band.left, t.left);
        band.right = std::max(band.right, t.right);
        band.bottom = std::max(band.bottom, t.bottom);
        band.tables.push_back(i);
    }
    return bands;
}

TesseractResults tesseract_tbimg2html(const char* tdataPath, const char* langs, const char* imagePath,
                                      const char* cleanPath, std::string* err)
{
    // A failure inside detection shows up as a page without tables.
    DetectedTables tables;
    detect_tables(imagePath, cleanPath, tables);
    sort_tables_for_reading(tables);
    if (tables.empty())
        return tesseract_img2html(tdataPath, langs, imagePath, err);

    TesseractResults results;
    try {
        TessBaseApiPtr engine = initTessEngine(tdataPath, langs);
        // The cleaned page, without rulings, is what gets recognised.
        PixPtr pix(pixRead(cleanPath));
        if (!pix)
            throw std::runtime_error("pixRead failed.");
        engine->SetImage(pix.get());
        recogniseBands(*engine, tables, group_table_bands(tables), pixGetWidth(pix.get()),
                       pixGetHeight(pix.get()), results);
    } catch (const std::exception& e) {
        if (err)
            *err = std::string("tesseract_tbimg2html failed. ") + e.what();
    } catch (...) {
        if (err)
            *err = "tesseract_tbimg2html failed. ";
    }
    return results;
}
