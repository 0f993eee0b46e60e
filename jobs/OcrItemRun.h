#pragma once

#include <QRunnable>

class OcrImgItem;

// One recognition of one item, run by the image list's thread pool: makes
// the working image, recognises it, renders the HTML, updates the item and
// saves it into the open project. The item outlives the run.
class OcrItemRun : public QRunnable
{
public:
    explicit OcrItemRun(OcrImgItem* item);
    void run() override;

private:
    bool pipeline();

    OcrImgItem* m_item;
};
