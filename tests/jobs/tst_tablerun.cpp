// Recognition runs with table detection switched on, through the image list:
// a page with a ruled table drawn by the test, real Tesseract, a real
// encrypted project file.

#include "TablePages.h"
#include "TestProfile.h"

#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "Platform.h"
#include "TesseractTableResult.h"

#include <QtTest>

#include <memory>

namespace {

ImgUrlInputItem tableInput(const QString& src)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = src;
    in.detectTables = true;
    return in;
}

bool waitAllFinished(OcrImgModel& model, int ms = 180000)
{
    return QTest::qWaitFor([&] { return model.totalFinished() == model.total(); }, ms);
}

// The spans of every cell of the item's first table, "colspan x rowspan",
// rows joined by " / ".
QString spansOf(const OcrImgItem* item)
{
    QString out;
    item->withResults([&](const TesseractResults& results) {
        for (const auto& r : results) {
            const auto* table = dynamic_cast<const TesseractTableResult*>(r.get());
            if (!table)
                continue;
            QStringList rows;
            for (const auto& row : table->rows) {
                QStringList cells;
                for (const TesseractTableCell& c : row)
                    cells << QStringLiteral("%1x%2").arg(c.colspan).arg(c.rowspan);
                rows << cells.join(' ');
            }
            out = rows.join(QStringLiteral(" / "));
            return;
        }
    });
    return out;
}

} // namespace

class TestTableRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    static QStringList temporaryImages()
    {
        return QDir(platform::privateTempDir()).entryList({"*.jpg*"}, QDir::Files);
    }

    QString tablePage(const QString& name) const
    {
        const QString path = m_env->filesDir() + QLatin1Char('/') + name;
        tablepages::draw(tablepages::paragraphTableParagraph()).save(path);
        return QUrl::fromLocalFile(path).toString();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup() { OcrProjectDb::instance(false)->closeProject(); }

    void switchOnGivesTablesThatTheProjectKeeps()
    {
        // GIVEN a page with a ruled table, added with table detection on
        OcrImgModel model;
        model.addItems({tableInput(tablePage("report.png"))});
        QVERIFY(waitAllFinished(model));
        OcrImgItem* item = model.item(0);

        // THEN the HTML shows the text around the table and the table with its spans
        QVERIFY2(item->isSuc(), qPrintable(item->errStr()));
        const QString html = item->htmlResult();
        QVERIFY2(html.startsWith("<div>Quarterly"), qPrintable(html));
        QVERIFY2(html.contains("<div><table border=\"1\" cellspacing=\"0\" style=\"width:100%\">\n"), qPrintable(html));
        QVERIFY2(html.contains("<td colspan=\"3\" rowspan=\"1\" width=\"98%\">Summer&nbsp;deliveries</td>"),
                 qPrintable(html));
        QVERIFY2(html.contains(">4500</td>"), qPrintable(html));
        QVERIFY2(html.endsWith("morning</div>"), qPrintable(html));
        QCOMPARE(item->resultCount(), 3);
        QCOMPARE(spansOf(item), QString("3x1 / 1x1 1x1 1x1 / 1x1 1x1 1x1 / 1x1 1x1 1x1"));
        const std::vector<int32_t> percents = item->tableColumnPercents(0);
        QCOMPARE(int(percents.size()), 3);
        // and no temporary image is left, the cleaned page included
        QVERIFY2(temporaryImages().isEmpty(), qPrintable(temporaryImages().join(',')));

        // and list mode makes one field per cell line, in page order
        model.refreshFields(true);
        QStringList fields;
        for (int i = 0; i < item->fieldCount(); ++i)
            fields << item->field(i).text;
        QVERIFY2(fields.indexOf("Summer deliveries") > 0, qPrintable(fields.join('|')));
        QVERIFY(fields.indexOf("Coffee") > fields.indexOf("Summer deliveries"));
        QVERIFY(fields.indexOf("2210") > fields.indexOf("Water"));
        QVERIFY(fields.last().startsWith("on a yellow"));

        // WHEN the project is loaded into a fresh list
        const QString path = OcrProjectDb::instance(false)->filePath();
        OcrImgModel loaded;
        QCOMPARE(loaded.loadProject(path), QString());

        // THEN the table comes back with its spans, widths and text
        QCOMPARE(loaded.total(), 1);
        OcrImgItem* back = loaded.item(0);
        QVERIFY(back->detectTables());
        QCOMPARE(back->htmlResult(), html);
        QCOMPARE(back->serializeResults(), item->serializeResults());
        QCOMPARE(spansOf(back), spansOf(item));
        QCOMPARE(back->tableColumnPercents(0), percents);
        QCOMPARE(back->fields(), item->fields());
    }

    void failedRecognitionStillRemovesTheCleanedPage()
    {
        // GIVEN a table page whose language has no data file
        OcrImgModel model;
        model.setMainlang(QStringLiteral("xyz"));
        model.addItems({tableInput(tablePage("nolang.png"))});
        QVERIFY(waitAllFinished(model));
        // THEN the table recognition's error is reported and nothing is left behind
        OcrImgItem* item = model.item(0);
        QVERIFY(!item->isSuc());
        QCOMPARE(item->errStr(), QStringLiteral("tesseract_tbimg2html failed. TessBaseAPI init failed."));
        QCOMPARE(item->htmlResult(), QString());
        QVERIFY2(temporaryImages().isEmpty(), qPrintable(temporaryImages().join(',')));
    }
};

QTEST_MAIN(TestTableRun)
#include "tst_tablerun.moc"
