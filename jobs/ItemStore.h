#pragma once

class OcrImgItem;

// Saving an image item into the open project with the outcome kept on the
// item: a failed save sets the item's saveErr to the store's reason (the
// item keeps its text in memory), a successful one clears it.
namespace ItemStore {

// Saves the item's row (starting a project if none is open).
bool save(OcrImgItem* item);
// Saves the item's row and then its list-mode fields.
bool saveWithFields(OcrImgItem* item);
// Records the outcome of a save the caller made on this thread.
bool report(OcrImgItem* item, bool saved);

} // namespace ItemStore
