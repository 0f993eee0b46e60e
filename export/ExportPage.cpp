#include "ExportPage.h"

#include "OcrImgItem.h"

QList<ExportPage> exportPagesOf(const QList<OcrImgItem*>& items)
{
    QList<ExportPage> pages;
    pages.reserve(items.size());
    for (const OcrImgItem* item : items) {
        if (!item)
            continue;
        ExportPage page;
        page.src = item->src();
        page.orgSrc = item->orgSrc();
        page.html = item->htmlResult();
        page.fields = item->fields();
        if (item->isRunning())
            page.noTextReason = QStringLiteral("not recognised");
        else if (!item->isSuc())
            page.noTextReason = QStringLiteral("recognition failed");
        pages << page;
    }
    return pages;
}
