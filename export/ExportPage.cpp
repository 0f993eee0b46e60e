#include "ExportPage.h"

#include "OcrImgItem.h"
#include "WordAlignment.h"

#include <QUrl>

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
        const QUrl url(page.src);
        page.pageImage = url.isLocalFile() ? url.toLocalFile() : page.src;
        item->withResults([&page](const TesseractResults& results) {
            page.workWords = PageWords::recognisedWords(results);
        });
        page.geometry = item->pageGeometry();
        page.languages = item->languageString();
        if (item->isRunning())
            page.noTextReason = QStringLiteral("not recognised");
        else if (!item->isSuc())
            page.noTextReason = QStringLiteral("recognition failed");
        pages << page;
    }
    return pages;
}

std::vector<PageWord> pageWordsAsLeft(const ExportPage& page, PageGeometry* geometry)
{
    PageGeometry g = page.geometry;
    if (!g.known() && !page.workWords.empty())
        g = PageWords::geometryOfOldResults(page.pageImage);
    std::vector<PageWord> words = page.workWords;
    for (PageWord& w : words)
        w.box = PageWords::mapToPage(w.box, g);
    if (geometry)
        *geometry = g;
    return WordAlignment::wordsAsLeft(words, page.html);
}
