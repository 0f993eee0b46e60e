#pragma once

#include "AbsTesseractResult.h"
#include "PageGeometry.h"

#include <QByteArray>

// The "ocrres" byte format in which an item's results are stored in the
// project file: a Qt data stream (big-endian, doubles) holding the result
// count, then for each result its kind (1 block, 2 table) and body. A known
// page geometry follows the results as one more record of kind 3 (quarter
// turns, skew, page and working sizes); it comes last, so a reader that does
// not know the kind stops at it and still reads every result.
namespace OcrResultsBlob {

enum Kind : qint32 { BlockKind = 1, TableKind = 2, GeometryKind = 3 };

// An unknown geometry (results of old projects) writes no geometry record,
// so such a blob is byte for byte what it was before the record existed.
QByteArray write(const TesseractResults& results, const PageGeometry& geometry = PageGeometry());

// Unknown kinds are skipped. A blob that is empty, cut short or otherwise
// unreadable gives no results at all rather than half a page. geometry
// (optional) receives the stored geometry, or an unknown one when the blob
// has none.
TesseractResults read(const QByteArray& blob, PageGeometry* geometry = nullptr);

} // namespace OcrResultsBlob
