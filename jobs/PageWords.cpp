/*
 * Turns stored recognition results into numbered page words and maps their working-image boxes
 * back onto the page image. It also rebuilds the geometry for results stored without it, and
 * regenerates the dewarped page for export. recognisedWords numbers the regions and lines, and
 * pageWords applies mapToPage to each word using a PageGeometry. That geometry is the one read
 * from a results blob or, for old results, from geometryOfOldResults.
 */
#include "PageWords.h"

#include "DewarpWorkingImage.h"
#include "ImageNormalize.h"
#include "JobsLog.h"
#include "Platform.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractTableResult.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cmath>

namespace PageWords {

std::vector<PageWord> recognisedWords(const TesseractResults& results)
{
    std::vector<PageWord> out;
    // The counters run across all regions of the page and start at -1, so the first region and the
    // first line are numbered 0.
    int block = -1;
    int line = -1;
    auto addBlock = [&](const TesseractBlockResult& region) {
        std::vector<TesseractLine> lines;
        region.appendLines(lines, kDefaultGapFactor);
        // A region with no lines takes no block number, so block numbers stay consecutive.
        if (lines.empty())
            return;
        ++block;
        // Reset per region, so lines of different regions never share a number even if their
        // lineNo values match.
        int lastLineNo = -1;
        for (const TesseractLine& segment : lines) {
            // Segments of one visual line share its number and one line.
            if (segment.lineNo != lastLineNo) {
                ++line;
                lastLineNo = segment.lineNo;
            }
            for (const TesseractWord& w : segment.words) {
                PageWord word;
                word.box = QRectF(QPointF(w.left, w.top), QPointF(w.right, w.bottom));
                word.confidence = w.confidence;
                word.text = QString::fromStdString(w.text).trimmed();
                word.block = block;
                word.line = line;
                // Words that are blank after trimming are dropped, but their line has already
                // taken its number.
                if (!word.text.isEmpty())
                    out.push_back(std::move(word));
            }
        }
    };
    for (const auto& result : results) {
        if (const auto* table = dynamic_cast<const TesseractTableResult*>(result.get())) {
            for (const auto& row : table->rows) {
                for (const TesseractTableCell& cell : row)
                    addBlock(cell.block);
            }
        } else if (const auto* region = dynamic_cast<const TesseractBlockResult*>(result.get())) {
            addBlock(*region);
        }
    }
    return out;
}

QRectF mapToPage(const QRectF& workBox, const PageGeometry& g)
{
    if (!g.known())
        return workBox;
    // The ratios scale working pixels to page pixels: a page 2480 wide with a working width of
    // 1240 gives sx = 2.
    const double sx = double(g.pageWidth) / g.workWidth;
    const double sy = double(g.pageHeight) / g.workHeight;
    QRectF box(workBox.left() * sx, workBox.top() * sy, workBox.width() * sx, workBox.height() * sy);
    if (g.skewDegrees != 0.0) {
        // The page was turned counter-clockwise by the skew (on screen, y
        // pointing down); turn the box's centre back clockwise.
        const double a = -g.skewDegrees * M_PI / 180.0;
        const double cx = g.pageWidth / 2.0;
        const double cy = g.pageHeight / 2.0;
        const QPointF c = box.center();
        const double dx = c.x() - cx;
        const double dy = c.y() - cy;
        const QPointF turned(cx + dx * std::cos(a) + dy * std::sin(a), cy - dx * std::sin(a) + dy * std::cos(a));
        box.moveCenter(turned);
    }
    return box;
}

std::vector<PageWord> pageWords(const TesseractResults& results, const PageGeometry& geometry)
{
    std::vector<PageWord> words = recognisedWords(results);
    for (PageWord& w : words)
        w.box = mapToPage(w.box, geometry);
    return words;
}

PageGeometry geometryOfOldResults(const QString& imagePath)
{
    PageGeometry g;
    QImageReader reader(imagePath);
    // Without auto-transform the size is that of the stored pixels, ignoring any orientation tag,
    // matching a page that was never turned.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return g;
    g.pageWidth = size.width();
    g.pageHeight = size.height();
    // The working size defaults to the page size, which is what is kept when the line measurement
    // below fails.
    g.workWidth = size.width();
    g.workHeight = size.height();
    // Such results were made before the geometry was stored, when every
    // line height was scaled to 30 pixels and pages were never turned or
    // straightened; today's working image may be sized differently.
    int width = 0, height = 0;
    if (working_size_with_30_pixel_lines(QFile::encodeName(imagePath).constData(), &width, &height) && width > 0
        && height > 0) {
        g.workWidth = width;
        g.workHeight = height;
    }
    return g;
}

bool remakeDewarpedPage(const QString& imagePath, int quarterTurns, bool toGray, const QSize& expected,
                        const QString& targetPath)
{
    // The target is removed first, so any early return leaves nothing at targetPath.
    QFile::remove(targetPath);
    const QString tempRoot = platform::privateTempDir();
    if (tempRoot.isEmpty())
        return false;
    // The QTemporaryDir and its files are removed when dir goes out of scope, on every return
    // path.
    QTemporaryDir dir(QDir(tempRoot).filePath(QStringLiteral("dewarp-XXXXXX")));
    if (!dir.isValid())
        return false;
    // NOTE: the same request as the recognition run's, with the turn it
    // applied given rather than detected again.
    UprightRequest upright;
    upright.detectTurn = false;
    // Normalises the turn into 0..3, so -1 becomes 3 and 5 becomes 1.
    upright.quarterTurns = ((quarterTurns % 4) + 4) % 4;
    upright.straighten = true;
    const QString work = dir.filePath(QStringLiteral("work.jpg"));
    WorkingImageReport made;
    if (!make_working_image(QFile::encodeName(imagePath).constData(), QFile::encodeName(work).constData(), toGray,
                            false, 1, &made, &upright))
        return false;
    const QString dewarped = dewarpWorkingImage(work);
    // The unchanged working path comes back when no dewarped image was made, which counts as a
    // failure.
    if (dewarped == work) {
        qCWarning(lcJobs) << "the dewarped page of" << imagePath << "could not be made again";
        return false;
    }
    const QSize size = QImageReader(dewarped).size();
    // A different size means the boxes would not fit these pixels, so the page is rejected.
    if (size != expected) {
        qCWarning(lcJobs) << "the dewarped page of" << imagePath << "came out" << size << "instead of" << expected;
        return false;
    }
    // A rename can fail, for instance across file systems, so the file is copied instead; if both
    // fail, any partial target is removed.
    if (!QFile::rename(dewarped, targetPath) && !QFile::copy(dewarped, targetPath)) {
        QFile::remove(targetPath);
        return false;
    }
    return true;
}

} // namespace PageWords
