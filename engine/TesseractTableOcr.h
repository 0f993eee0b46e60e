#pragma once

#include "AbsTesseractResult.h"
#include "TableDetect.h"

#include <atomic>
#include <string>
#include <vector>

// Recognises a working image with ruled-table detection. The tables found on
// the page (detect_tables, which writes the page without rulings to
// cleanPath) are recognised cell by cell into TesseractTableResults (each
// cell alone: inset by 3 pixels from its rulings, on white paper 12 pixels
// wide, words that are only the bars a ruling's remains read as dropped and
// such bars trimmed off the ends of words; word boxes in page pixels), and the
// text around them strip by strip (above, left, right and below each band of
// tables, when the strip is more than 50 pixels wide) into
// TesseractBlockResults, so that the results follow the page from top to
// bottom; strips without words are left out, cells without words are kept.
// All of it is recognised on the cleaned page with one engine. A page without
// tables gives exactly what tesseract_img2html gives on imagePath.
// Paths are in the local 8-bit encoding, langs a "+"-joined list of language
// keys. On failure *err becomes "tesseract_tbimg2html failed. " and the
// reason, and the results built before the failure are returned. Never
// throws; every call owns its engine and image.
TesseractResults tesseract_tbimg2html(const char* tdataPath, const char* langs, const char* imagePath,
                                      const char* cleanPath, std::string* err = nullptr,
                                      const std::atomic<bool>* cancel = nullptr);

// Tables with exactly the same top edge, recognised side by side.
struct TableBand
{
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    std::vector<size_t> tables; // indices into the sorted tables
};

// Sorts the tables by top edge, equal tops by left edge.
void sort_tables_for_reading(DetectedTables& tables);

// Groups sorted tables into bands of consecutive tables with the same top.
std::vector<TableBand> group_table_bands(const DetectedTables& sortedTables);

// One step of recognising a page with tables: a text strip (table -1) or a
// table (its index in the sorted tables), with its rectangle.
struct TablePageStep
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int table = -1;
};

// The steps for a page of the given size (the image handed to the engine)
// with sorted tables, in page order: for each band the strip above it (from
// the previous band's bottom), then for each of its tables the strip to its
// left and the table, then the strip right of the band; finally the strip
// below the last band. A strip is a step only when it is more than 50 pixels
// wide and high where the rules measure it. Strips end 2 pixels short of the
// right and bottom edges.
std::vector<TablePageStep> plan_table_page(const DetectedTables& sortedTables, int32_t pageWidth,
                                           int32_t pageHeight);
