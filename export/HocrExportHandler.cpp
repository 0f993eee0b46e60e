/*
 * Writes hOCR by building on the HTML handler's file handling. openFile resets the header flag, so
 * the XHTML head is written just before a file's first page. Each writeItem turns one page's
 * layout into an ocr_page div with areas, paragraphs, lines and words. finishFile closes body and
 * html only when a page was written, then lets the HTML handler finish the file.
 */
#include "HocrExportHandler.h"

#include "PageWordLayout.h"

#include <algorithm>
#include <cmath>

namespace {

QString bbox(const QRect& r)
{
    // QRect's right and bottom are inclusive, so QRect(10, 20, 30, 40) becomes "bbox 10 20 40 60".
    return QStringLiteral("bbox %1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
}

QString attr(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

void HocrExportHandler::openFile(const QString& path)
{
    HtmlExportHandler::openFile(path);
    // Kept so placePageImage can place a page image beside this file.
    m_path = path;
    m_headerWritten = false;
}

void HocrExportHandler::writeItem(const ExportPage& page, int index)
{
    // After a failure, later pages of the file are skipped.
    if (hasError())
        return;
    const PageLayout layout = pageLayoutOf(page);
    const int p = index + 1;
    QString sideFile;
    QString error;
    QString image;
    if (layout.dewarped && !sideFilesAllowed()) {
        // Its boxes are on the dewarped image, which cannot be written
        // beside the file: the page names no image (hOCR's "image" is optional).
        noteImageLeftOut();
    } else {
        image = placePageImage(layout, m_path, p, &sideFile, &error);
        // An empty image with no error just omits the image property; with an error, the whole
        // file fails.
        if (image.isEmpty() && !error.isEmpty()) {
            fail(error);
            return;
        }
    }
    if (!sideFile.isEmpty())
        addSideFile(sideFile);
    // Lines of a page stored turned run turned in the image.
    const QString angle = layout.textAngle ? QStringLiteral("; textangle %1").arg(layout.textAngle) : QString();
    QString out;
    // The header is written once per file and takes the first page's language for xml:lang.
    if (!m_headerWritten) {
        out += QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"%1\" lang=\"%1\">\n<head>\n<title></title>\n"
                   "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"/>\n"
                   "<meta name=\"ocr-system\" content=\"img2text\"/>\n"
                   "<meta name=\"ocr-capabilities\" content=\"ocr_page ocr_carea ocr_par ocr_line ocrx_word "
                   "ocrp_wconf ocrp_lang\"/>\n</head>\n<body>\n")
                   .arg(attr(layout.language));
        m_headerWritten = true;
    }
    // Quotes in the escaped path get a backslash inside the quoted value, so a"b.png becomes
    // a\&quot;b.png.
    const QString imageProperty =
        image.isEmpty() ? QString()
                        : QStringLiteral("image &quot;%1&quot;; ")
                              .arg(attr(image).replace(QLatin1String("&quot;"), QLatin1String("\\&quot;")));
    // The page bbox covers the whole image from its origin.
    out += QStringLiteral("<div class=\"ocr_page\" id=\"page_%1\" title=\"%2%3; ppageno %4\">\n")
               .arg(p)
               .arg(imageProperty, bbox(QRect(QPoint(0, 0), layout.imageSize)))
               .arg(layout.documentPage > 0 ? layout.documentPage - 1 : index);
    // The counters run across the whole page and are not reset per area, so line and word ids stay
    // unique within a page.
    int areaNo = 0;
    int lineNo = 0;
    int wordNo = 0;
    for (const PageLayoutArea& area : layout.areas) {
        ++areaNo;
        out += QStringLiteral("<div class=\"ocr_carea\" id=\"block_%1_%2\" title=\"%3\">\n"
                              "<p class=\"ocr_par\" id=\"par_%1_%2\" lang=\"%4\" title=\"%3\">\n")
                   .arg(p)
                   .arg(areaNo)
                   .arg(bbox(area.box), attr(layout.language));
        for (const PageLayoutLine& line : area.lines) {
            ++lineNo;
            out += QStringLiteral("<span class=\"ocr_line\" id=\"line_%1_%2\" title=\"%3%4\">")
                       .arg(p)
                       .arg(lineNo)
                       .arg(bbox(line.box), angle);
            bool first = true;
            for (const PageWord* w : line.words) {
                ++wordNo;
                if (!first)
                    out += QLatin1Char(' ');
                first = false;
                // Confidence is clamped to 0..100 and rounded, so 97.6 gives 98 and -3 gives 0.
                out += QStringLiteral("<span class=\"ocrx_word\" id=\"word_%1_%2\" title=\"%3; x_wconf %4\">%5</span>")
                           .arg(p)
                           .arg(wordNo)
                           .arg(bbox(imageBox(layout, w->box)))
                           .arg(int(std::lround(std::clamp(w->confidence, 0.0, 100.0))))
                           .arg(w->text.toHtmlEscaped());
            }
            out += QStringLiteral("</span>\n");
        }
        out += QStringLiteral("</p>\n</div>\n");
    }
    out += QStringLiteral("</div>\n");
    // Each page is written whole, as UTF-8.
    writeBytes(out.toUtf8());
}

void HocrExportHandler::finishFile()
{
    // A file with no page written gets no header and therefore no closing tags.
    if (m_headerWritten)
        writeBytes(QByteArrayLiteral("</body>\n</html>\n"));
    HtmlExportHandler::finishFile();
}
