#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QVariantList>

#include <atomic>
#include <functional>

class OcrImgItem;
class ConversionSession;
class OcrProjectDb;
class QThread;

// Reading a saved project: the settings row as plain values and the items,
// made from the store's rows on the calling thread and handed over in
// batches. Callable on a worker thread, which keeps a long load off the
// window's thread.
namespace ProjectReader {

// The project's settings row ("ocrmodel").
struct Settings
{
    bool found = false;
    bool pageDewarp = false;
    bool detectTables = false;
    int fieldCspan = 3;
    int fieldWidth = 100;
    QString mainlang;
    QStringList otherlangs;
    QDateTime createTime;
};

// An item's details as read after the list: its languages, its turn and
// the number of doubtful words of its text (the text itself is not kept).
struct Details
{
    QString src;
    QString mainlang;
    QVariantList otherlangs;
    int turn = 0;
    bool turnByUser = false;
    int doubtfulCount = 0;
};

// Reads the open project of store: settings first (handed to onSettings),
// then every item in rowid order, each created without a parent, moved to
// itemThread and handed to onBatch in lists of at most batchSize (the first
// list of at most firstBatchSize when that is given, so that the first part
// of the list can be shown soon). Only the
// list's columns are read: each item leaves its content (text, results)
// and its details (languages, turn, doubtful count) in the project, to be
// read when asked for or brought by readDetails. Returns
// false when reading failed (the store keeps the reason); the items handed
// over before the failure are complete. The callbacks run on the calling
// thread; onSettings while the store's operation lock is held, so it must
// not call the store.
bool read(OcrProjectDb* store, QThread* itemThread, int batchSize,
          const std::function<void(const Settings&)>& onSettings,
          const std::function<void(const QList<OcrImgItem*>&)>& onBatch, int firstBatchSize = 0);

// Reads the details of every item of the open project of store, batchSize
// rows at a time (other operations on the store go on between them),
// handing each batch to onBatch on the calling thread. Stops early, with
// true, when cancel is set. Returns false when reading failed.
bool readDetails(OcrProjectDb* store, int batchSize, const std::atomic_bool& cancel,
                 const std::function<void(const QList<Details>&)>& onBatch);

// Gives the details to those of items that still lack them (by src).
// cursor (optional) keeps the place in items where the next batch of a
// fill is looked for first, so that a fill costs one pass over the list.
void applyDetails(const QList<Details>& details, const QList<OcrImgItem*>& items, int* cursor = nullptr);

// Puts the settings row into the model (on the model's thread).
void applySettings(const Settings& settings, ConversionSession* session);

// Reads the open project of store into the model on the calling thread (the
// model's): its settings, then its items, appended to the model's list. The
// caller has emptied the list and announces the new rows itself. The
// details are read at once as well; the items' content stays in the
// project until asked for. Items saved
// while running are recognised again. Returns false when reading failed (the
// store keeps the reason); the items read before the failure stay listed.
bool loadInto(OcrProjectDb* store, ConversionSession* session);

} // namespace ProjectReader
