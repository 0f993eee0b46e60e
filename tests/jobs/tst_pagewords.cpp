// The recognised words of an item on its page: drawn pages of several sizes
// recognised by the real engine, their boxes mapped back to page pixels and
// compared with where the words were drawn; the geometry stored with the
// results in the "ocrres" blob.

#include "TestProfile.h"
#include "TablePages.h"

#include "OcrItemRun.h"
#include "OcrResultsBlob.h"
#include "PageWords.h"
#include "TesseractBlockResult.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

struct DrawnWord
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

// Lines of words drawn in black on a white page of the given size, letters
// pixelSize high; the ink box of every word.
QImage drawWords(const QSize& size, int pixelSize, const QStringList& lines, std::vector<DrawnWord>& drawn)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    int baseline = pixelSize * 3;
    for (const QString& line : lines) {
        int x = pixelSize * 2;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            p.drawText(x, baseline, word);
            drawn.push_back({word, QRectF(fm.tightBoundingRect(word)).translated(x, baseline)});
            x += fm.horizontalAdvance(word + QLatin1Char(' '));
        }
        baseline += pixelSize * 2;
    }
    return page;
}

OcrRunOutcome recognise(const QString& path, bool tables)
{
    OcrRunRequest request;
    request.itemId = 1;
    request.runId = 1;
    request.src = QUrl::fromLocalFile(path).toString();
    request.languages = QStringLiteral("eng");
    request.detectTables = tables;
    return OcrItemRun::recognise(request);
}

} // namespace

class TestPageWords : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

