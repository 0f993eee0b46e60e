// Ruled-table detection, stage by stage, on masks and pages drawn by the
// test: rulings drawn with OpenCV on a white page, tables drawn with QPainter.

#include "ImageNormalize.h"
#include "TableDetect.h"
#include "TablePages.h"

#include <QFile>
#include <QLine>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// "col:colspan x rowspan" of every cell, rows joined by " / ", the column
// being the index of the cell's left edge in the column bounds.
QString structureOf(const DetectedTable& t)
{
    QStringList rows;
    for (const DetectedTableRow& row : t.rows) {
        QStringList cells;
        for (const TableCellRect& c : row.cells) {
            const auto col = std::find(t.colBounds.begin(), t.colBounds.end(), c.left) - t.colBounds.begin();
            cells << QStringLiteral("%1:%2x%3").arg(col).arg(c.colspan).arg(c.rowspan);
        }
        rows << cells.join(' ');
    }
    return QStringLiteral("%1x%2: ").arg(t.rowBounds.size()).arg(t.colBounds.size()) + rows.join(" / ");
}

QString structureOf(const DetectedTables& tables)
{
    QStringList out;
    for (const DetectedTable& t : tables)
        out << structureOf(t);
    return out.join(QStringLiteral(" | "));
}

cv::Mat linesPage(const QVector<QLine>& lines, int width = 1000, int height = 800, int thickness = 2)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    for (const QLine& l : lines)
        cv::line(page, {l.x1(), l.y1()}, {l.x2(), l.y2()}, cv::Scalar(0, 0, 0), thickness);
    return page;
}

// A grid's rulings: horizontals at ys across xs, verticals at xs across ys.
QVector<QLine> grid(const QVector<int>& xs, const QVector<int>& ys)
{
    QVector<QLine> lines;
    for (int y : ys)
        lines << QLine(xs.first(), y, xs.last(), y);
    for (int x : xs)
        lines << QLine(x, ys.first(), x, ys.last());
    return lines;
}

QVector<QLine> without(QVector<QLine> lines, const QLine& line)
{
    lines.removeAll(line);
    return lines;
}

const QVector<int> kXs = {100, 350, 600, 850};
const QVector<int> kYs = {100, 250, 400, 550};
const QString kFull3x3 = "4x4: 0:1x1 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1";

std::vector<TableLineSegment> hseg(std::initializer_list<TableLineSegment> s) { return s; }

} // namespace

class TestTableDetect : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray path(const QString& name) const { return QFile::encodeName(m_dir.filePath(name)); }

    QByteArray write(const QString& name, const cv::Mat& page)
    {
        const QByteArray p = path(name);
        if (!cv::imwrite(p.constData(), page))
            qFatal("could not write %s", p.constData());
        return p;
    }

