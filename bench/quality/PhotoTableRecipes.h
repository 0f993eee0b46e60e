#pragma once

#include <QString>
#include <QStringList>

// Recipes of photographed and tabular pages, recognised the way an image row
// recognises them (working image, dewarping when the recipe asks for it,
// table detection when it asks for it) and, in the same run, by the tesseract
// program with --psm 6 and --psm 3 on the same originals:
// - "photo-curved", "photo-curved-dewarp": drawn A4 pages photographed bent
//   across their lines, blurred as a phone's lens blurs them, saved as JPEG
//   (one as PNG), in twelve kinds of bend, blur, resolution, JPEG quality and
//   light; "photo-heldout", "photo-heldout-dewarp": eight further kinds, kept
//   apart to check what was chosen on the first ones (run with --pages 12
//   and --pages 8 to see every kind);
// - "table-jpeg", "table-skew": pages with ruled tables whose header spans
//   every column, saved as low-quality JPEG, or turned by 2 degrees.
// Prints per recipe the character error rates, for tables the share of cells
// found with the right row, column and spans and the cell-text error rate,
// and the CPU time per page against --psm 6. With --verbose, per page; with
// PHOTOTABLE_DUMP set to a folder, the drawn and read texts go there. Studies
// of the photos: PHOTOTABLE_SCALES (factors, e.g. "1,0.8,0.65,0.5") reads each
// photo at those scales of the original as well (PHOTOTABLE_STUDY_CLI: and
// the program on each); PHOTOTABLE_MEASURE_ONLY prints the line measures
// without reading (PHOTOTABLE_FLAT: of the same page photographed flat, too;
// with PHOTOTABLE_DUMP, the photos, the flat ones and the texts are kept there);
// PHOTOTABLE_FIRST=N starts at the N-th page.
namespace phototable {

// The names of the recipes, in the order they run.
QStringList recipeNames();

// Runs the recipes named in only (all of them when only is empty) with
// pageCount pages each, files in dir. Returns false when a recognition failed.
bool runRecipes(const QString& dir, int pageCount, const QStringList& only, bool verbose);

} // namespace phototable
