#pragma once

#include <QMutex>
#include <QRunnable>

#include <functional>
#include <memory>

class MemoryAdmission;
class OcrImgItem;

// Shared between one queued run and the image list that queued it. The list
// withdraws the run when it removes the run's item: a withdrawn run that has
// not started does nothing, and one that is running no longer writes the
// item into the project. The list frees the item only after every ticket of
// it has been released (the release callback runs when the run is destroyed,
// on whatever thread that happens).
class OcrRunTicket
{
public:
    explicit OcrRunTicket(std::function<void()> onReleased = {});
    ~OcrRunTicket();
    OcrRunTicket(const OcrRunTicket&) = delete;
    OcrRunTicket& operator=(const OcrRunTicket&) = delete;

    // Waits for a save that is in progress, so no save follows the return.
    void withdraw();
    bool withdrawn() const;
    // Calls save unless the run was withdrawn; holds a withdrawal off meanwhile.
    void saveUnlessWithdrawn(const std::function<void()>& save);

private:
    // Not a guarded value: the lock is held across a whole save, so that a
    // withdrawal waits for it.
    mutable QMutex m_lock;
    bool m_withdrawn = false;
    std::function<void()> m_onReleased;
};

// One recognition of one item, run by the image list's thread pool: makes
// the working image, recognises it, renders the HTML, updates the item and
// saves it into the open project. The item outlives the run.
class OcrItemRun : public QRunnable
{
public:
    explicit OcrItemRun(OcrImgItem* item, std::shared_ptr<OcrRunTicket> ticket = nullptr);
    // The run waits (on its worker) until the memory its page will take
    // fits within the admission's budget.
    void setMemoryAdmission(std::shared_ptr<MemoryAdmission> admission) { m_admission = std::move(admission); }
    void run() override;

private:
    bool pipeline();

    OcrImgItem* m_item;
    std::shared_ptr<OcrRunTicket> m_ticket;
    std::shared_ptr<MemoryAdmission> m_admission;
};
