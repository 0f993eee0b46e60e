#include "MemoryAdmission.h"

#include <QImageReader>
#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr quint64 kMiB = 1024 * 1024;
// Measured (the big-pages benchmark): one recognition grows the process by
// 80, 302 and 1443 MiB for pages of 10, 50 and 144 megapixels. The
// normalisation peaks at about 6 bytes per pixel (the page, its text mask
// and the mask's 4-byte component labels); a page it shrinks is recognised
// in less. A page whose lines it cannot measure keeps its size, and the
// engine then holds about 10 bytes per pixel of it (the 144-megapixel page
// of the benchmark, whose letters are too far apart to merge into lines).
// The size alone cannot tell the two apart, so the estimate stays at the
// larger.
constexpr quint64 kBaseBytes = 64 * kMiB;
constexpr quint64 kBytesPerPixel = 11;
constexpr qint64 kUnknownPixels = 2480LL * 3508;

} // namespace

MemoryAdmission::MemoryAdmission(quint64 budgetBytes)
    : m_budget(std::max<quint64>(budgetBytes, 1))
{
}

quint64 MemoryAdmission::admit(quint64 bytes)
{
    // A page larger than the budget is charged the whole budget: it runs
    // alone, and nothing else is admitted beside it.
    const quint64 charge = std::min(std::max<quint64>(bytes, 1), m_budget);
    QMutexLocker lock(&m_mutex);
    const quint64 ticket = m_nextTicket++;
    while (ticket != m_serving || m_used + charge > m_budget)
        m_changed.wait(&m_mutex);
    m_used += charge;
    ++m_serving;
    m_changed.wakeAll();
    return charge;
}

void MemoryAdmission::release(quint64 charge)
{
    QMutexLocker lock(&m_mutex);
    m_used -= std::min(charge, m_used);
    m_changed.wakeAll();
}

quint64 MemoryAdmission::inUse() const
{
    QMutexLocker lock(&m_mutex);
    return m_used;
}

int MemoryAdmission::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_nextTicket - m_serving);
}

quint64 MemoryAdmission::estimatePageBytes(qint64 pixels)
{
    if (pixels <= 0)
        pixels = kUnknownPixels;
    return kBaseBytes + static_cast<quint64>(pixels) * kBytesPerPixel;
}

int MemoryAdmission::reductionToFit(qint64 pixels, quint64 budgetBytes)
{
    if (estimatePageBytes(pixels) <= budgetBytes)
        return 1;
    if (budgetBytes <= kBaseBytes + kBytesPerPixel)
        return 0;
    for (qint64 k = 2; k * k <= pixels; ++k) {
        const qint64 reduced = std::max<qint64>(1, pixels / (k * k));
        if (estimatePageBytes(reduced) <= budgetBytes)
            return int(k);
    }
    return 0;
}

qint64 MemoryAdmission::pixelCount(const QString& localPath)
{
    QImageReader reader(localPath);
    const QSize size = reader.size();
    if (!size.isValid())
        return 0;
    return static_cast<qint64>(size.width()) * size.height();
}
