#include "ExportPage.h"

#include "OcrImgItem.h"
#include "WordAlignment.h"

#include <QUrl>

#include <algorithm>

ExportPage withStoredContent(const ExportPage& listed)
{
    if (!listed.contentInProject && !listed.languagesInProject)
        return listed;
    ExportPage page = listed;
    if (page.languagesInProject) {
        page.languages = OcrImgItem::readProjectLanguages(page.src);
        page.languagesInProject = false;
    }
    if (page.contentInProject) {
        page.contentInProject = false;
        TesseractResults results;
        OcrImgItem::readProjectContent(page.src, &page.html, &results, &page.geometry);
        page.workWords = PageWords::recognisedWords(results);
    }
    return page;
}

QList<ExportPage> exportPagesOf(const QList<OcrImgItem*>& items, bool deferStored)
{
    QList<ExportPage> pages;
    pages.reserve(items.size());
    for (const OcrImgItem* item : items) {
        if (!item)
            continue;
        ExportPage page;
        page.src = item->src();
        page.orgSrc = item->orgSrc();
        page.fields = item->fields();
        const QUrl url(page.src);
        page.pageImage = url.isLocalFile() ? url.toLocalFile() : page.src;
        page.contentInProject = deferStored && item->contentInProject();
        if (!page.contentInProject) {
            page.html = item->htmlResult();
            item->withResults([&page](const TesseractResults& results) {
                page.workWords = PageWords::recognisedWords(results);
            });
            page.geometry = item->pageGeometry();
        }
        // Languages not read yet are read by the export, not here.
        page.languagesInProject = deferStored && item->detailsInProject();
        if (!page.languagesInProject)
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
    std::vector<PageWord> out = WordAlignment::wordsAsLeft(words, page.html);
    // Words placed in a margin stay on the page.
    if (g.known()) {
        const QRectF pageRect(0, 0, g.pageWidth, g.pageHeight);
        for (PageWord& w : out) {
            if (w.box.isEmpty())
                continue;
            QRectF clipped = w.box.intersected(pageRect);
            if (clipped.isEmpty()) {
                const double x = std::clamp(w.box.left(), 0.0, g.pageWidth - 1.0);
                const double y = std::clamp(w.box.top(), 0.0, g.pageHeight - 1.0);
                clipped = QRectF(x, y, 1, std::max(1.0, std::min(w.box.height(), g.pageHeight - y)));
            }
            w.box = clipped;
        }
    }
    return out;
}
