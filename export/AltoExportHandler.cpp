/*
 * Writes recognised pages as one ALTO XML document per file. It relies on the HTML base handler
 * for opening, writing bytes and closing. openFile resets the state, and the first writeItem
 * writes the XML prolog, the one Description and the opening Layout tag. Each writeItem then
 * appends one Page element and sends it out at once. finishFile closes Layout and alto only when a
 * header went out, then lets the base finish the file.
 */
#include "AltoExportHandler.h"

#include "PageWordLayout.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// QRect width and height count both edges, so a box from left 10 to right 19 gives HPOS 10 and
// WIDTH 10.
QString box(const QRect& r)
{
    return QStringLiteral("HPOS=\"%1\" VPOS=\"%2\" WIDTH=\"%3\" HEIGHT=\"%4\"")
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height());
}

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

void AltoExportHandler::openFile(const QString& path)
{
    // The base opens the file; the flag is reset so every file opened gets its own header.
    HtmlExportHandler::openFile(path);
    m_path = path;
    m_headerWritten = false;
}

void AltoExportHandler::writeItem(const ExportPage& page, int index)
{
    if (hasError())
        return;
    const PageLayout layout = pageLayoutOf(page);
    // ALTO IDs and the fallback image number count from 1, so index 0 writes page_1.
    const int p = index + 1;
    // The one Description names the first page's image only.
    QString image;
    if (!m_headerWritten && layout.dewarped && !sideFilesAllowed()) {
        // Its boxes are on the dewarped image, which cannot be written
        // beside the file: the Description names no image (its
        // sourceImageInformation is optional).
        noteImageLeftOut();
    } else if (!m_headerWritten) {
        QString sideFile;
        QString error;
        // An empty name with no error means there is no image to name, and the page still goes
        // out; an empty name with an error ends the export.
        image = placePageImage(layout, m_path, p, &sideFile, &error);
        if (image.isEmpty() && !error.isEmpty()) {
            fail(error);
            return;
        }
        if (!sideFile.isEmpty())
            addSideFile(sideFile);
    }
    // The blocks of a page stored turned stand turned in the image.
    const QString rotation = layout.textAngle ? QStringLiteral(" ROTATION=\"%1\"").arg(layout.textAngle) : QString();
    QString out;
    if (!m_headerWritten) {
        out += QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v4#\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xsi:schemaLocation=\"http://www.loc.gov/standards/alto/ns-v4# "
                   "http://www.loc.gov/standards/alto/v4/alto-4-2.xsd\">\n"
                   "<Description>\n<MeasurementUnit>pixel</MeasurementUnit>\n"
                   "%1"
                   "<OCRProcessing ID=\"OCR_0\">\n<ocrProcessingStep>\n<processingSoftware>\n"
                   "<softwareName>img2text</softwareName>\n</processingSoftware>\n</ocrProcessingStep>\n"
                   "</OCRProcessing>\n</Description>\n<Layout>\n")
                   .arg(image.isEmpty() ? QString()
                                        : QStringLiteral("<sourceImageInformation>\n<fileName>%1</fileName>\n"
                                                         "</sourceImageInformation>\n")
                                              .arg(esc(image)));
        m_headerWritten = true;
    }
    // PrintSpace is the union of all area boxes; a page with no areas leaves it null, so it falls
    // back to the whole image.
    const QRect pageBox(QPoint(0, 0), layout.imageSize);
    QRect printSpace;
    for (const PageLayoutArea& area : layout.areas)
        printSpace = printSpace.united(area.box);
    if (printSpace.isNull())
        printSpace = pageBox;
    // A document's page counts in the document the file names.
    out += QStringLiteral("<Page ID=\"page_%1\" PHYSICAL_IMG_NR=\"%5\" WIDTH=\"%2\" HEIGHT=\"%3\">\n"
                          "<PrintSpace %4>\n")
               .arg(p)
               .arg(layout.imageSize.width())
               .arg(layout.imageSize.height())
               .arg(box(printSpace))
               .arg(layout.documentPage > 0 ? layout.documentPage : p);
    // These counters run on across areas and lines within a page, so line_1_3 may be the first
    // line of the second block; together with the page number this keeps IDs unique in the file.
    int areaNo = 0;
    int lineNo = 0;
    int wordNo = 0;
    for (const PageLayoutArea& area : layout.areas) {
        ++areaNo;
        out += QStringLiteral("<TextBlock ID=\"block_%1_%2\" %3%4 LANG=\"%5\">\n")
                   .arg(p)
                   .arg(areaNo)
                   .arg(box(area.box), rotation, esc(layout.language));
        for (const PageLayoutLine& line : area.lines) {
            ++lineNo;
            out += QStringLiteral("<TextLine ID=\"line_%1_%2\" %3>\n").arg(p).arg(lineNo).arg(box(line.box));
            const PageWord* previous = nullptr;
            for (const PageWord* w : line.words) {
                ++wordNo;
                // The stored word boxes are on the upright page; imageBox maps them into the
                // pixels of the image the Description names.
                const QRect r = imageBox(layout, w->box);
                if (previous) {
                    // The gap after the previous word along the line, on
                    // the upright page, placed in the image.
                    const QRect prev = pixelBox(previous->box);
                    const QRect here = pixelBox(w->box);
                    // Overlapping words give a negative gap, which is clamped to 0. Example: a
                    // previous word ending at x 99 and this one starting at 110 give WIDTH 10,
                    // with the space starting at x 100.
                    const int gap = std::max(0, here.left() - prev.right() - 1);
                    // The space box is at least one pixel wide, so a zero gap still maps to a real
                    // point in the image.
                    const QRect space =
                        imageBox(layout, QRectF(prev.right() + 1, prev.top(), std::max(gap, 1), prev.height()));
                    out += QStringLiteral("<SP WIDTH=\"%1\" HPOS=\"%2\" VPOS=\"%3\"/>\n")
                               .arg(gap)
                               .arg(space.left())
                               .arg(space.top());
                }
                out += QStringLiteral("<String ID=\"string_%1_%2\" %3 WC=\"%4\" CONTENT=\"%5\"/>\n")
                           .arg(p)
                           .arg(wordNo)
                           .arg(box(r))
                           .arg(std::clamp(w->confidence, 0.0, 100.0) / 100.0, 0, 'f', 2)
                           .arg(esc(w->text));
                previous = w;
            }
            out += QStringLiteral("</TextLine>\n");
        }
        out += QStringLiteral("</TextBlock>\n");
    }
    out += QStringLiteral("</PrintSpace>\n</Page>\n");
    writeBytes(out.toUtf8());
}

void AltoExportHandler::finishFile()
{
    if (m_headerWritten)
        writeBytes(QByteArrayLiteral("</Layout>\n</alto>\n"));
    HtmlExportHandler::finishFile();
}
