// The page image the page formats show or name, and the words on it: a
// photographed, bent page recognised dewarped is exported on its dewarped
// image; a page stored turned, or laid crooked, is shown upright in the PDF
// with the text on its words, and hOCR and ALTO put the words on the stored
// image they name. Pages are recognised by the real engine; the files are
// read back by pdftotext, pdfimages, pdftoppm and python3-lxml, and the
// words are compared with where the text is drawn on the image.

#include "ExportTestKit.h"

#include "CurvedPage.h"
#include "ExportJob.h"
#include "OcrItemRun.h"
#include "OcrResultsBlob.h"
#include "PageWords.h"
#include "Platform.h"
#include "TesseractOcr.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <opencv2/imgcodecs.hpp>

using namespace exporttest;

namespace {

const char* const kTessdata = "/usr/share/tesseract-ocr/5/tessdata";

struct Word
{
    QString text;
    QRectF box;
};

double iou(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    if (i.isEmpty())
        return 0;
    const double inter = i.width() * i.height();
    return inter / (a.width() * a.height() + b.width() * b.height() - inter);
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

QList<Word> wordsOf(const QJsonArray& array)
{
    QList<Word> words;
    for (const QJsonValue& v : array) {
        const QJsonArray a = v.toArray();
        words << Word{a[0].toString(),
                      QRectF(QPointF(a[1].toDouble(), a[2].toDouble()), QPointF(a[3].toDouble(), a[4].toDouble()))};
    }
    return words;
}

// The words of the first page pdftotext -bbox-layout finds, in the pixels of
// an image imageWidth wide that fills the page; *pageSize gets the page's
// size in points.
QList<Word> pdfWords(const QString& pdf, int imageWidth, QSizeF* pageSize)
{
    const QString xhtml = QFileInfo(pdf).absolutePath() + QStringLiteral("/bbox.html");
    run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdf, xhtml});
    const QJsonObject o = QJsonDocument::fromJson(runPython(QStringLiteral(
"import json, sys\n"
"from lxml import etree\n"
"tree = etree.parse(sys.argv[1], etree.HTMLParser(encoding='utf-8'))\n"
"page = next(tree.iter('page'))\n"
"words = [[w.text, float(w.get('xmin')), float(w.get('ymin')), float(w.get('xmax')), float(w.get('ymax'))]\n"
"         for w in page.iter('word')]\n"
"print(json.dumps({'width': float(page.get('width')), 'height': float(page.get('height')), 'words': words}))\n"),
                                                                      {xhtml}))
                              .object();
    *pageSize = QSizeF(o.value("width").toDouble(), o.value("height").toDouble());
    QList<Word> words = wordsOf(o.value("words").toArray());
    const double scale = pageSize->width() > 0 ? imageWidth / pageSize->width() : 1.0;
    for (Word& w : words)
        w.box = QRectF(w.box.topLeft() * scale, w.box.bottomRight() * scale);
    return words;
}

// What an hOCR or ALTO file says of its first page: the image it names, the
// page's box, the text angle or rotation of its lines or blocks, and its
// words with their boxes.
struct NamedPage
{
    QString image;
    QSize size;
    QStringList angles;
    QList<Word> words;
};

NamedPage hocrPage(const QString& path)
{
    const QJsonObject o = QJsonDocument::fromJson(runPython(QStringLiteral(
"import json, re, sys\n"
"from lxml import etree\n"
"t = etree.parse(sys.argv[1])\n"
"page = [e for e in t.iter() if e.get('class') == 'ocr_page'][0]\n"
"title = page.get('title')\n"
"image = re.search(r'image \"([^\"]*)\"', title).group(1)\n"
"b = [int(v) for v in re.search(r'bbox (\\d+) (\\d+) (\\d+) (\\d+)', title).groups()]\n"
"angles = []\n"
"for line in [e for e in page.iter() if e.get('class') == 'ocr_line']:\n"
"    m = re.search(r'textangle (\\d+)', line.get('title'))\n"
"    angles.append(m.group(1) if m else '0')\n"
"words = []\n"
"for w in [e for e in page.iter() if e.get('class') == 'ocrx_word']:\n"
"    x0, y0, x1, y1 = [int(v) for v in re.search(r'bbox (\\d+) (\\d+) (\\d+) (\\d+)', w.get('title')).groups()]\n"
"    words.append([w.text, x0, y0, x1, y1])\n"
"print(json.dumps({'image': image, 'width': b[2] - b[0], 'height': b[3] - b[1], 'angles': angles, 'words': words}))\n"),
                                                                      {path}))
                              .object();
    NamedPage page;
    page.image = o.value("image").toString();
    page.size = QSize(o.value("width").toInt(), o.value("height").toInt());
    for (const QJsonValue& v : o.value("angles").toArray())
        page.angles << v.toString();
    page.words = wordsOf(o.value("words").toArray());
    return page;
}

