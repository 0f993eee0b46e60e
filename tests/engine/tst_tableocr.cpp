// Table recognition end to end with real Tesseract and the English language
// data, on pages with ruled tables drawn by the test.

#include "AppFolders.h"
#include "ImageNormalize.h"
#include "TablePages.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"
#include "TesseractTableOcr.h"
#include "TesseractTableResult.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";

QString textOf(const std::vector<TesseractWord>& words)
{
    QStringList out;
    for (const TesseractWord& w : words)
        out << QString::fromStdString(w.text);
    return out.join(' ');
}

// One line per result: "text: ..." for a block, "table: ..." with the cells
// as "colspan x rowspan [text]" and rows joined by " / ".
QStringList describe(const TesseractResults& results)
{
    QStringList out;
    for (const auto& r : results) {
        if (const auto* block = dynamic_cast<const TesseractBlockResult*>(r.get())) {
            out << "text: " + textOf(block->words);
        } else if (const auto* table = dynamic_cast<const TesseractTableResult*>(r.get())) {
            QStringList rows;
            for (const auto& row : table->rows) {
                QStringList cells;
                for (const TesseractTableCell& c : row)
                    cells << QStringLiteral("%1x%2 [%3]").arg(c.colspan).arg(c.rowspan).arg(textOf(c.block.words));
                rows << cells.join(' ');
            }
            out << "table: " + rows.join(" / ");
        }
    }
    return out;
}

tablepages::Table smallTable(int left, int top, const QString& a, const QString& b, const QString& c,
                             const QString& d)
{
    tablepages::Table t;
    t.left = left;
    t.top = top;
    t.colWidths = {300, 300};
    t.rowHeights = {120, 120};
    t.cells = {{0, 0, 1, 1, a}, {0, 1, 1, 1, b}, {1, 0, 1, 1, c}, {1, 1, 1, 1, d}};
    return t;
}

DetectedTable tableAt(int top, int left, int bottom, int right)
{
    DetectedTable t;
    t.top = top;
    t.left = left;
    t.bottom = bottom;
    t.right = right;
    return t;
}

} // namespace

