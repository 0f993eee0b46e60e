/*
 * Groups a prepared page's words into areas and lines, with boxes in pixels of the image as
 * stored, and decides the image name a format writes. pageLayoutOf takes the words, image and
 * turns from preparePage, switches a document's page to the document file, and builds areas and
 * lines from runs of block and line numbers.
 */
#include "PageWordLayout.h"

#include "DocumentPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

QRect pixelBox(const QRectF& box)
{
    // Floor and ceiling make the box cover every pixel the word touches, and QRect's corner points
    // are inclusive, hence the minus one. For example, left 10.2, top 5.7, right 13.3 and bottom
    // 5.8 give the box from (10,5) to (13,5): four pixels wide and one high.
    const int left = int(std::floor(box.left()));
    const int top = int(std::floor(box.top()));
    const int right = std::max(left + 1, int(std::ceil(box.right())));
    const int bottom = std::max(top + 1, int(std::ceil(box.bottom())));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect imageBox(const PageLayout& layout, const QRectF& uprightBox)
{
    return pixelBox(boxInStoredImage(uprightBox, layout.pageSize, layout.storedTurns));
}

PageLayout pageLayoutOf(const ExportPage& page)
{
    PageLayout layout;
    PreparedPage prepared = preparePage(page);
    layout.words = std::move(prepared.words);
    layout.image = prepared.image;
    layout.dewarped = prepared.dewarped;
    layout.temporary = prepared.temporary;
    if (!layout.dewarped && DocumentPages::isDocumentPage(page.src, page.orgSrc)) {
        // A document's page is drawn into a temporary folder for recognition
        // and removed after it; the file names the document and the page in
        // it, whose pixels the boxes are in.
        const QUrl document(page.orgSrc);
        layout.image = document.isLocalFile() ? document.toLocalFile() : page.orgSrc;
        layout.documentPage = DocumentPages::pageNumberOf(page.src);
    }
    layout.pageSize = prepared.pageSize;
    layout.storedTurns = prepared.storedTurns;
    // For example, an upright page of 2000×3000 stored with one quarter turn is a 3000×2000 image.
    layout.imageSize = prepared.storedTurns % 2 ? prepared.pageSize.transposed() : prepared.pageSize;
    layout.textAngle = 90 * prepared.storedTurns;
    // Only the first entry of a "+"-joined list counts, so "deu+eng" gives "deu".
    layout.language = page.languages.section(QLatin1Char('+'), 0, 0);
    if (layout.language.isEmpty())
        layout.language = QStringLiteral("eng");
    // Lines hold pointers into layout.words, so they stay valid only while that vector is not
    // reallocated. previous is the last word kept, so a skipped word splits neither an area nor a
    // line.
    const PageWord* previous = nullptr;
    for (const PageWord& w : layout.words) {
        if (w.box.isEmpty() || w.text.isEmpty())
            continue;
        const QRect box = imageBox(layout, w.box);
        // A block that comes back after another block starts a new area.
        if (!previous || previous->block != w.block) {
            layout.areas.emplace_back();
            layout.areas.back().box = box;
        }
        PageLayoutArea& area = layout.areas.back();
        if (!previous || previous->block != w.block || previous->line != w.line) {
            area.lines.emplace_back();
            area.lines.back().box = box;
        }
        area.box = area.box.united(box);
        area.lines.back().box = area.lines.back().box.united(box);
        area.lines.back().words.push_back(&w);
        previous = &w;
    }
    return layout;
}

QString placePageImage(const PageLayout& layout, const QString& outputPath, int pageNo, QString* sideFile,
                       QString* error)
{
    if (sideFile)
        sideFile->clear();
    if (!layout.dewarped)
        return layout.image;
    const QFileInfo output(outputPath);
    const QString name = QStringLiteral("%1-page%2-dewarped.jpg").arg(output.completeBaseName()).arg(pageNo);
    const QString target = output.dir().filePath(name);
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first; after
    // a failed copy the target is removed again.
    QFile::remove(target);
    if (!QFile::copy(layout.image, target)) {
        if (error)
            *error = QStringLiteral("The page image could not be written: %1").arg(target);
        QFile::remove(target);
        return QString();
    }
    if (sideFile)
        *sideFile = target;
    // For example, output "/out/book.hocr" and page 3 write "/out/book-page3-dewarped.jpg" and
    // return "book-page3-dewarped.jpg".
    return name;
}
