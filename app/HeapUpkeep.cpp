#include "HeapUpkeep.h"

#include "OcrImgModel.h"

#include <QThreadPool>

#include <malloc.h>

namespace {

// Blocks this large or larger are mapped on their own and unmapped when
// freed: a page image shown at its size is a few MiB, a thumbnail about
// 150 KiB; rows and strings are far smaller and stay in the heap.
constexpr int kMmapThreshold = 256 * 1024;

constexpr int kSettleMs = 1000;

} // namespace

void HeapUpkeep::tuneAllocator()
{
    // Setting it also switches off the threshold's growth.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

void HeapUpkeep::returnFreedMemory()
{
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

HeapUpkeep::HeapUpkeep(OcrImgModel* model, QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        ++m_returns;
        returnFreedMemory();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, &HeapUpkeep::changed);
    connect(model, &QAbstractItemModel::modelReset, this, &HeapUpkeep::changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, &HeapUpkeep::changed);
    connect(model, &OcrImgModel::loadingChanged, this, &HeapUpkeep::changed);
    // The details of a loaded project come in after the list.
    connect(model, &OcrImgModel::totalDoubtfulChanged, this, &HeapUpkeep::changed);
}

void HeapUpkeep::changed()
{
    m_settle.start();
}
