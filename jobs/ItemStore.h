#pragma once

class OcrImgItem;
class OcrImgModel;
class OcrProjectDb;

// The image items and the image list as rows of the project store: the one
// place that turns them into the store's rows and writes them.
//
// save, saveWithFields and report keep the outcome on the item: a failed
// save sets the item's saveErr to the store's reason (the item keeps its
// text in memory), a successful one clears it. saveItem, saveItemFields and
// saveModel only write; their failure reason is the store's last error.
namespace ItemStore {

// Saves the item's row (starting a project if none is open).
bool save(OcrImgItem* item);
// Saves the item's row and then its list-mode fields.
bool saveWithFields(OcrImgItem* item);
// Records the outcome of a save the caller made on this thread.
bool report(OcrImgItem* item, bool saved);

// Writes the item's row; an item that has one keeps its rowid and fields.
bool saveItem(OcrProjectDb* store, const OcrImgItem* item);
// Replaces the item's stored list-mode fields with its present ones.
bool saveItemFields(OcrProjectDb* store, const OcrImgItem* item);
// Writes the list's settings row.
bool saveModel(OcrProjectDb* store, const OcrImgModel* model);

} // namespace ItemStore
