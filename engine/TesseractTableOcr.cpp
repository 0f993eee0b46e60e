#include "TesseractTableOcr.h"

#include "RecognitionCancel.h"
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

// A cell's text is read from the cell alone: its rectangle inset by
// kCellInset pixels (off the place of the removed rulings) and set on white
// paper kCellPad pixels wide, as the engine reads best, with nothing of the
// neighbouring cells or rulings in view.
constexpr int32_t kCellInset = 3;
constexpr int32_t kCellPad = 12;

// The word's text without the bars that a ruling's remains read as; empty
// when nothing else is left.
std::string withoutRulingBars(const std::string& text)
{
    const size_t first = text.find_first_not_of('|');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of('|');
    return text.substr(first, last - first + 1);
}

std::vector<TesseractWord> cellWords(tesseract::TessBaseAPI& engine, Pix* page, const TableCellRect& rect)
{
    const int32_t left = std::min(rect.left, rect.right) + kCellInset;
    const int32_t top = std::min(rect.top, rect.bottom) + kCellInset;
    const int32_t width = std::abs(rect.right - rect.left) - 2 * kCellInset;
    const int32_t height = std::abs(rect.bottom - rect.top) - 2 * kCellInset;
    std::vector<TesseractWord> words;
    if (width < 4 || height < 4)
        return words;
    BOX* box = boxCreate(left, top, width, height);
    PixPtr clipped(pixClipRectangle(page, box, nullptr));
    boxDestroy(&box);
    if (!clipped)
        return words;
    l_uint32 white = 0;
    pixGetBlackOrWhiteVal(clipped.get(), L_GET_WHITE_VAL, &white);
    PixPtr padded(pixAddBorder(clipped.get(), kCellPad, white));
    if (!padded)
        return words;
    engine.SetImage(padded.get());
    std::vector<TesseractWord> read;
    tesseract_collectwords(engine, read);
    const int32_t dx = left - kCellPad;
    const int32_t dy = top - kCellPad;
    for (TesseractWord& word : read) {
        word.text = withoutRulingBars(word.text);
        if (word.text.empty())
            continue;
        word.left += dx;
        word.right += dx;
        word.top += dy;
        word.bottom += dy;
        words.push_back(std::move(word));
    }
    return words;
}

// Every cell is recognised on its own; cells without words stay in the table.
std::unique_ptr<TesseractTableResult> recogniseTable(tesseract::TessBaseAPI& engine, Pix* page,
                                                     const DetectedTable& table)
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
            cell.block.words = cellWords(engine, page, rect);
            cells.push_back(std::move(cell));
        }
        result->rows.push_back(std::move(cells));
    }
    // The strips after the table are read from the page again.
    engine.SetImage(page);
    return result;
}

} // namespace

std::vector<TablePageStep> plan_table_page(const DetectedTables& sortedTables, int32_t pageWidth,
                                           int32_t pageHeight)
{
    std::vector<TablePageStep> steps;
    auto strip = [&steps](int32_t left, int32_t top, int32_t width, int32_t height) {
        steps.push_back({left, top, width, height, -1});
    };
    const int32_t W = pageWidth - 2;
    const int32_t H = pageHeight - 2;
    int32_t previousBottom = 0;
    for (const TableBand& band : group_table_bands(sortedTables)) {
        if (band.top - previousBottom > kMinStrip)
            strip(0, previousBottom, W, band.top - previousBottom);
        int32_t cursor = 0;
        for (size_t index : band.tables) {
            const DetectedTable& table = sortedTables[index];
            if (table.left - cursor > kMinStrip)
                strip(cursor, table.top, table.left - cursor, table.bottom - table.top);
            steps.push_back({table.left, table.top, table.right - table.left, table.bottom - table.top, int(index)});
            cursor = table.right;
        }
        if (W - cursor > kMinStrip)
            strip(cursor, band.top, W - cursor, band.bottom - band.top);
        previousBottom = band.bottom;
    }
    if (H - previousBottom > kMinStrip)
        strip(0, previousBottom, W, H - previousBottom);
    return steps;
}

namespace {

// Recognises the cleaned page step by step: strips into blocks (kept when
// they hold a word), tables cell by cell.
void recogniseSteps(tesseract::TessBaseAPI& engine, Pix* page, const DetectedTables& tables,
                    const std::vector<TablePageStep>& steps, TesseractResults& results)
{
    for (const TablePageStep& step : steps) {
        if (step.table >= 0)
            results.push_back(recogniseTable(engine, page, tables[size_t(step.table)]));
        else
            appendStrip(engine, results, step.left, step.top, step.width, step.height);
    }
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
                                      const char* cleanPath, std::string* err, const std::atomic<bool>* cancel)
{
    const RecognitionCancelScope scope(cancel);
    // A failure inside detection shows up as a page without tables.
    DetectedTables tables;
    detect_tables(imagePath, cleanPath, tables);
    sort_tables_for_reading(tables);
    if (tables.empty())
        return tesseract_img2html(tdataPath, langs, imagePath, err, cancel);

    TesseractResults results;
    try {
        TessEngineLoan engine(tdataPath, langs);
        // The cleaned page, without rulings, is what gets recognised.
        PixPtr pix(pixRead(cleanPath));
        if (!pix)
            throw std::runtime_error("pixRead failed.");
        engine->SetImage(pix.get());
        recogniseSteps(*engine, pix.get(), tables, plan_table_page(tables, pixGetWidth(pix.get()), pixGetHeight(pix.get())),
                       results);
        if (RecognitionCancelScope::cancelled())
            throw std::runtime_error("cancelled");
        engine.giveBack();
    } catch (const std::exception& e) {
        if (RecognitionCancelScope::cancelled())
            results.clear();
        if (err)
            *err = std::string("tesseract_tbimg2html failed. ") + e.what();
    } catch (...) {
        if (err)
            *err = "tesseract_tbimg2html failed. ";
    }
    return results;
}
