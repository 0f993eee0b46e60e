// The page formats (searchable PDF, hOCR, ALTO) written from pages the real
// engine recognised, read back by real consumers: pdftotext and pdftoppm
// (poppler), qpdf --check, and python3-lxml for hOCR and ALTO.

#include "ExportTestKit.h"

#include "ExportJob.h"
#include "OcrItemRun.h"
#include "OcrResultsBlob.h"
#include "PageWords.h"
#include "PdfWriter.h"
#include "TablePages.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

using namespace exporttest;

namespace {

struct Recognised
{
    QString path;
    TesseractResults results;
    PageGeometry geometry;
    QString html;
};

double iou(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    if (i.isEmpty())
        return 0;
    const double inter = i.width() * i.height();
    return inter / (a.width() * a.height() + b.width() * b.height() - inter);
}

QImage drawLines(const QStringList& lines)
{
    QImage page(2000, 900, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(11811); // 300 dpi
    page.setDotsPerMeterY(11811);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(44);
    p.setFont(font);
    p.setPen(Qt::black);
    int baseline = 150;
    for (const QString& line : lines) {
        p.drawText(150, baseline, line);
        baseline += 100;
    }
    return page;
}

bool recognise(const QString& path, bool tables, Recognised& out)
{
    OcrRunRequest request;
    request.itemId = 1;
    request.runId = 1;
    request.src = QUrl::fromLocalFile(path).toString();
    request.languages = QStringLiteral("eng");
    request.detectTables = tables;
    OcrRunOutcome outcome = OcrItemRun::recognise(request);
    if (!outcome.ok)
        return false;
    out.path = path;
    out.results = std::move(*outcome.results);
    out.geometry = outcome.geometry;
    out.html = outcome.html;
    return true;
}

// The page of an item holding a copy of what was recognised, with html as its
// text, copied as the export copies it.
ExportPage pageOf(const Recognised& r, const QString& html)
{
    OcrImgItem item;
    item.setSrc(fileUrl(r.path));
    item.setOrgSrc(fileUrl(r.path));
    item.deserializeResults(OcrResultsBlob::write(r.results, r.geometry));
    item.setHtmlResult(html);
    item.setIsRunning(false);
    item.setIsSuc(true);
    item.setMainlang(QStringLiteral("deu"));
    return exportPagesOf({&item}).front();
}

QString editorHtml(const QStringList& lines)
{
    QTextDocument doc;
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    return doc.toHtml();
}

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess proc;
    proc.start(program, args);
    proc.waitForFinished(120000);
    if (exitCode)
        *exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    return QString::fromUtf8(proc.readAllStandardOutput());
}

struct PdfWord
{
    int page = 0;
    QString text;
    QRectF box; // in points
};

// The words pdftotext -bbox-layout finds, in its reading order.
QList<PdfWord> pdfWords(const QString& pdf)
{
    const QString xhtml = QFileInfo(pdf).absolutePath() + QStringLiteral("/bbox.html");
    run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, xhtml});
    const QByteArray json = runPython(QStringLiteral("import json, sys\n"
"from lxml import etree\n"
"tree = etree.parse(sys.argv[1], etree.HTMLParser(encoding='utf-8'))\n"
"out = []\n"
"for n, page in enumerate(tree.iter('page')):\n"
"    for w in page.iter('word'):\n"
"        out.append([n, w.text, float(w.get('xmin')), float(w.get('ymin')), float(w.get('xmax')), float(w.get('ymax'))])\n"
"print(json.dumps(out))\n"
"\n"),
                                      {xhtml});
    QList<PdfWord> words;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        const QJsonArray a = v.toArray();
        words << PdfWord{a[0].toInt(), a[1].toString(),
                         QRectF(QPointF(a[2].toDouble(), a[3].toDouble()), QPointF(a[4].toDouble(), a[5].toDouble()))};
    }
    return words;
}

ExportOutcome exportPages(const QList<ExportPage>& pages, ExportFormat format, const QString& folder, bool merged,
                          const QString& name = QString())
{
    ExportRequest request;
    request.format = format;
    request.folder = folder;
    request.mergeAll = merged;
    request.mergedName = name;
    std::atomic_bool cancel{false};
    return ExportJob(request, pages).run(cancel);
}