NamedPage altoPage(const QString& path)
{
    const QJsonObject o = QJsonDocument::fromJson(runPython(QStringLiteral(
"import json, sys\n"
"from lxml import etree\n"
"A = '{http://www.loc.gov/standards/alto/ns-v4#}'\n"
"root = etree.parse(sys.argv[1]).getroot()\n"
"image = root.find(A + 'Description/' + A + 'sourceImageInformation/' + A + 'fileName').text\n"
"page = root.find(A + 'Layout/' + A + 'Page')\n"
"angles = [b.get('ROTATION', '0') for b in page.iter(A + 'TextBlock')]\n"
"words = []\n"
"for s in page.iter(A + 'String'):\n"
"    x, y, w, h = [int(s.get(k)) for k in ('HPOS', 'VPOS', 'WIDTH', 'HEIGHT')]\n"
"    words.append([s.get('CONTENT'), x, y, x + w, y + h])\n"
"print(json.dumps({'image': image, 'width': int(page.get('WIDTH')), 'height': int(page.get('HEIGHT')),\n"
"                  'angles': angles, 'words': words}))\n"),
                                                                      {path}))
                              .object();
    NamedPage page;
    page.image = o.value("image").toString();
    page.size = QSize(o.value("width").toInt(), o.value("height").toInt());
    for (const QJsonValue& v : o.value("angles").toArray())
        page.angles << v.toString();
    page.words = wordsOf(o.value("words").toArray());
    return page;
}

// Every word of wanted found in got by its text (each used once) lies on
// its box: intersection over union at least 0.7. At least minFound words
// must be found. Returns an empty string when so, else what was wrong.
QString wordsOnTheirBoxes(const QList<Word>& wanted, QList<Word> got, int minFound)
{
    int found = 0;
    QStringList wrong;
    for (const Word& w : wanted) {
        const auto it = std::find_if(got.begin(), got.end(), [&w](const Word& g) { return g.text == w.text; });
        if (it == got.end())
            continue;
        ++found;
        const double overlap = iou(w.box, it->box);
        if (overlap < 0.7)
            wrong << QStringLiteral("%1: IoU %2").arg(w.text).arg(overlap, 0, 'f', 2);
        got.erase(it);
    }
    if (found < minFound)
        wrong << QStringLiteral("only %1 of %2 words found").arg(found).arg(wanted.size());
    return wrong.join(QStringLiteral("; "));
}

// Where the engine, run afresh on an image, reads words that occur once on
// it: an independent measure of where the text is drawn on that image.
QList<Word> wordsReadOn(const QString& imagePath)
{
    std::string err;
    const TesseractResults results =
        tesseract_img2html(kTessdata, "eng", QFile::encodeName(imagePath).constData(), &err);
    QList<Word> words;
    QHash<QString, int> count;
    for (const PageWord& w : PageWords::recognisedWords(results)) {
        words << Word{w.text, w.box};
        ++count[w.text];
    }
    words.erase(std::remove_if(words.begin(), words.end(),
                               [&count](const Word& w) { return count.value(w.text) != 1 || w.text.size() < 3; }),
                words.end());
    return words;
}

// Lines of whole words drawn one by one, so that where each word's ink lies
// is known.
struct DrawnPage
{
    QImage image;
    QList<Word> words;
};

DrawnPage drawPage(double skewDegrees = 0.0)
{
    const QStringList lines = {"The river office counts every delivery", "Coffee paper and water arrive",
                               "before the summer meeting starts"};
    DrawnPage drawn;
    drawn.image = QImage(1800, 800, QImage::Format_RGB32);
    drawn.image.fill(Qt::white);
    drawn.image.setDotsPerMeterX(11811);
    drawn.image.setDotsPerMeterY(11811);
    QPainter p(&drawn.image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    p.setFont(font);
    p.setPen(Qt::black);
    // A crooked page: drawn turned counter-clockwise about its centre.
    QTransform crooked;
    crooked.translate(900, 400);
    crooked.rotate(-skewDegrees);
    crooked.translate(-900, -400);
    p.setTransform(crooked);
    const QFontMetrics fm(font);
    int baseline = 200;
    for (const QString& line : lines) {
        int x = 150;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            p.drawText(x, baseline, word);
            const QRectF ink = QRectF(fm.tightBoundingRect(word)).translated(x, baseline);
            // The word's own box (its size) about where its centre went.
            QRectF box(QPointF(), ink.size());
            box.moveCenter(crooked.map(ink.center()));
            drawn.words << Word{word, box};
            x += fm.horizontalAdvance(word + QLatin1Char(' '));
        }
        baseline += 160;
    }
    return drawn;
}

