#pragma once

#include <QObject>
#include <QTimer>

class OcrImgModel;

// Keeps the window's heap from holding on to memory it has freed.
//
// The window frees large blocks all the time: decoded images of the image
// pane and the thumbnails, the rows of a project read on the load thread
// and the old list when another project comes. The C library's allocator
// keeps freed blocks for reuse: by default blocks above its mmap threshold
// go back to the system at once, but the threshold rises to the size of
// every such block freed, so after the first page image the next ones stay
// in the heap; and what worker threads freed stays in their arenas. Both
// count as resident memory until the process ends.
class HeapUpkeep : public QObject
{
    Q_OBJECT

public:
    // Fixes the mmap threshold, so that every block of an image's size
    // (256 KiB and more) is handed back the moment it is freed. Call once
    // at start, before other threads run.
    static void tuneAllocator();

    // Hands memory freed in the heap and in every thread's arena back to the
    // system (malloc_trim). Runs on a worker: the walk over the arenas may
    // wait for their locks, which the window's thread must not.
    static void returnFreedMemory();

    // Returns freed memory once the list has settled after a big change
    // (a load ended, rows removed, details filled in): changes in a burst
    // count once, a second after the last of them.
    explicit HeapUpkeep(OcrImgModel* model, QObject* parent = nullptr);

    // How many times memory was handed back (for tests).
    int returns() const { return m_returns; }

private:
    void changed();

    QTimer m_settle;
    int m_returns = 0;
};
