#include "ItemStore.h"

#include "OcrImgItem.h"

#include "OcrProjectDb.h"

namespace ItemStore {

bool report(OcrImgItem* item, bool saved)
{
    // The reason set on this thread: other threads' failures may have
    // replaced the store's shared last error since.
    item->setSaveErr(saved ? QString() : OcrProjectDb::threadLastError());
    return saved;
}

// The store with a project open, starting one if needed; null when none
// could be opened (the reason is then this thread's last error).
static OcrProjectDb* openStore()
{
    OcrProjectDb* store = OcrProjectDb::instance(true);
    return store->isOpen() ? store : nullptr;
}

bool save(OcrImgItem* item)
{
    OcrProjectDb* store = openStore();
    return report(item, store && store->saveItem(item));
}

bool saveWithFields(OcrImgItem* item)
{
    OcrProjectDb* store = openStore();
    const bool saved = store && store->saveItem(item) && openStore() && store->saveItemFields(item);
    return report(item, saved);
}

} // namespace ItemStore