struct Recognised
{
    ExportPage page;
    OcrRunOutcome outcome;
};

// Recognises the image at path as an item with these settings would be, and
// gives the page the export copies of that item.
bool recognise(const QString& path, bool dewarp, int userTurn, Recognised& out)
{
    OcrRunRequest request;
    request.itemId = 1;
    request.runId = 1;
    request.src = fileUrl(path);
    request.orgSrc = request.src;
    request.languages = QStringLiteral("eng");
    request.pageDewarp = dewarp;
    request.detectTurn = userTurn < 0;
    request.quarterTurns = std::max(userTurn, 0);
    out.outcome = OcrItemRun::recognise(request);
    if (!out.outcome.ok || !out.outcome.results)
        return false;
    OcrImgItem item;
    item.setSrc(request.src);
    item.setOrgSrc(request.src);
    item.deserializeResults(OcrResultsBlob::write(*out.outcome.results, out.outcome.geometry));
    item.setHtmlResult(out.outcome.html);
    item.setPageDewarp(dewarp);
    item.setTurn(out.outcome.quarterTurns, userTurn >= 0);
    item.setMainlang(QStringLiteral("eng"));
    item.setIsRunning(false);
    item.setIsSuc(true);
    out.page = exportPagesOf({&item}).front();
    return true;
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

// The share of a rendered page's ink that lies within the words' boxes
// (page pixels of a page pageWidth wide), grown by a tenth of their height.
double inkOnWords(const QString& png, const QList<Word>& words, int pageWidth)
{
    QImage shot(png);
    shot = shot.convertToFormat(QImage::Format_Grayscale8);
    const double scale = double(shot.width()) / pageWidth;
    QList<QRectF> boxes;
    for (const Word& w : words) {
        const QRectF b(w.box.topLeft() * scale, w.box.bottomRight() * scale);
        const double m = b.height() / 10 + 1;
        boxes << b.adjusted(-m, -m, m, m);
    }
    qint64 ink = 0;
    qint64 covered = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const uchar* row = shot.constScanLine(y);
        for (int x = 0; x < shot.width(); ++x) {
            if (row[x] >= 128)
                continue;
            ++ink;
            const QPointF at(x + 0.5, y + 0.5);
            if (std::any_of(boxes.begin(), boxes.end(), [&at](const QRectF& b) { return b.contains(at); }))
                ++covered;
        }
    }
    return ink ? double(covered) / ink : 0.0;
}

} // namespace

