#pragma once

#include "AbsTesseractResult.h"
#include "PageGeometry.h"

#include <QRunnable>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class MemoryAdmission;

// What one recognition run works from: a copy of the item's source and
// settings taken when the run was queued. The run never sees the item.
struct OcrRunRequest
{
    quint64 itemId = 0;
    quint64 runId = 0;
    QString src;
    // The file the user added; for a document page, the document its page
    // image is drawn from when missing.
    QString orgSrc;
    bool pageDewarp = false;
    bool detectTables = false;
    // The "+"-joined recognition language string.
    QString languages;
    // The page is decoded at 1/reduceBy of its width and height (a page
    // larger than the memory budget; the run sets it from its admission).
    // 0: no reduced size fits, the page is refused.
    int reduceBy = 1;
};

// What a run hands back, applied to the item (if it is still listed) on the
// session's thread.
struct OcrRunOutcome
{
    quint64 itemId = 0;
    quint64 runId = 0;
    bool ok = false;
    // The run was cancelled part-way: nothing of it is to be applied.
    bool cancelled = false;
    QString errStr;
    // What the user should know about a recognition that succeeded (a
    // file cut short, a page read at a reduced size); empty when nothing.
    QString warning;
    QString html;
    // Shared so the outcome can be copied across a queued call; only the
    // session's thread takes the results out.
    std::shared_ptr<TesseractResults> results;
    // How the page the user sees relates to the working image the results'
    // boxes are in.
    PageGeometry geometry;
};

// Shared between one queued run and the session that queued it: the
// session cancels the run through it (a run that has not started does
// nothing; a running one stops its recognition at the next poll and hands
// back a cancelled outcome).
class OcrRunTicket
{
public:
    OcrRunTicket() = default;
    OcrRunTicket(const OcrRunTicket&) = delete;
    OcrRunTicket& operator=(const OcrRunTicket&) = delete;

    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }
    const std::atomic<bool>* flag() const { return &m_cancelled; }

private:
    std::atomic<bool> m_cancelled{false};
};

// One recognition of one page on the session's pool: makes the working
// image (a name of its own, so two runs never share one), dewarps it when
// asked, recognises it and renders the HTML. It reports its start and its
// outcome through the callbacks, which are called on the worker thread and
// must pass the values on to the session's thread.
class OcrItemRun : public QRunnable
{
public:
    struct Callbacks
    {
        std::function<void(quint64 itemId, quint64 runId)> started;
        std::function<void(OcrRunOutcome)> finished;
    };

    OcrItemRun(OcrRunRequest request, std::shared_ptr<OcrRunTicket> ticket, Callbacks callbacks);
    // The run waits (on its worker) until the memory its page will take
    // fits within the admission's budget.
    void setMemoryAdmission(std::shared_ptr<MemoryAdmission> admission) { m_admission = std::move(admission); }
    void run() override;

    // The run's work on its own: usable without a pool or a session.
    static OcrRunOutcome recognise(const OcrRunRequest& request, const std::atomic<bool>* cancel = nullptr);

private:
    OcrRunRequest m_request;
    std::shared_ptr<OcrRunTicket> m_ticket;
    Callbacks m_callbacks;
    std::shared_ptr<MemoryAdmission> m_admission;
};
