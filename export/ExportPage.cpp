#include "ExportPage.h"

#include "ExportLog.h"
#include "OcrImgItem.h"
#include "Platform.h"
#include "WordAlignment.h"

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace {

// Clockwise quarter turns a file's own metadata asks for (mirroring aside).
int metadataTurns(const QImageReader& reader)
{
    switch (reader.transformation()) {
    case QImageIOHandler::TransformationRotate90:
        return 1;
    case QImageIOHandler::TransformationRotate180:
        return 2;
    case QImageIOHandler::TransformationRotate270:
        return 3;
    default:
        return 0;
    }
}

QSize turned(const QSize& size, int quarterTurns)
{
    return quarterTurns % 2 ? size.transposed() : size;
}

// A recognised page whose words are in the pixels of a dewarped image: the
// item was dewarped, and its geometry is the dewarped page's own (no turn,
// no skew, no scale) with a size that is not the upright source's. A page
// whose dewarp failed keeps the geometry of its working image instead.
bool wasDewarped(const ExportPage& page, const PageGeometry& g, const QSize& uprightSource)
{
    return page.pageDewarp && g.known() && g.quarterTurns == 0 && g.skewDegrees == 0.0
           && g.pageWidth == g.workWidth && g.pageHeight == g.workHeight
           && QSize(g.pageWidth, g.pageHeight) != uprightSource;
}

} // namespace

ExportPage withStoredContent(const ExportPage& listed)
{
    if (!listed.contentInProject && !listed.languagesInProject)
        return listed;
    ExportPage page = listed;
    if (page.languagesInProject) {
        page.languages = OcrImgItem::readProjectLanguages(page.src, &page.turn);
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
        page.pageDewarp = item->pageDewarp();
        page.detectTables = item->detectTables();
        // The turn is one of the details read with the languages.
        if (!page.languagesInProject)
            page.turn = item->turn();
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

PreparedPage preparePage(const ExportPage& page)
{
    PreparedPage prepared;
    prepared.words = pageWordsAsLeft(page, &prepared.geometry);
    prepared.image = page.pageImage;
    QImageReader reader(page.pageImage);
    reader.setAutoTransform(false);
    prepared.storedSize = reader.size();
    const int ownTurns = metadataTurns(reader);
    const PageGeometry& g = prepared.geometry;
    prepared.imageTurns = g.quarterTurns;
    prepared.pageSize = g.known() ? QSize(g.pageWidth, g.pageHeight) : turned(prepared.storedSize, ownTurns);
    // A working image is made of the source turned by its metadata and then
    // by the item's turn; a dewarped page has no turn left of its own.
    const QSize uprightSource = turned(prepared.storedSize, ownTurns + page.turn);
    if (wasDewarped(page, g, uprightSource)) {
        auto temporary = std::make_shared<QTemporaryDir>(
            QDir(platform::privateTempDir()).filePath(QStringLiteral("export-XXXXXX")));
        const QString target = temporary->isValid() ? temporary->filePath(QStringLiteral("dewarped.jpg")) : QString();
        if (!target.isEmpty()
            && PageWords::remakeDewarpedPage(page.pageImage, page.turn, page.detectTables, prepared.pageSize,
                                             target)) {
            prepared.image = target;
            prepared.dewarped = true;
            prepared.temporary = std::move(temporary);
            prepared.imageTurns = 0;
            prepared.storedTurns = 0;
            prepared.storedSize = prepared.pageSize;
            return prepared;
        }
        qCWarning(lcExport) << "the dewarped page of" << page.pageImage
                            << "could not be made again; its source is exported as the page image";
    }
    prepared.storedTurns = (prepared.imageTurns + ownTurns) % 4;
    return prepared;
}

QRectF boxInStoredImage(const QRectF& box, const QSize& pageSize, int storedTurns)
{
    // The stored image turned clockwise storedTurns times is the upright
    // page, so the upright page turned counter-clockwise as often is the
    // stored image: (x, y) on a page w wide goes to (y, w - x) each time.
    QPointF a = box.topLeft();
    QPointF b = box.bottomRight();
    double w = pageSize.width();
    double h = pageSize.height();
    for (int i = 0; i < ((storedTurns % 4) + 4) % 4; ++i) {
        a = QPointF(a.y(), w - a.x());
        b = QPointF(b.y(), w - b.x());
        std::swap(w, h);
    }
    return QRectF(a, b).normalized();
}