class TestExportPageImages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;
    Recognised m_book;

    QStringList temporaryLeft() const
    {
        return QDir(platform::privateTempDir())
            .entryList({QStringLiteral("export-*"), QStringLiteral("dewarp-*"), QStringLiteral("*.jpg*")},
                       QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestProfile>(QStringLiteral("pageimages"));
        // A photographed, bent book page, recognised with dewarping on.
        const QString book = m_env->filesDir() + QStringLiteral("/book.png");
        QVERIFY(cv::imwrite(QFile::encodeName(book).constData(), curvedpage::bookPhoto()));
        QVERIFY(recognise(book, true, -1, m_book));
        const PageGeometry& g = m_book.outcome.geometry;
        // It was dewarped: its words are in the dewarped image's pixels.
        QVERIFY(g.known());
        QVERIFY(QSize(g.pageWidth, g.pageHeight) != QImageReader(book).size());
    }

    // GIVEN a bent page recognised dewarped WHEN exported to PDF THEN the
    // embedded page image is the dewarped page (of the size the words were
    // measured on), and pdftotext finds the words where the engine, reading
    // that embedded image afresh, sees them; no temporary file is left.
    void dewarpedPageIsShownInThePdf()
    {
        const QString out = m_env->tmpPath() + QStringLiteral("/dewarped-pdf");
        QDir().mkpath(out);
        QElapsedTimer clock;
        clock.start();
        const ExportOutcome outcome = exportPages({m_book.page}, ExportFormat::Pdf, out, true, "book");
        qInfo("the dewarped page was made again and exported in %lld ms", clock.elapsed());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        const QString pdf = out + QStringLiteral("/book.pdf");
        int code = -1;
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
        QVERIFY2(code == 0, qPrintable(check));

        run(QStringLiteral("pdfimages"), {QStringLiteral("-all"), pdf, out + QStringLiteral("/embedded")}, &code);
        QCOMPARE(code, 0);
        const QStringList images = QDir(out).entryList({QStringLiteral("embedded-*")}, QDir::Files);
        QCOMPARE(images.size(), 1);
        const QString embedded = out + QLatin1Char('/') + images.front();
        const PageGeometry& g = m_book.outcome.geometry;
        QCOMPARE(QImageReader(embedded).size(), QSize(g.pageWidth, g.pageHeight));

        const QList<Word> drawn = wordsReadOn(embedded);
        QVERIFY2(drawn.size() >= 30, qPrintable(QString::number(drawn.size())));
        QSizeF pageSize;
        const QList<Word> words = pdfWords(pdf, g.pageWidth, &pageSize);
        const QString wrong = wordsOnTheirBoxes(drawn, words, drawn.size() * 8 / 10);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(temporaryLeft(), QStringList());
    }

    // GIVEN the dewarped page WHEN exported to hOCR (one merged file) and to
    // ALTO (a file per source) THEN each names a dewarped page image written
    // beside it, of the size of its page, and its words lie where the engine
    // reads them on that image.
    void dewarpedPageImageIsWrittenBesideHocrAndAlto_data()
    {
        QTest::addColumn<bool>("hocr");
        QTest::addColumn<bool>("merged");
        QTest::newRow("hocr merged") << true << true;
        QTest::newRow("alto per source") << false << false;
    }

    void dewarpedPageImageIsWrittenBesideHocrAndAlto()
    {
        QFETCH(bool, hocr);
        QFETCH(bool, merged);
        const QString out = m_env->tmpPath() + QStringLiteral("/dewarped-") + QTest::currentDataTag();
        QDir().mkpath(out);
        const ExportOutcome outcome =
            exportPages({m_book.page}, hocr ? ExportFormat::Hocr : ExportFormat::Alto, out, merged, "book");
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        const QString file = merged ? out + QStringLiteral("/book.hocr")
                                    : outcome.resultPath + QStringLiteral("/book.png.xml");
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        const NamedPage page = hocr ? hocrPage(file) : altoPage(file);

        // The image is named by its file name, beside the file.
        QVERIFY2(!page.image.contains(QLatin1Char('/')), qPrintable(page.image));
        const QString image = QFileInfo(file).dir().filePath(page.image);
        QVERIFY2(QFileInfo::exists(image), qPrintable(image));
        const PageGeometry& g = m_book.outcome.geometry;
        QCOMPARE(page.size, QSize(g.pageWidth, g.pageHeight));
        QCOMPARE(QImageReader(image).size(), page.size);

        const QList<Word> drawn = wordsReadOn(image);
        QVERIFY2(drawn.size() >= 30, qPrintable(QString::number(drawn.size())));
        const QString wrong = wordsOnTheirBoxes(drawn, page.words, drawn.size() * 8 / 10);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Nothing of the export is left in its staging folder or the
        // temporary folder.
        QCOMPARE(namesIn(out).filter(QStringLiteral(".brindlex")), QStringList());
        QCOMPARE(temporaryLeft(), QStringList());
    }

    // GIVEN a page stored turned (the user turned it upright) WHEN exported
    // to PDF THEN the page shows upright (its ink lies on the words' boxes)
    // with each word on the upright page where it is drawn; WHEN exported to
    // hOCR and ALTO THEN they name the stored image, give its size, put each
    // word on it where the turned word is drawn and say how the text is
    // turned (textangle, ROTATION: counter-clockwise degrees).
    void turnedPageKeepsWordsOnTheImage_data()
    {
        QTest::addColumn<int>("turns");
        QTest::newRow("90") << 1;
        QTest::newRow("180") << 2;
        QTest::newRow("270") << 3;
    }

    void turnedPageKeepsWordsOnTheImage()
    {
        QFETCH(int, turns);
        const DrawnPage upright = drawPage();
        // Stored turned counter-clockwise: turns clockwise quarter turns
        // show it upright.
        QTransform turn;
        turn.rotate(-90.0 * turns);
        const QImage stored = upright.image.transformed(turn);
        const QTransform onStored = QImage::trueMatrix(turn, upright.image.width(), upright.image.height());
        QList<Word> storedWords;
        for (const Word& w : upright.words)
            storedWords << Word{w.text, onStored.mapRect(w.box)};
        const QString path = m_env->filesDir() + QStringLiteral("/turned%1.png").arg(turns);
        QVERIFY(stored.save(path));

        Recognised r;
        QVERIFY(recognise(path, false, turns, r));
        QCOMPARE(r.outcome.quarterTurns, turns);
        const QString out = m_env->tmpPath() + QStringLiteral("/turned%1").arg(turns);
        QDir().mkpath(out);
        for (ExportFormat format : {ExportFormat::Pdf, ExportFormat::Hocr, ExportFormat::Alto}) {
            const ExportOutcome outcome = exportPages({r.page}, format, out, true, "page");
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        }

        // PDF: the upright page.
        const QString pdf = out + QStringLiteral("/page.pdf");
        QSizeF pageSize;
        const QList<Word> pdfWordsFound = pdfWords(pdf, upright.image.width(), &pageSize);
        QVERIFY2(pageSize.width() > pageSize.height(), "the page shows upright (landscape)");
        QString wrong = wordsOnTheirBoxes(upright.words, pdfWordsFound, upright.words.size() * 9 / 10);
        QVERIFY2(wrong.isEmpty(), qPrintable("PDF: " + wrong));
        int code = -1;
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), pdf, out + QStringLiteral("/shot")},
            &code);
        QCOMPARE(code, 0);
        const double ink = inkOnWords(out + QStringLiteral("/shot-1.png"), pdfWordsFound, upright.image.width());
        QVERIFY2(ink > 0.9, qPrintable(QString::number(ink)));

        // hOCR and ALTO: the stored image.
        const NamedPage hocr = hocrPage(out + QStringLiteral("/page.hocr"));
        const NamedPage alto = altoPage(out + QStringLiteral("/page.xml"));
        for (const NamedPage* page : {&hocr, &alto}) {
            const QString format = page == &hocr ? QStringLiteral("hOCR: ") : QStringLiteral("ALTO: ");
            QCOMPARE(page->image, path);
            QCOMPARE(page->size, stored.size());
            QVERIFY(!page->angles.isEmpty());
            for (const QString& angle : page->angles)
                QCOMPARE(angle, QString::number(90 * turns));
            wrong = wordsOnTheirBoxes(storedWords, page->words, storedWords.size() * 9 / 10);
            QVERIFY2(wrong.isEmpty(), qPrintable(format + wrong));
        }
    }

    // GIVEN a page laid crooked (straightened before recognition) WHEN
    // exported to PDF, hOCR and ALTO THEN the page shows as it was stored,
    // and each word's box is its own size about where its centre is drawn.
    void crookedPageKeepsWordsOnTheImage()
    {
        const DrawnPage crooked = drawPage(3.0);
        const QString path = m_env->filesDir() + QStringLiteral("/crooked.png");
        QVERIFY(crooked.image.save(path));
        Recognised r;
        QVERIFY(recognise(path, false, 0, r));
        QVERIFY2(std::abs(r.outcome.geometry.skewDegrees) > 2.0,
                 qPrintable(QString::number(r.outcome.geometry.skewDegrees)));
        const QString out = m_env->tmpPath() + QStringLiteral("/crooked");
        QDir().mkpath(out);
        for (ExportFormat format : {ExportFormat::Pdf, ExportFormat::Hocr, ExportFormat::Alto})
            QVERIFY(exportPages({r.page}, format, out, true, "page").error.isEmpty());

        QSizeF pageSize;
        const QList<Word> pdfWordsFound = pdfWords(out + QStringLiteral("/page.pdf"), crooked.image.width(), &pageSize);
        QString wrong = wordsOnTheirBoxes(crooked.words, pdfWordsFound, crooked.words.size() * 9 / 10);
        QVERIFY2(wrong.isEmpty(), qPrintable("PDF: " + wrong));
        const NamedPage hocr = hocrPage(out + QStringLiteral("/page.hocr"));
        QCOMPARE(hocr.size, crooked.image.size());
        wrong = wordsOnTheirBoxes(crooked.words, hocr.words, crooked.words.size() * 9 / 10);
        QVERIFY2(wrong.isEmpty(), qPrintable("hOCR: " + wrong));
        const NamedPage alto = altoPage(out + QStringLiteral("/page.xml"));
        wrong = wordsOnTheirBoxes(crooked.words, alto.words, crooked.words.size() * 9 / 10);
        QVERIFY2(wrong.isEmpty(), qPrintable("ALTO: " + wrong));
    }
};

QTEST_MAIN(TestExportPageImages)
#include "tst_export_pageimages.moc"
