#pragma once

#include "AbsTesseractResult.h"

#include <QString>

#include <atomic>
#include <string>

// The name of the cleaned page (the page without rulings) that table
// detection writes next to the working image: its path with "_tabla.jpg"
// appended.
QString cleanedPagePath(const QString& workPath);

// Recognises the working image with table detection (tesseract_tbimg2html)
// and deletes the cleaned page afterwards, whatever happens, so no
// temporary file outlives the run. tdataPath and langs as for the engine's
// entry points; err receives the engine's failure text.
TesseractResults recogniseWithTables(const char* tdataPath, const char* langs, const QString& workPath,
                                     std::string* err, const std::atomic<bool>* cancel = nullptr);