class TestTableOcr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_base;
    QByteArray m_tdata;

    QByteArray path(const QString& name) const { return QFile::encodeName(m_base.filePath(name)); }

    // Saves the page and normalises it as the recognition run does with
    // table detection on (grey); returns the working image's path.
    QByteArray workingImage(const QString& name, const QImage& page)
    {
        if (!page.save(m_base.filePath(name + ".png")))
            qFatal("could not save %s", qPrintable(name));
        return normalise(name);
    }
    QByteArray workingImage(const QString& name, const cv::Mat& page)
    {
        if (!cv::imwrite(path(name + ".png").constData(), page))
            qFatal("could not save %s", qPrintable(name));
        return normalise(name);
    }
    QByteArray normalise(const QString& name)
    {
        const QByteArray work = path(name + ".jpg");
        std::string err;
        if (!tesseract_transimg(path(name + ".png"), work, true, false, &err))
            qFatal("%s", err.c_str());
        return work;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        QVERIFY(QDir(m_base.path()).mkpath("home") && QDir(m_base.path()).mkpath("tmp"));
        qputenv("HOME", QFile::encodeName(m_base.filePath("home")));
        qputenv("TMPDIR", QFile::encodeName(m_base.filePath("tmp")));
        const QDir tdata = tdataDir();
        QVERIFY(QFile::copy(QString(kSystemTessdata) + "eng.traineddata", tdata.filePath("eng.traineddata")));
        m_tdata = QFile::encodeName(tdata.absolutePath());
    }

    void paragraphTableParagraphInPageOrder()
    {
        // GIVEN a paragraph, a table with a merged header and right-aligned numbers, and a paragraph
        const QByteArray image = workingImage("report", tablepages::draw(tablepages::paragraphTableParagraph()));
        // WHEN it is recognised with table detection
        std::string err = "untouched";
        const TesseractResults results = tesseract_tbimg2html(m_tdata, "eng", image, path("report_tabla.jpg"), &err);
        // THEN strip, table, strip come out in page order with every cell's text
        QCOMPARE(QString::fromStdString(err), QString("untouched"));
        QCOMPARE(describe(results),
                 QStringList({"text: Quarterly report of the river office prepared for the village meeting",
                              "table: 3x1 [Summer deliveries] / 1x1 [Coffee] 1x1 [120] 1x1 [4500] / "
                              "1x1 [Paper] 1x1 [75] 1x1 [980] / 1x1 [Water] 1x1 [300] 1x1 [2210]",
                              "text: Signed by the station manager on a yellow summer morning"}));
        // and the HTML shows the table with its span and column widths
        const QString html = QString::fromStdString(tesseract_results2html(results));
        QVERIFY2(html.contains("<td colspan=\"3\" rowspan=\"1\" width=\"98%\">"), qPrintable(html));
        QVERIFY2(html.contains("<td colspan=\"1\" rowspan=\"1\" width=\"40%\">"), qPrintable(html));
        QVERIFY(html.startsWith("<div>Quarterly"));
        QVERIFY(QFile::exists(path("report_tabla.jpg")));
    }

    void twoTablesSideBySideFormOneBand()
    {
        // GIVEN a line above, two tables with the same top and a word between them, a line below
        tablepages::Page page;
        page.width = 2000;
        page.height = 1100;
        page.lines = {{100, 150, "Morning market prices"}, {780, 420, "Notes"}, {100, 900, "Evening totals follow"}};
        page.tables = {smallTable(100, 300, "Apples", "12", "Bread", "7"),
                       smallTable(1000, 300, "River", "40", "Garden", "15")};
        const QByteArray image = workingImage("side", tablepages::draw(page));
        std::string err;
        const TesseractResults results = tesseract_tbimg2html(m_tdata, "eng", image, path("side_tabla.jpg"), &err);
        QVERIFY2(err.empty(), err.c_str());
        // THEN: strip above, table 1, the strip between, table 2, strip below
        QCOMPARE(describe(results),
                 QStringList({"text: Morning market prices", "table: 1x1 [Apples] 1x1 [12] / 1x1 [Bread] 1x1 [7]",
                              "text: Notes", "table: 1x1 [River] 1x1 [40] / 1x1 [Garden] 1x1 [15]",
                              "text: Evening totals follow"}));
    }

    void stackedTablesFormTwoBands()
    {
        // GIVEN two tables one above the other, closer than a strip
        tablepages::Page page;
        page.width = 1600;
        page.height = 1000;
        page.tables = {smallTable(100, 100, "Winter", "3", "Summer", "9"),
                       smallTable(100, 380, "Island", "5", "Bridge", "8")};
        const QByteArray image = workingImage("stacked", tablepages::draw(page));
        std::string err;
        const TesseractResults results =
            tesseract_tbimg2html(m_tdata, "eng", image, path("stacked_tabla.jpg"), &err);
        QVERIFY2(err.empty(), err.c_str());
        // THEN both tables come out in order, with nothing between them
        QCOMPARE(describe(results),
                 QStringList({"table: 1x1 [Winter] 1x1 [3] / 1x1 [Summer] 1x1 [9]",
                              "table: 1x1 [Island] 1x1 [5] / 1x1 [Bridge] 1x1 [8]"}));
    }

    void bandsGroupExactlyEqualTops()
    {
        // GIVEN tables out of order, two sharing a top and one a pixel lower
        DetectedTables tables = {tableAt(300, 900, 500, 1200), tableAt(100, 50, 400, 600),
                                 tableAt(101, 700, 380, 800), tableAt(300, 100, 520, 800)};
        sort_tables_for_reading(tables);
        QCOMPARE(tables[0].left, 50);
        QCOMPARE(tables[1].top, 101);
        QCOMPARE(tables[2].left, 100);
        QCOMPARE(tables[3].left, 900);
        // WHEN they are grouped
        const std::vector<TableBand> bands = group_table_bands(tables);
        // THEN a one-pixel difference makes two bands, equal tops one
        QCOMPARE(int(bands.size()), 3);
        QCOMPARE(bands[0].tables, std::vector<size_t>({0}));
        QCOMPARE(bands[1].tables, std::vector<size_t>({1}));
        QCOMPARE(bands[2].tables, std::vector<size_t>({2, 3}));
        QCOMPARE(bands[2].left, 100);
        QCOMPARE(bands[2].right, 1200);
        QCOMPARE(bands[2].bottom, 520);
    }

    void stepsFollowTheStripRules_data()
    {
        QTest::addColumn<QVector<QRect>>("tables"); // x = left, y = top, right and bottom inclusive of width
        QTest::addColumn<QString>("steps");
        auto t = [](int top, int left, int bottom, int right) { return QRect(QPoint(left, top), QPoint(right, bottom)); };
        // page 1400 x 1000: strips end at W = 1398 and H = 998
        QTest::newRow("100 below the top, 40 from the left, reaching the right edge")
            << QVector<QRect>{t(100, 40, 700, 1398)}
            << "strip 0,0,1398,100; table 0; strip 0,700,1398,298";
        QTest::newRow("50 pixels make no strip")
            << QVector<QRect>{t(50, 50, 948, 1348)} << "table 0";
        QTest::newRow("51 pixels make strips")
            << QVector<QRect>{t(51, 51, 946, 1346)}
            << "strip 0,0,1398,51; strip 0,51,51,895; table 0; strip 1346,51,52,895; strip 0,946,1398,52";
        QTest::newRow("side by side in one band")
            << QVector<QRect>{t(100, 20, 400, 500), t(100, 700, 450, 1390)}
            << "strip 0,0,1398,100; table 0; strip 500,100,200,350; table 1; strip 0,450,1398,548";
        QTest::newRow("tops a pixel apart make two bands")
            << QVector<QRect>{t(100, 20, 400, 500), t(101, 700, 380, 1390)}
            << "strip 0,0,1398,100; table 0; strip 500,100,898,300; strip 0,101,700,279; table 1; "
               "strip 0,380,1398,618";
        QTest::newRow("the strip above a lower band starts at the band above's bottom")
            << QVector<QRect>{t(100, 20, 400, 1390), t(600, 20, 900, 1390)}
            << "strip 0,0,1398,100; table 0; strip 0,400,1398,200; table 1; strip 0,900,1398,98";
    }

    void stepsFollowTheStripRules()
    {
        QFETCH(QVector<QRect>, tables);
        QFETCH(QString, steps);
        DetectedTables detected;
        for (const QRect& r : tables)
            detected.push_back(tableAt(r.top(), r.left(), r.bottom(), r.right()));
        sort_tables_for_reading(detected);
        QStringList out;
        for (const TablePageStep& step : plan_table_page(detected, 1400, 1000)) {
            out << (step.table >= 0 ? QStringLiteral("table %1").arg(step.table)
                                    : QStringLiteral("strip %1,%2,%3,%4")
                                          .arg(step.left).arg(step.top).arg(step.width).arg(step.height));
        }
        QCOMPARE(out.join("; "), steps);
    }

    void pageWithoutRulingsIsOrdinaryRecognition()
    {
        // GIVEN a page of text only
        tablepages::Page page;
        page.height = 500;
        page.lines = {{80, 120, "Seven green apples"}, {80, 200, "under the old bridge"}};
        const QByteArray image = workingImage("plain", tablepages::draw(page));
        // WHEN it is recognised with and without table detection
        std::string tableErr;
        std::string plainErr;
        const TesseractResults withTables =
            tesseract_tbimg2html(m_tdata, "eng", image, path("plain_tabla.jpg"), &tableErr);
        const TesseractResults plain = tesseract_img2html(m_tdata, "eng", image, &plainErr);
        // THEN the results are exactly the same, and the cleaned page was still written
        QVERIFY(tableErr.empty() && plainErr.empty());
        QCOMPARE(describe(withTables), describe(plain));
        QCOMPARE(describe(plain), QStringList({"text: Seven green apples under the old bridge"}));
        QCOMPARE(tesseract_results2html(withTables), tesseract_results2html(plain));
        const auto* a = dynamic_cast<const TesseractBlockResult*>(withTables[0].get());
        const auto* b = dynamic_cast<const TesseractBlockResult*>(plain[0].get());
        for (size_t i = 0; i < a->words.size(); ++i) {
            QCOMPARE(a->words[i].left, b->words[i].left);
            QCOMPARE(a->words[i].bottom, b->words[i].bottom);
            QCOMPARE(a->words[i].confidence, b->words[i].confidence);
        }
        QVERIFY(QFile::exists(path("plain_tabla.jpg")));
    }

    void badPagesEndAsResults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("tables");
        QTest::newRow("noise") << "noise" << 0;
        QTest::newRow("one huge ruled box") << "box" << 0;
        QTest::newRow("all black") << "black" << -1;
        QTest::newRow("hundreds of short rulings") << "crosses" << -1;
    }

    void badPagesEndAsResults()
    {
        QFETCH(QString, kind);
        QFETCH(int, tables);
        // GIVEN a hostile page
        cv::Mat page(1400, 1000, CV_8UC3, cv::Scalar(255, 255, 255));
        if (kind == "noise") {
            cv::Mat noise(700, 500, CV_8UC1);
            cv::randu(noise, 0, 256);
            cv::cvtColor(noise, page, cv::COLOR_GRAY2BGR);
        } else if (kind == "box") {
            cv::rectangle(page, cv::Rect(20, 20, 960, 1360), cv::Scalar(0, 0, 0), 4);
        } else if (kind == "black") {
            page.setTo(cv::Scalar(0, 0, 0));
        } else {
            // crosses and dashes, each ruling longer than the kernel
            for (int y = 60; y + 100 < page.rows; y += 130)
                for (int x = 60; x + 100 < page.cols; x += 130) {
                    cv::line(page, {x, y + 50}, {x + 100, y + 50}, cv::Scalar(0, 0, 0), 2);
                    if ((x / 130 + y / 130) % 2)
                        cv::line(page, {x + 50, y}, {x + 50, y + 100}, cv::Scalar(0, 0, 0), 2);
                }
        }
        // (noise goes in as the working image itself: normalising it would
        // only change its scale)
        const QByteArray image = kind == "noise" ? path("bad-noise.jpg") : workingImage("bad-" + kind, page);
        if (kind == "noise")
            QVERIFY(cv::imwrite(image.constData(), page));
        // WHEN it is detected and recognised
        DetectedTables found;
        QVERIFY(detect_tables(image, path("bad_tabla.jpg"), found));
        if (tables >= 0)
            QCOMPARE(int(found.size()), tables);
        std::string err;
        const TesseractResults results = tesseract_tbimg2html(m_tdata, "eng", image, path("bad_tabla.jpg"), &err);
        // THEN it ends with results and no error
        QVERIFY2(err.empty(), err.c_str());
        QVERIFY(!results.empty() || !found.empty());
        QVERIFY(!tesseract_results2html(results).empty());
    }
};

QTEST_MAIN(TestTableOcr)
#include "tst_tableocr.moc"
