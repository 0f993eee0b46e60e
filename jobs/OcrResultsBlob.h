#pragma once

#include "AbsTesseractResult.h"

#include <QByteArray>

// The "ocrres" byte format in which an item's results are stored in the
// project file: a Qt data stream (big-endian, doubles) holding the result
// count, then for each result its kind (1 block, 2 table) and body.
namespace OcrResultsBlob {

enum Kind : qint32 { BlockKind = 1, TableKind = 2 };

QByteArray write(const TesseractResults& results);

// Unknown kinds are skipped. A blob that is empty, cut short or otherwise
// unreadable gives no results at all rather than half a page.
TesseractResults read(const QByteArray& blob);

} // namespace OcrResultsBlob
