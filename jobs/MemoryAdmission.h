#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>

// Keeps the recognition runs of the image list within the machine's memory.
// Each run is admitted with an estimate of what its page will take (from
// the page's pixel count) and waits until that fits beside the runs already
// admitted; large pages so run with fewer others at the same time. A page
// larger than the whole budget runs alone. Runs are admitted in the order
// they asked, so a large page is not overtaken for ever by small ones.
// A page whose estimate exceeds the whole budget is not run at its size:
// the run decodes it at a reduced size that fits (reductionToFit).
class MemoryAdmission
{
public:
    explicit MemoryAdmission(quint64 budgetBytes);

    // Blocks until bytes fit; returns the charge to hand to release().
    quint64 admit(quint64 bytes);
    void release(quint64 charge);

    quint64 budget() const { return m_budget; }
    // Bytes admitted now, and runs waiting to be admitted.
    quint64 inUse() const;
    int waiting() const;

    // What recognising one page of that many pixels takes at its peak
    // (decoding, normalisation masks, the engine and its language data); a
    // page of unknown size counts as an A4 scan at 300 dpi.
    static quint64 estimatePageBytes(qint64 pixels);
    // The pixel count of the image file, read from its header only; 0 when
    // it cannot be read.
    static qint64 pixelCount(const QString& localPath);
    // The smallest factor k (1 when the page fits as it is) such that the
    // page decoded at 1/k of its width and height fits within budgetBytes;
    // 0 when no size fits (the budget is below what the engine alone takes).
    static int reductionToFit(qint64 pixels, quint64 budgetBytes);

private:
    const quint64 m_budget;
    // Not guarded values: the bytes in use and the ticket queue change
    // together, and waiting runs sleep on the lock's condition.
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    quint64 m_used = 0;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};

// Admission for one scope: admits on construction, releases on destruction.
class MemoryAdmissionScope
{
public:
    MemoryAdmissionScope(MemoryAdmission& admission, quint64 bytes)
        : m_admission(admission), m_charge(admission.admit(bytes)) {}
    ~MemoryAdmissionScope() { m_admission.release(m_charge); }
    MemoryAdmissionScope(const MemoryAdmissionScope&) = delete;
    MemoryAdmissionScope& operator=(const MemoryAdmissionScope&) = delete;

private:
    MemoryAdmission& m_admission;
    quint64 m_charge;
};