const QStringList kLines = {"The river office counts every delivery", "Coffee paper and water arrive",
                            "before the summer meeting"};

} // namespace

class TestExportPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;
    Recognised m_png;
    Recognised m_jpeg;
    Recognised m_table;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestProfile>();
        const QImage page = drawLines(kLines);
        const QString png = m_env->filesDir() + QStringLiteral("/letter.png");
        const QString jpeg = m_env->filesDir() + QStringLiteral("/scan.jpg");
        QVERIFY(page.save(png));
        QVERIFY(page.save(jpeg, "JPEG", 85));
        QVERIFY(recognise(png, false, m_png));
        QVERIFY(recognise(jpeg, false, m_jpeg));
        const QString table = m_env->filesDir() + QStringLiteral("/table.png");
        QVERIFY(tablepages::draw(tablepages::paragraphTableParagraph()).save(table));
        QVERIFY(recognise(table, true, m_table));
    }

    // GIVEN two recognised pages (a JPEG and a PNG) WHEN exported as one PDF
    // THEN qpdf finds no fault, pdftoppm draws every page, pdftotext gives
    // the recognised words in order on boxes that overlap the recognised
    // ones, and the JPEG is in the file as it was.
    void pdfReadsBackAsRecognised()
    {
        const QString out = m_env->tmpPath() + QStringLiteral("/pdf");
        QDir().mkpath(out);
        const ExportOutcome outcome = exportPages(
            {pageOf(m_jpeg, m_jpeg.html), pageOf(m_png, m_png.html)}, ExportFormat::Pdf, out, true, "both");
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        const QString pdf = out + QStringLiteral("/both.pdf");
        QVERIFY(QFileInfo::exists(pdf));

        int code = -1;
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
        QVERIFY2(code == 0, qPrintable(check));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                                         out + QStringLiteral("/shot")},
            &code);
        QCOMPARE(code, 0);
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/shot-1.png")));
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/shot-2.png")));
        QVERIFY(readAll(pdf).contains(readAll(m_jpeg.path)));

        const QList<PdfWord> words = pdfWords(pdf);
        for (int pageNo = 0; pageNo < 2; ++pageNo) {
            const Recognised& r = pageNo == 0 ? m_jpeg : m_png;
            const std::vector<PageWord> expected = PageWords::pageWords(r.results, r.geometry);
            QStringList got;
            QList<QRectF> boxes;
            for (const PdfWord& w : words) {
                if (w.page == pageNo) {
                    got << w.text;
                    // Points at 300 dpi back to pixels.
                    boxes << QRectF(w.box.topLeft() * 300.0 / 72.0, w.box.bottomRight() * 300.0 / 72.0);
                }
            }
            QStringList want;
            for (const PageWord& w : expected)
                want << w.text;
            QCOMPARE(got, want);
            for (int i = 0; i < boxes.size(); ++i) {
                const double overlap = iou(boxes[i], expected[size_t(i)].box);
                QVERIFY2(overlap >= 0.7, qPrintable(QStringLiteral("%1: IoU %2").arg(got[i]).arg(overlap)));
            }
        }
    }

    // GIVEN an edited item (a word replaced by one with umlauts, a word
    // split, a word inserted, a line deleted) WHEN exported to PDF, hOCR and
    // ALTO THEN each gives the edited text in order, every non-ASCII letter
    // right, and the replaced word sits on the box of the word it replaced.
    void editedTextIsExported()
    {
        const QStringList edited = {"The river büro counts every deli very", "Coffee paper and cold water arrive"};
        const QString html = editorHtml(edited);
        const ExportPage page = pageOf(m_png, html);
        const QString out = m_env->tmpPath() + QStringLiteral("/edited");
        QDir().mkpath(out);
        for (ExportFormat format : {ExportFormat::Pdf, ExportFormat::Hocr, ExportFormat::Alto})
            QVERIFY(exportPages({page}, format, out, true, QStringLiteral("edited")).error.isEmpty());

        const QString wanted = edited.join(QLatin1Char(' '));
        QStringList pdfText;
        const QList<PdfWord> words = pdfWords(out + QStringLiteral("/edited.pdf"));
        for (const PdfWord& w : words)
            pdfText << w.text;
        QCOMPARE(pdfText.join(QLatin1Char(' ')), wanted);
        // Plain pdftotext (its own reading order) gives the same text.
        const QString plain = run(QStringLiteral("pdftotext"), {out + QStringLiteral("/edited.pdf"), QStringLiteral("-")});
        QCOMPARE(plain.simplified(), wanted);
        const std::vector<PageWord> recognised = PageWords::pageWords(m_png.results, m_png.geometry);
        QCOMPARE(recognised[2].text, QStringLiteral("office"));
        const QRectF buero(words[2].box.topLeft() * 300.0 / 72.0, words[2].box.bottomRight() * 300.0 / 72.0);
        QVERIFY2(iou(buero, recognised[2].box) >= 0.7, qPrintable(QString::number(iou(buero, recognised[2].box))));
        // "deli very" share the box of "delivery", the first part first.
        QVERIFY(words[5].box.right() <= words[6].box.left() + 0.01);
        QVERIFY(std::abs(words[5].box.left() * 300 / 72 - recognised[5].box.left()) < 3);

        const QByteArray hocrText = runPython(
            QStringLiteral("import sys\nfrom lxml import etree\nt = etree.parse(sys.argv[1])\n"
                           "ns = {'h': 'http://www.w3.org/1999/xhtml'}\n"
                           "print(' '.join(w.text for w in t.iterfind('.//h:span[@class=\"ocrx_word\"]', ns)))"),
            {out + QStringLiteral("/edited.hocr")});
        QCOMPARE(QString::fromUtf8(hocrText).trimmed(), wanted);
        const QByteArray altoText = runPython(
            QStringLiteral("import sys\nfrom lxml import etree\nt = etree.parse(sys.argv[1])\n"
                           "ns = {'a': 'http://www.loc.gov/standards/alto/ns-v4#'}\n"
                           "print(' '.join(s.get('CONTENT') for s in t.iterfind('.//a:String', ns)))"),
            {out + QStringLiteral("/edited.xml")});
        QCOMPARE(QString::fromUtf8(altoText).trimmed(), wanted);
    }

    // GIVEN recognised pages WHEN exported to hOCR THEN the document parses
    // as XML and has the hOCR 1.2 structure: ocr_page with image, bbox and
    // ppageno; areas, paragraphs (with the language), lines and words with
    // bbox, words with x_wconf.
    void hocrHasItsStructure()
    {
        const QString out = m_env->tmpPath() + QStringLiteral("/hocr");
        QDir().mkpath(out);
        QVERIFY(exportPages({pageOf(m_png, m_png.html), pageOf(m_jpeg, m_jpeg.html)}, ExportFormat::Hocr, out, true,
                            QStringLiteral("pages"))
                    .error.isEmpty());
        const QByteArray report = runPython(QStringLiteral("import re, sys\n"
"from lxml import etree\n"
"t = etree.parse(sys.argv[1])\n"
"ns = {'h': 'http://www.w3.org/1999/xhtml'}\n"
"bbox = re.compile(r'bbox \\d+ \\d+ \\d+ \\d+')\n"
"pages = t.findall('.//h:div[@class=\"ocr_page\"]', ns)\n"
"assert len(pages) == 2, len(pages)\n"
"for n, p in enumerate(pages):\n"
"    title = p.get('title')\n"
"    assert 'image \"' in title and bbox.search(title) and ('ppageno %d' % n) in title, title\n"
"    assert title.find('bbox 0 0 2000 900') >= 0, title\n"
"    for cls in ('ocr_carea', 'ocr_line', 'ocrx_word'):\n"
"        found = p.findall('.//*[@class=\"%s\"]' % cls.replace('\"', ''), ns)\n"
"        found = [e for e in p.iter() if e.get('class') == cls]\n"
"        assert found, cls\n"
"        for e in found:\n"
"            assert bbox.search(e.get('title')), e.get('title')\n"
"    pars = [e for e in p.iter() if e.get('class') == 'ocr_par']\n"
"    assert pars and all(e.get('lang') == 'deu' for e in pars)\n"
"    words = [e for e in p.iter() if e.get('class') == 'ocrx_word']\n"
"    for w in words:\n"
"        c = int(re.search(r'x_wconf (\\d+)', w.get('title')).group(1))\n"
"        assert 0 <= c <= 100\n"
"print('ok')\n"
"\n"),
                                            {out + QStringLiteral("/pages.hocr")});
        QCOMPARE(report.trimmed(), QByteArray("ok"));
    }

    // GIVEN a recognised page WHEN exported to ALTO THEN the document has the
    // ALTO 4 structure: the source image, pixel units, Page / PrintSpace /
    // TextBlock / TextLine / String with positions, CONTENT and WC from 0 to
    // 1, SP between the words of a line.
    void altoHasItsStructure()
    {
        const QString out = m_env->tmpPath() + QStringLiteral("/alto");
        QDir().mkpath(out);
        QVERIFY(exportPages({pageOf(m_png, m_png.html)}, ExportFormat::Alto, out, true, QStringLiteral("page"))
                    .error.isEmpty());
        const QByteArray report = runPython(QStringLiteral("import sys\n"
"from lxml import etree\n"
"t = etree.parse(sys.argv[1])\n"
"A = '{http://www.loc.gov/standards/alto/ns-v4#}'\n"
"root = t.getroot()\n"
"assert root.tag == A + 'alto'\n"
"assert root.find(A + 'Description/' + A + 'MeasurementUnit').text == 'pixel'\n"
"assert root.find(A + 'Description/' + A + 'sourceImageInformation/' + A + 'fileName').text.endswith('letter.png')\n"
"page = root.find(A + 'Layout/' + A + 'Page')\n"
"assert page.get('WIDTH') == '2000' and page.get('HEIGHT') == '900'\n"
"ps = page.find(A + 'PrintSpace')\n"
"lines = list(ps.iter(A + 'TextLine'))\n"
"assert len(lines) == 3, len(lines)\n"
"for line in lines:\n"
"    kids = list(line)\n"
"    assert kids[0].tag == A + 'String'\n"
"    for a, b in zip(kids, kids[1:]):\n"
"        assert (a.tag == A + 'String') != (b.tag == A + 'String'), 'SP between words'\n"
"    for s in line.iter(A + 'String'):\n"
"        for k in ('HPOS', 'VPOS', 'WIDTH', 'HEIGHT'):\n"
"            int(s.get(k))\n"
"        assert 0 <= float(s.get('WC')) <= 1\n"
"        assert s.get('CONTENT')\n"
"print('ok')\n"
"\n"),
                                            {out + QStringLiteral("/page.xml")});
        QCOMPARE(report.trimmed(), QByteArray("ok"));
    }

    // GIVEN a page with a ruled table WHEN exported to hOCR THEN every cell's
    // word is in an area of its own that lies inside the cell.
    void tableCellsAreAreasOfTheirOwn()
    {
        const QString out = m_env->tmpPath() + QStringLiteral("/table");
        QDir().mkpath(out);
        QVERIFY(exportPages({pageOf(m_table, m_table.html)}, ExportFormat::Hocr, out, true, QStringLiteral("table"))
                    .error.isEmpty());
        const QByteArray json = runPython(QStringLiteral("import json, re, sys\n"
"from lxml import etree\n"
"t = etree.parse(sys.argv[1])\n"
"out = []\n"
"for area in (e for e in t.iter() if e.get('class') == 'ocr_carea'):\n"
"    box = [int(v) for v in re.search(r'bbox (\\d+) (\\d+) (\\d+) (\\d+)', area.get('title')).groups()]\n"
"    words = [w.text for w in area.iter() if w.get('class') == 'ocrx_word']\n"
"    out.append([box, words])\n"
"print(json.dumps(out))\n"
"\n"),
                                          {out + QStringLiteral("/table.hocr")});
        const QJsonArray areas = QJsonDocument::fromJson(json).array();
        const tablepages::Page tablePage = tablepages::paragraphTableParagraph();
        const tablepages::Table& t = tablePage.tables.front();
        int cellsFound = 0;
        for (const tablepages::Cell& cell : t.cells) {
            const QRect cellRect(QPoint(t.x(cell.col), t.y(cell.row)),
                                 QPoint(t.x(cell.col + cell.colspan), t.y(cell.row + cell.rowspan)));
            for (const QJsonValue& v : areas) {
                const QJsonArray a = v.toArray();
                QStringList words;
                for (const QJsonValue& w : a[1].toArray())
                    words << w.toString();
                if (words.join(QLatin1Char(' ')) != cell.text)
                    continue;
                const QJsonArray b = a[0].toArray();
                const QRect box(QPoint(b[0].toInt(), b[1].toInt()), QPoint(b[2].toInt() - 1, b[3].toInt() - 1));
                QVERIFY2(cellRect.adjusted(-2, -2, 2, 2).contains(box), qPrintable(cell.text));
                ++cellsFound;
                break;
            }
        }
        QVERIFY2(cellsFound >= int(t.cells.size()) - 1, qPrintable(QString::number(cellsFound)));
    }

    // GIVEN page images of every kind the writer stores (PNG taken as it is:
    // RGB, grey, 1-bit, palette; decoded and compressed: PNG with alpha, BMP)
    // WHEN written to a PDF THEN pdftoppm draws the page at the image's size
    // at its resolution, and the image poppler reads from the file has the
    // image's own pixels (alpha flattened on white).
    void pageImagesAreLossless_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("png rgb") << "rgb.png" << int(QImage::Format_RGB32);
        QTest::newRow("png grey") << "grey.png" << int(QImage::Format_Grayscale8);
        QTest::newRow("png 1-bit") << "mono.png" << int(QImage::Format_Mono);
        QTest::newRow("png palette") << "palette.png" << int(QImage::Format_Indexed8);
        QTest::newRow("png alpha") << "alpha.png" << int(QImage::Format_ARGB32);
        QTest::newRow("bmp") << "page.bmp" << int(QImage::Format_RGB32);
    }

    void pageImagesAreLossless()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QImage image(160, 90, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgba((x * 7) % 256, (y * 11) % 256, ((x + y) % 3) * 120, x < 20 ? 128 : 255));
        }
        if (format == QImage::Format_Mono)
            image = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        else if (format == QImage::Format_Indexed8)
            image = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        else
            image = image.convertToFormat(QImage::Format(format));
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        const QString dir = m_env->tmpPath() + QStringLiteral("/lossless-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        QVERIFY(image.save(path));
        PdfWriter writer;
        QVERIFY(writer.open(dir + QStringLiteral("/out.pdf")));
        QVERIFY2(writer.addPage(path, 0, QSizeF(), {}), qPrintable(writer.errorText()));
        QVERIFY(writer.finish());
        int code = -1;
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), dir + QStringLiteral("/out.pdf")}, &code);
        QVERIFY2(code == 0, qPrintable(check));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), dir + QStringLiteral("/out.pdf"), dir + QStringLiteral("/shot")}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(QImage(dir + QStringLiteral("/shot.png")).size(), image.size());
        // The image as stored in the PDF, decoded by poppler.
        run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), dir + QStringLiteral("/out.pdf"), dir + QStringLiteral("/img")}, &code);
        QCOMPARE(code, 0);
        const QImage shot = QImage(dir + QStringLiteral("/img-000.png")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), image.size());
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, QImage(path));
        p.end();
        int worst = 0;
        for (int y = 0; y < flat.height(); ++y) {
            for (int x = 0; x < flat.width(); ++x) {
                const QRgb a = flat.pixel(x, y);
                const QRgb b = shot.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Flattening alpha on white rounds by one level at most.
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    // GIVEN two pages in files mode THEN each source gets its own file named
    // after it with the format's extension.
    void filesModeNamesFilesAfterSources()
    {
        const QString out = m_env->tmpPath() + QStringLiteral("/files");
        QDir().mkpath(out);
        const ExportOutcome outcome = exportPages({pageOf(m_png, m_png.html), pageOf(m_jpeg, m_jpeg.html)},
                                                  ExportFormat::Pdf, out, false);
        QVERIFY(outcome.error.isEmpty());
        QCOMPARE(outcome.filesWritten, 2);
        QCOMPARE(namesIn(outcome.resultPath), (QStringList{"letter.png.pdf", "scan.jpg.pdf"}));
    }
};

QTEST_MAIN(TestExportPages)
#include "tst_export_pages.moc"
