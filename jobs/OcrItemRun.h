#pragma once

#include <QRunnable>

#include <memory>

class MemoryAdmission;
class OcrImgItem;

// One recognition of one item, run by the image list's thread pool: makes
// the working image, recognises it, renders the HTML, updates the item and
// saves it into the open project. The item outlives the run.
class OcrItemRun : public QRunnable
{
public:
    explicit OcrItemRun(OcrImgItem* item);
    // The run waits (on its worker) until the memory its page will take
    // fits within the admission's budget.
    void setMemoryAdmission(std::shared_ptr<MemoryAdmission> admission) { m_admission = std::move(admission); }
    void run() override;

private:
    bool pipeline();

    OcrImgItem* m_item;
    std::shared_ptr<MemoryAdmission> m_admission;
};
