#pragma once

class ConversionSession;
class OcrImgItem;
class OcrImgModel;
class OcrProjectDb;

// The image items and the image list as rows of the project store: the one
// place that turns them into the store's rows and writes them.
//
// Every write of an item goes through here and is checked: save,
// saveWithFields, saveFields, saveField, removeField and report keep the outcome on the item: a failed
// save sets the item's saveErr to the store's reason (the item keeps its
// text in memory), a successful one clears it. saveItem, saveItemFields and
// saveModel only write; their failure reason is the store's last error.
namespace ItemStore {

// Saves the item's row (starting a project if none is open).
bool save(OcrImgItem* item);
// Saves the item's row and then its list-mode fields.
bool saveWithFields(OcrImgItem* item);
// Replaces the item's stored fields with its present ones (the whole item
// when its row may be missing or outdated).
bool saveFields(OcrImgItem* item);
// Stores the item's field at index as it now is, or its removal.
bool saveField(OcrImgItem* item, int index);
bool removeField(OcrImgItem* item, int index);
// Records the outcome of a save the caller made on this thread.
bool report(OcrImgItem* item, bool saved);

// Writes the item's row; an item that has one keeps its rowid and fields.
// The item's content left in the project stays as it is stored.
bool saveItem(OcrProjectDb* store, const OcrImgItem* item);
// The same, and the item learns that its content is stored (it may then let
// it go, see OcrImgItem::contentSaved).
bool saveItem(OcrProjectDb* store, OcrImgItem* item);
// Replaces the item's stored list-mode fields with its present ones.
bool saveItemFields(OcrProjectDb* store, const OcrImgItem* item);
// Writes the session's settings row.
bool saveSettings(OcrProjectDb* store, const ConversionSession* session);
// The same for the session under the list model.
bool saveModel(OcrProjectDb* store, const OcrImgModel* model);

} // namespace ItemStore