private slots:
    void scanKeepsRunsLongerThanTheTolerance_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("segments");
        QTest::newRow("36 pixels across") << 36 << false << false << 1 << 0;
        QTest::newRow("37 pixels across") << 37 << false << false << 1 << 1;
        QTest::newRow("36 pixels down") << 36 << true << false << 1 << 0;
        QTest::newRow("37 pixels down") << 37 << true << false << 1 << 1;
        QTest::newRow("37 pixels open at the row end") << 37 << false << true << 1 << 1;
        QTest::newRow("36 pixels open at the column end") << 36 << true << true << 1 << 0;
        QTest::newRow("two channels") << 37 << false << false << 2 << 1;
        QTest::newRow("three channels") << 37 << true << false << 3 << 1;
        QTest::newRow("four channels are not read") << 37 << false << false << 4 << 0;
    }

    void scanKeepsRunsLongerThanTheTolerance()
    {
        QFETCH(int, length);
        QFETCH(bool, vertical);
        QFETCH(bool, atEnd);
        QFETCH(int, channels);
        QFETCH(int, segments);
        // GIVEN a mask with one run of the given length
        cv::Mat mask(100, 100, CV_8UC(channels), cv::Scalar::all(0));
        const int from = atEnd ? 100 - length : 20;
        const cv::Rect run = vertical ? cv::Rect(40, from, 1, length) : cv::Rect(from, 40, length, 1);
        mask(run).setTo(cv::Scalar::all(255));
        // WHEN it is scanned
        const std::vector<TableLineSegment> found = scan_ruling_segments(mask, vertical);
        // THEN a run counts when its last and first pixel are more than 35 apart
        QCOMPARE(int(found.size()), segments);
        if (segments) {
            const TableLineSegment expected =
                vertical ? TableLineSegment{from, 40, from + length - 1, 40} : TableLineSegment{40, from, 40, from + length - 1};
            QVERIFY(found[0] == expected);
        }
    }

    void drawnRulingsOfThirtySixAndThirtySevenPixels()
    {
        // GIVEN a narrow page (kernel 30 pixels) with one ruling of 36 and one of 37 pixels each way
        const QByteArray image = write("short.png", linesPage({QLine(20, 40, 55, 40), QLine(20, 80, 56, 80),
                                                               QLine(200, 20, 200, 55), QLine(250, 20, 250, 56)},
                                                              360, 200, 1));
        cv::Mat page, horizontal, vertical;
        extract_table_lines(image, page, horizontal, vertical);
        // THEN only the 37-pixel ones are segments
        const std::vector<TableLineSegment> h = scan_ruling_segments(horizontal, false);
        const std::vector<TableLineSegment> v = scan_ruling_segments(vertical, true);
        // (an even kernel length may shift a ruling by one pixel, never shorten it)
        QCOMPARE(int(h.size()), 1);
        QCOMPARE(h[0].top, 80);
        QCOMPARE(h[0].right - h[0].left, 36);
        QCOMPARE(int(v.size()), 1);
        QCOMPARE(v[0].left, 250);
        QCOMPARE(v[0].bottom - v[0].top, 36);
    }

    void extractionRemovesRulingsFromTheCleanedPage()
    {
        // GIVEN a grid with a word in one cell
        cv::Mat drawn = linesPage(grid(kXs, kYs));
        cv::putText(drawn, "Total", {130, 190}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(0, 0, 0), 3);
        cv::Mat page, horizontal, vertical;
        extract_table_lines(write("grid.png", drawn), page, horizontal, vertical);
        // THEN the masks hold the rulings and the cleaned page only the word
        QCOMPARE(horizontal.type(), CV_8UC1);
        QCOMPARE(page.size(), drawn.size());
        QCOMPARE(int(horizontal.at<uchar>(250, 500)), 255);
        QCOMPARE(int(vertical.at<uchar>(300, 350)), 255);
        QCOMPARE(int(horizontal.at<uchar>(175, 150)), 0);
        cv::Mat ink;
        cv::threshold(page, ink, 128, 255, cv::THRESH_BINARY_INV);
        QCOMPARE(cv::countNonZero(ink(cv::Rect(0, 0, 1000, 800))), cv::countNonZero(ink(cv::Rect(110, 110, 230, 130))));
        QVERIFY(cv::countNonZero(ink) > 200);
        // and the same page stored grey gives exactly the same masks and page
        cv::Mat grey;
        cv::cvtColor(drawn, grey, cv::COLOR_BGR2GRAY);
        cv::Mat greyPage, greyH, greyV;
        extract_table_lines(write("grid-grey.png", grey), greyPage, greyH, greyV);
        QCOMPARE(cv::countNonZero(greyH != horizontal), 0);
        QCOMPARE(cv::countNonZero(greyV != vertical), 0);
        QCOMPARE(cv::countNonZero(greyPage != page), 0);
        // and an unreadable image throws
        QVERIFY_EXCEPTION_THROWN(extract_table_lines(path("missing.png"), page, horizontal, vertical), std::exception);
    }

    void snappingMakesCornersShareCoordinates()
    {
        // GIVEN rulings that miss each other's ends by a few pixels
        std::vector<TableLineSegment> h = hseg({{100, 98, 101, 402}, {301, 103, 299, 400}});
        std::vector<TableLineSegment> v = hseg({{97, 100, 303, 100}, {102, 401, 298, 402}});
        // WHEN they are snapped
        snap_line_coordinates(h, v);
        // THEN corners meet exactly and horizontals stay horizontal
        for (const TableLineSegment& s : h)
            QCOMPARE(s.top, s.bottom);
        for (const TableLineSegment& s : v)
            QCOMPARE(s.left, s.right);
        QCOMPARE(h[0].top, v[0].top);
        QCOMPARE(h[0].top, v[1].top);
        QCOMPARE(h[1].top, v[0].bottom);
        QCOMPARE(h[0].left, v[0].left);
        QCOMPARE(h[0].right, v[1].left);
        QCOMPARE(h[1].right, v[1].right);
        // and after the middle-of-window step (0 -> 30, 60 stays, 30 stays)
        // a value within the tolerance of a canonical one takes it
        std::vector<TableLineSegment> a = hseg({{0, 0, 0, 100}, {60, 0, 60, 100}, {30, 0, 30, 100}});
        std::vector<TableLineSegment> none;
        snap_line_coordinates(a, none);
        QCOMPARE(a[0].top, 30);
        QCOMPARE(a[1].top, 30);
        QCOMPARE(a[2].top, 30);
        QCOMPARE(a[1].bottom, 30);
    }

    void intersectionCountsTouchingEnds()
    {
        QVERIFY(table_segments_intersect({50, 0, 50, 100}, {0, 50, 100, 50}));   // crossing
        QVERIFY(table_segments_intersect({50, 0, 50, 100}, {50, 100, 200, 100})); // end on end
        QVERIFY(table_segments_intersect({50, 0, 50, 100}, {50, 0, 90, 0}));      // T at the left end
        QVERIFY(!table_segments_intersect({50, 0, 50, 100}, {51, 101, 200, 101}));
        QVERIFY(table_segments_intersect({10, 0, 10, 50}, {10, 50, 10, 90}));     // collinear, touching
        QVERIFY(!table_segments_intersect({10, 0, 10, 50}, {10, 51, 10, 90}));
    }

    void detectsGridsFromDrawnRulings_data()
    {
        QTest::addColumn<QVector<QLine>>("lines");
        QTest::addColumn<QString>("expected");
        const QVector<QLine> full = grid(kXs, kYs);
        QTest::newRow("full 3 x 3 grid") << full << kFull3x3;
        QTest::newRow("vertical ruling missing along the top row")
            << (without(full, QLine(350, 100, 350, 550)) << QLine(350, 250, 350, 550))
            << "4x4: 0:2x1 2:1x1 / 0:1x1 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1";
        QTest::newRow("horizontal ruling missing under the first cell")
            << (without(full, QLine(100, 250, 850, 250)) << QLine(350, 250, 850, 250))
            << "4x4: 0:1x2 1:1x1 2:1x1 / 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1";
        QTest::newRow("single row is dropped") << grid(kXs, {100, 250}) << "";
        QTest::newRow("single column is dropped") << grid({100, 350}, kYs) << "";
        QTest::newRow("parallel rulings 30 apart make one grid line")
            << (QVector<QLine>(full) << QLine(100, 130, 850, 130)) << kFull3x3;
        QTest::newRow("parallel rulings 40 apart make two")
            << (QVector<QLine>(full) << QLine(100, 140, 850, 140))
            << "5x4: 0:1x1 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1 / 0:1x1 1:1x1 2:1x1";
        QTest::newRow("overlapping second table is dropped")
            << (grid({100, 600, 900}, {100, 500, 700}) + grid({150, 325, 500}, {150, 300, 450}))
            << "3x3: 0:1x1 1:1x1 / 0:1x1 1:1x1";
        QTest::newRow("two separate tables in label order")
            << (grid({100, 300, 500}, {400, 550, 700}) + grid({600, 750, 900}, {100, 250, 400}))
            << "3x3: 0:1x1 1:1x1 / 0:1x1 1:1x1 | 3x3: 0:1x1 1:1x1 / 0:1x1 1:1x1";
        QTest::newRow("no rulings") << QVector<QLine>() << "";
    }

    void detectsGridsFromDrawnRulings()
    {
        QFETCH(QVector<QLine>, lines);
        QFETCH(QString, expected);
        // GIVEN a white page with the rulings
        const QByteArray image = write("lines.png", linesPage(lines));
        const QByteArray clean = path("lines_tabla.jpg");
        QFile::remove(clean);
        // WHEN tables are detected
        DetectedTables tables;
        QVERIFY(detect_tables(image, clean, tables));
        // THEN the grids and cells are as drawn, and the cleaned page is written
        QCOMPARE(structureOf(tables), expected);
        QVERIFY(QFile::exists(clean));
        for (const DetectedTable& t : tables) {
            QCOMPARE(t.rows.size() + 1, t.rowBounds.size());
            QCOMPARE(t.top, t.rowBounds.front());
            QCOMPARE(t.bottom, t.rowBounds.back());
            QCOMPARE(t.left, t.colBounds.front());
            QCOMPARE(t.right, t.colBounds.back());
            for (const TableLineSegment& h : t.hlines)
                QCOMPARE(h.top, h.bottom);
            for (const TableLineSegment& v : t.vlines)
                QCOMPARE(v.left, v.right);
        }
    }

    void cellRectanglesFollowTheGrid()
    {
        // GIVEN the grid whose top row misses its first inner vertical ruling
        QVector<QLine> lines = without(grid(kXs, kYs), QLine(350, 100, 350, 550));
        lines << QLine(350, 250, 350, 550);
        DetectedTables tables;
        QVERIFY(detect_tables(write("span.png", linesPage(lines)), path("span_tabla.jpg"), tables));
        QCOMPARE(int(tables.size()), 1);
        const DetectedTable& t = tables[0];
        // THEN the first cell reaches from the first to the third column bound
        const TableCellRect& first = t.rows[0].cells[0];
        QCOMPARE(first.top, t.rowBounds[0]);
        QCOMPARE(first.left, t.colBounds[0]);
        QCOMPARE(first.bottom, t.rowBounds[1]);
        QCOMPARE(first.right, t.colBounds[2]);
        QVERIFY(qAbs(t.colBounds[1] - 350) <= 2 && qAbs(t.rowBounds[3] - 550) <= 2);
        QVERIFY(t.rows[1].covered.empty());
    }

    void coveredColumnsAreMarked()
    {
        // GIVEN a grid whose first cell spans two rows
        QVector<QLine> lines = without(grid(kXs, kYs), QLine(100, 250, 850, 250));
        lines << QLine(350, 250, 850, 250);
        DetectedTables tables;
        QVERIFY(detect_tables(write("rowspan.png", linesPage(lines)), path("rowspan_tabla.jpg"), tables));
        QCOMPARE(int(tables.size()), 1);
        QCOMPARE(tables[0].rows[1].covered, std::set<int32_t>({0}));
        QCOMPARE(tables[0].rows[0].cells[0].bottom, tables[0].rowBounds[2]);
    }

    void runOpeningEqualsErodeThenDilate_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("density");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("odd kernel, sparse, across") << 31 << 0.3 << false;
        QTest::newRow("even kernel, sparse, across") << 30 << 0.3 << false;
        QTest::newRow("even kernel, dense, down") << 40 << 0.97 << true;
        QTest::newRow("odd kernel, dense, down") << 41 << 0.97 << true;
        QTest::newRow("kernel of one") << 1 << 0.5 << false;
        QTest::newRow("kernel of two") << 2 << 0.5 << true;
        QTest::newRow("kernel longer than the image") << 300 << 0.999 << false;
    }

    void runOpeningEqualsErodeThenDilate()
    {
        QFETCH(int, length);
        QFETCH(double, density);
        QFETCH(bool, vertical);
        // GIVEN masks with runs of every length, some touching the edges, and a real page's mask
        cv::RNG rng(uint64(length * 1000 + int(density * 100)));
        std::vector<cv::Mat> masks;
        for (int i = 0; i < 5; ++i) {
            cv::Mat mask(120 + i * 7, 250 - i * 11, CV_8UC1);
            for (int y = 0; y < mask.rows; ++y)
                for (int x = 0; x < mask.cols; ++x)
                    mask.at<uchar>(y, x) = rng.uniform(0.0, 1.0) < density ? 255 : 0;
            masks.push_back(mask);
        }
        masks.push_back(cv::Mat(60, 70, CV_8UC1, cv::Scalar(255)));
        const QImage drawn = tablepages::draw(tablepages::paragraphTableParagraph());
        cv::Mat grey(drawn.height(), drawn.width(), CV_8UC1);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                grey.at<uchar>(y, x) = uchar(qGray(drawn.pixel(x, y)));
        cv::Mat bw;
        cv::adaptiveThreshold(~grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -2);
        masks.push_back(bw);
        for (const cv::Mat& mask : masks) {
            // WHEN it is opened from its runs and with the library's erode and dilate
            cv::Mat ours;
            keep_long_runs(mask, ours, length, vertical);
            const cv::Mat kernel =
                cv::getStructuringElement(cv::MORPH_RECT, vertical ? cv::Size(1, length) : cv::Size(length, 1));
            cv::Mat theirs;
            cv::erode(mask, theirs, kernel);
            cv::dilate(theirs, theirs, kernel);
            // THEN every pixel is the same
            QCOMPARE(ours.size(), theirs.size());
            QCOMPARE(cv::countNonZero(ours != theirs), 0);
        }
        cv::Mat out;
        QVERIFY_EXCEPTION_THROWN(keep_long_runs(masks[0], out, 0, false), std::exception);
    }

    void maskScansMatchThePngRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("table page") << "table";
        QTest::newRow("drawn rulings") << "rulings";
        QTest::newRow("noise") << "noise";
    }

    void maskScansMatchThePngRoundTrip()
    {
        QFETCH(QString, kind);
        // GIVEN a working image made the way the recognition run makes it
        cv::Mat source;
        if (kind == "table") {
            const QImage drawn = tablepages::draw(tablepages::paragraphTableParagraph());
            QVERIFY(drawn.save(m_dir.filePath("rt.png")));
        } else if (kind == "rulings") {
            write("rt.png", linesPage(grid(kXs, kYs) << QLine(100, 140, 850, 140)));
        } else {
            cv::Mat noise(1200, 900, CV_8UC1);
            cv::randu(noise, 0, 256);
            write("rt.png", noise);
        }
        std::string err;
        QVERIFY2(tesseract_transimg(path("rt.png"), path("rt.jpg"), true, false, &err), err.c_str());
        cv::Mat page, horizontal, vertical;
        extract_table_lines(path("rt.jpg"), page, horizontal, vertical);
        // WHEN the masks are scanned directly and after a PNG round trip into three channels
        for (cv::Mat* mask : {&horizontal, &vertical}) {
            std::vector<uchar> png;
            QVERIFY(cv::imencode(".png", *mask, png, {cv::IMWRITE_PNG_COMPRESSION, 9}));
            const cv::Mat decoded = cv::imdecode(png, cv::IMREAD_COLOR);
            QCOMPARE(decoded.channels(), 3);
            const bool vert = mask == &vertical;
            const std::vector<TableLineSegment> direct = scan_ruling_segments(*mask, vert);
            const std::vector<TableLineSegment> roundTrip = scan_ruling_segments(decoded, vert);
            // THEN the segments are identical
            QVERIFY(direct == roundTrip);
            if (kind != "noise")
                QVERIFY(!direct.empty());
        }
    }
};

QTEST_MAIN(TestTableDetect)
#include "tst_tabledetect.moc"