private slots:
    void initTestCase() { m_env = std::make_unique<TestProfile>(); }

    // GIVEN pages whose working image was scaled up (small letters) and down
    // (large letters) WHEN recognised THEN every word's page box overlaps
    // where it was drawn (intersection over union at least 0.7), and the
    // geometry found again for old results (made when every line was scaled
    // to 30 pixels) is the run's own where lines shrink, and larger where
    // small lines grew (to 30 pixels then, to 20 now).
    void boxesLandOnTheDrawnWords_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("scaled up") << QSize(900, 420) << 16;
        QTest::newRow("scaled down") << QSize(3600, 1500) << 80;
    }

    void boxesLandOnTheDrawnWords()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixelSize);
        std::vector<DrawnWord> drawn;
        const QImage page = drawWords(size, pixelSize,
                                      {"The river office counts every delivery", "Coffee paper and water arrive",
                                       "before the summer meeting"},
                                      drawn);
        const QString path = m_env->filesDir() + QStringLiteral("/page%1.png").arg(pixelSize);
        QVERIFY(page.save(path));
        const OcrRunOutcome outcome = recognise(path, false);
        QVERIFY2(outcome.ok, qPrintable(outcome.errStr));
        QCOMPARE(outcome.geometry.pageWidth, size.width());
        QCOMPARE(outcome.geometry.pageHeight, size.height());
        QVERIFY(outcome.geometry.known());
        // The working image really was scaled the way the row says.
        if (pixelSize < 30)
            QVERIFY(outcome.geometry.workWidth > size.width());
        else
            QVERIFY(outcome.geometry.workWidth < size.width());

        const std::vector<PageWord> words = PageWords::pageWords(*outcome.results, outcome.geometry);
        int matched = 0;
        for (const DrawnWord& d : drawn) {
            for (const PageWord& w : words) {
                if (w.text != d.text)
                    continue;
                ++matched;
                QVERIFY2(iou(w.box, d.box) >= 0.7,
                         qPrintable(QStringLiteral("%1: IoU %2").arg(d.text).arg(iou(w.box, d.box))));
                QVERIFY(w.confidence > 50);
                break;
            }
        }
        QVERIFY2(matched >= int(drawn.size()) - 1, qPrintable(QString::number(matched)));
        // Three lines, one block, in reading order.
        QCOMPARE(words.front().text, QStringLiteral("The"));
        QCOMPARE(words.back().line, 2);
        QCOMPARE(words.back().block, 0);

        const PageGeometry again = PageWords::geometryOfOldResults(path);
        QCOMPARE(again.pageWidth, outcome.geometry.pageWidth);
        if (pixelSize < 30) {
            QVERIFY2(again.workWidth > outcome.geometry.workWidth,
                     qPrintable(QStringLiteral("%1 against %2").arg(again.workWidth).arg(outcome.geometry.workWidth)));
            QVERIFY(qAbs(double(again.workHeight) / again.workWidth - double(size.height()) / size.width()) < 0.01);
        } else {
            QCOMPARE(again.workWidth, outcome.geometry.workWidth);
            QCOMPARE(again.workHeight, outcome.geometry.workHeight);
        }
    }

    // GIVEN a page with a ruled table, recognised with tables THEN every
    // cell's words lie inside the cell on the page and form a block of their
    // own.
    void tableCellsKeepTheirWords()
    {
        const tablepages::Page page = tablepages::paragraphTableParagraph();
        const QString path = m_env->filesDir() + QStringLiteral("/table.png");
        QVERIFY(tablepages::draw(page).save(path));
        const OcrRunOutcome outcome = recognise(path, true);
        QVERIFY2(outcome.ok, qPrintable(outcome.errStr));
        const std::vector<PageWord> words = PageWords::pageWords(*outcome.results, outcome.geometry);
        const tablepages::Table& t = page.tables.front();
        QSet<int> cellBlocks;
        int found = 0;
        for (const tablepages::Cell& cell : t.cells) {
            const QRectF rect(t.x(cell.col), t.y(cell.row), 0, 0);
            QRectF cellRect(rect.topLeft(), QPointF(t.x(cell.col + cell.colspan), t.y(cell.row + cell.rowspan)));
            const QString first = cell.text.split(QLatin1Char(' ')).front();
            for (const PageWord& w : words) {
                if (w.text != first)
                    continue;
                ++found;
                QVERIFY2(cellRect.adjusted(-2, -2, 2, 2).contains(w.box),
                         qPrintable(QStringLiteral("%1 outside its cell").arg(first)));
                QVERIFY2(!cellBlocks.contains(w.block), qPrintable(first));
                cellBlocks.insert(w.block);
                break;
            }
        }
        QVERIFY2(found >= int(t.cells.size()) - 1, qPrintable(QString::number(found)));
    }

    // GIVEN results stored with their geometry THEN the blob gives both back;
    // a blob without one (an old project) gives the results and an unknown
    // geometry, and is byte for byte what it was.
    void geometryIsStoredWithTheResults()
    {
        TesseractWord w;
        w.left = 1;
        w.top = 2;
        w.right = 30;
        w.bottom = 40;
        w.confidence = 90;
        w.text = "Grüße";
        TesseractResults results;
        results.push_back(std::make_unique<TesseractBlockResult>(std::vector<TesseractWord>{w}));
        PageGeometry g;
        g.quarterTurns = 1;
        g.skewDegrees = -1.25;
        g.pageWidth = 2480;
        g.pageHeight = 3508;
        g.workWidth = 1240;
        g.workHeight = 1754;
        const QByteArray blob = OcrResultsBlob::write(results, g);
        PageGeometry back;
        const TesseractResults read = OcrResultsBlob::read(blob, &back);
        QCOMPARE(read.size(), size_t(1));
        QCOMPARE(back.quarterTurns, 1);
        QCOMPARE(back.skewDegrees, -1.25);
        QCOMPARE(back.pageWidth, 2480);
        QCOMPARE(back.workHeight, 1754);
        QCOMPARE(OcrResultsBlob::write(read, back), blob);

        const QByteArray old = OcrResultsBlob::write(results);
        PageGeometry none;
        none.pageWidth = 5;
        QCOMPARE(OcrResultsBlob::read(old, &none).size(), size_t(1));
        QVERIFY(!none.known());
        // The old blob is the new one without the count's extra record and
        // the geometry at the end: a reader that stops after the results it
        // knows reads the same results from both.
        QCOMPARE(blob.mid(4, old.size() - 4), old.mid(4));
    }

    // GIVEN a geometry with a skew THEN a box is scaled back and its centre
    // turned back about the page's centre.
    void skewIsTurnedBack()
    {
        PageGeometry g;
        g.pageWidth = 1000;
        g.pageHeight = 1000;
        g.workWidth = 2000;
        g.workHeight = 2000;
        QCOMPARE(PageWords::mapToPage(QRectF(200, 400, 100, 40), g), QRectF(100, 200, 50, 20));
        g.skewDegrees = 90;
        // Turned clockwise by 90 degrees on screen about (500, 500): the
        // centre (500, 100) above the middle goes to (900, 500).
        const QRectF box = PageWords::mapToPage(QRectF(980, 180, 40, 40), g);
        QVERIFY(std::abs(box.center().x() - 900) < 1e-6);
        QVERIFY(std::abs(box.center().y() - 500) < 1e-6);
    }
};

QTEST_MAIN(TestPageWords)
#include "tst_pagewords.moc"
