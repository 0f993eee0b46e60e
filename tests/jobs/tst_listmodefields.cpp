// List-mode fields: derivation from hand-made results (word boxes chosen so
// that the line segmentation splits where each case wants it), and the field
// editor's model against the item and the project file.

#include "TestProfile.h"

#include "ItemStore.h"
#include "ListModeEditFieldsModel.h"
#include "OcrImgItem.h"

#include "OcrProjectDb.h"
#include "TesseractBlockResult.h"
#include "TesseractTableResult.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

namespace {

// Every word of these pages is 30 pixels high, so the running line height
// is 30 and a gap factor g splits at gaps of 30 g pixels or more.
TesseractWord word(const char* text, int left, int right, int top, float conf = 95.0f)
{
    TesseractWord w;
    w.left = left;
    w.right = right;
    w.top = top;
    w.bottom = top + 30;
    w.confidence = conf;
    w.text = text;
    return w;
}

// Line 1: "Name:", a gap of 360, "John", a gap of 12, "Smith".
// Line 2: "Total" and "42.00" overlapping by 10, a gap of 340, "EUR".
std::vector<TesseractWord> formWords()
{
    return {word("Name:", 40, 140, 100), word("John", 500, 580, 100), word("Smith", 592, 690, 100),
            word("Total", 40, 160, 200), word("42.00", 150, 260, 200), word("EUR", 600, 680, 200)};
}

TesseractResults blockResults(std::vector<TesseractWord> words)
{
    TesseractResults results;
    results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
    return results;
}

TesseractTableCell cell(std::vector<TesseractWord> words)
{
    TesseractTableCell c;
    c.block.words = std::move(words);
    return c;
}

QStringList texts(const QList<OcrImgItemField>& fields)
{
    QStringList out;
    for (const OcrImgItemField& f : fields)
        out << f.text;
    return out;
}

// The item's fields as the project file holds them: "position:text:conf",
// in position order.
QStringList storedFields(const QString& src)
{
    QStringList out;
    const bool ok = OcrProjectDb::instance(false)->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt("select f.ifield, f.val, f.conf from ocritem_field f "
                                              "join ocritem i on f.iitem = i.rowid where i.src = ? "
                                              "order by f.ifield")
                                      .bindText(src));
        while (row.next())
            out << QStringLiteral("%1:%2:%3").arg(row.getInt(0)).arg(row.getText(1)).arg(row.getInt(2));
        row.throwIfFailed();
    });
    if (!ok)
        out << QStringLiteral("query failed: ") + OcrProjectDb::instance(false)->lastError();
    return out;
}

} // namespace

class TestListModeFields : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;
    std::unique_ptr<OcrImgItem> m_item;

    // An item that is in the project, with the given fields.
    OcrImgItem* storedItem(const QList<OcrImgItemField>& fields = {})
    {
        m_item = std::make_unique<OcrImgItem>();
        m_item->setSrc(QStringLiteral("file:///pages/form.png"));
        m_item->setOrgSrc(m_item->src());
        m_item->setIsRunning(false);
        m_item->setIsSuc(true);
        m_item->setFields(fields);
        OcrProjectDb* store = OcrProjectDb::instance(true);
        if (!ItemStore::saveItem(store, m_item.get()) || !ItemStore::saveItemFields(store, m_item.get()))
            qWarning() << "could not store the item:" << store->lastError();
        return m_item.get();
    }

    static QList<OcrImgItemField> threeFields()
    {
        return {OcrImgItemField{"alpha", 71}, OcrImgItemField{"beta", 82}, OcrImgItemField{"gamma", 93}};
    }

private slots:
    // Every test works in a new profile with a new project of its own.
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup()
    {
        m_item.reset();
        OcrProjectDb::instance(false)->closeProject();
    }

    void spacingSplitsLinesIntoFields_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("spacing 3") << 3 << QStringList{"Name:", "John Smith", "Total 42.00", "EUR"};
        QTest::newRow("spacing 100") << 100 << QStringList{"Name: John Smith", "Total 42.00 EUR"};
        QTest::newRow("spacing 0: every word, overlaps joined")
            << 0 << QStringList{"Name:", "John", "Smith", "Total 42.00", "EUR"};
        QTest::newRow("gap of exactly 12 heights splits")
            << 12 << QStringList{"Name:", "John Smith", "Total 42.00 EUR"};
        QTest::newRow("spacing 13") << 13 << QStringList{"Name: John Smith", "Total 42.00 EUR"};
    }

    void spacingSplitsLinesIntoFields()
    {
        QFETCH(int, gap);
        QFETCH(QStringList, fields);

        // GIVEN an item whose results are a two-line form
        OcrImgItem* item = storedItem({OcrImgItemField{"old", 5}});
        item->setResults(blockResults(formWords()));

        // WHEN its fields are rebuilt with the spacing and stored
        item->rebuildFields(gap);
        QVERIFY(ItemStore::saveFields(item));

        // THEN the lines are cut at the wide gaps, and the project holds the same
        QCOMPARE(texts(item->fields()), fields);
        QStringList expectedStored;
        for (int i = 0; i < fields.size(); ++i)
            expectedStored << QStringLiteral("%1:%2:95").arg(i).arg(fields.at(i));
        QCOMPARE(storedFields(item->src()), expectedStored);
    }

    void confIsTheTruncatedLowestConfidence_data()
    {
        QTest::addColumn<QList<float>>("confidences");
        QTest::addColumn<int>("conf");
        QTest::newRow("95.7 88.2 91.0") << QList<float>{95.7f, 88.2f, 91.0f} << 88;
        QTest::newRow("lowest first") << QList<float>{60.9f, 75.0f, 99.0f} << 60;
        QTest::newRow("all certain") << QList<float>{100.0f, 100.0f} << 100;
        QTest::newRow("just below 100") << QList<float>{99.99f} << 99;
        QTest::newRow("below 1") << QList<float>{0.7f, 50.0f} << 0;
    }

    void confIsTheTruncatedLowestConfidence()
    {
        QFETCH(QList<float>, confidences);
        QFETCH(int, conf);

        // GIVEN one line of words at normal distance with these confidences
        std::vector<TesseractWord> words;
        for (int i = 0; i < confidences.size(); ++i)
            words.push_back(word("w", 40 + 100 * i, 120 + 100 * i, 100, confidences.at(i)));
        OcrImgItem* item = storedItem();
        item->setResults(blockResults(words));

        // WHEN the fields are built
        item->rebuildFields(3);
        QVERIFY(ItemStore::saveFields(item));

        // THEN the one field carries the lowest confidence, truncated
        QCOMPARE(item->fieldCount(), 1);
        QCOMPARE(item->field(0).conf, conf);
        QCOMPARE(storedFields(item->src()).value(0).section(':', 2), QString::number(conf));
    }

    void tableGivesItsCellsRowByRow()
    {
        // GIVEN a heading block and a 2 x 2 table whose last cell holds two
        // segments
        TesseractResults results = blockResults({word("Invoice", 40, 200, 20)});
        auto table = std::make_unique<TesseractTableResult>();
        table->rowBounds = {100, 200, 300};
        table->colBounds = {0, 400, 800};
        table->rows.push_back({cell({word("Item", 20, 100, 130)}), cell({word("Price", 420, 520, 130)})});
        table->rows.push_back({cell({word("Coffee", 20, 140, 230), word("beans", 152, 260, 230)}),
                               cell({word("3", 420, 440, 230), word("EUR", 700, 780, 230)})});
        results.push_back(std::move(table));
        OcrImgItem* item = storedItem();
        item->setResults(std::move(results));

        // WHEN the fields are built with spacing 3
        item->rebuildFields(3);
        QVERIFY(ItemStore::saveFields(item));

        // THEN the block comes first, then the cells row by row, one field per segment
        QCOMPARE(texts(item->fields()),
                 (QStringList{"Invoice", "Item", "Price", "Coffee beans", "3", "EUR"}));
        QCOMPARE(storedFields(item->src()).size(), 6);
    }

    void itemWithoutWordsHasNoFields_data()
    {
        QTest::addColumn<bool>("emptyBlock");
        QTest::newRow("no results") << false;
        QTest::newRow("a block without words") << true;
    }

    void itemWithoutWordsHasNoFields()
    {
        QFETCH(bool, emptyBlock);

        // GIVEN an item with stale fields and no recognised words
        OcrImgItem* item = storedItem(threeFields());
        QCOMPARE(storedFields(item->src()).size(), 3);
        item->setResults(emptyBlock ? blockResults({word("", 40, 80, 100)}) : TesseractResults());

        // WHEN the fields are rebuilt
        item->rebuildFields(3);
        QVERIFY(ItemStore::saveFields(item));

        // THEN it has none, in memory and in the project
        QCOMPARE(item->fieldCount(), 0);
        QCOMPARE(storedFields(item->src()), QStringList());
    }

    void editorShowsTheFields()
    {
        OcrImgItem* item = storedItem(threeFields());
        ListModeEditFieldsModel model;
        QSignalSpy itemChanged(&model, &ListModeEditFieldsModel::itemChanged);
        model.setItem(item);
        model.setItem(item);
        QCOMPARE(itemChanged.count(), 1);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(model.rowCount(), 3);
        const QModelIndex second = model.index(1, 0);
        QCOMPARE(model.data(second, ListModeEditFieldsModel::SidRole).toInt(), 1);
        QCOMPARE(model.data(second, ListModeEditFieldsModel::FtextRole).toString(), QStringLiteral("beta"));
        QCOMPARE(model.data(second, ListModeEditFieldsModel::ConfRole).toInt(), 82);
        QVERIFY(!model.data(second, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(3, 0), ListModeEditFieldsModel::FtextRole).isValid());
        QVERIFY(!model.data(QModelIndex(), ListModeEditFieldsModel::FtextRole).isValid());
        QCOMPARE(model.roleNames().value(ListModeEditFieldsModel::SidRole), QByteArray("sid"));
        QCOMPARE(model.roleNames().value(ListModeEditFieldsModel::FtextRole), QByteArray("ftext"));
        QCOMPARE(model.roleNames().value(ListModeEditFieldsModel::ConfRole), QByteArray("conf"));
    }

    void savingAFieldMakesItCertain()
    {
        // GIVEN the editor on an item whose field 1 has conf 82
        OcrImgItem* item = storedItem(threeFields());
        ListModeEditFieldsModel model;
        model.setItem(item);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // WHEN the user edits it
        model.saveField(1, QStringLiteral("béta edited"));

        // THEN it has the new text and conf 100, in the item and in the project
        QCOMPARE(item->field(1).text, QStringLiteral("béta edited"));
        QCOMPARE(item->field(1).conf, 100);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(storedFields(item->src()),
                 (QStringList{"0:alpha:71", "1:béta edited:100", "2:gamma:93"}));
    }

    void addingFieldsAppendsRows()
    {
        OcrImgItem* item = storedItem(threeFields());
        ListModeEditFieldsModel model;
        model.setItem(item);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        model.addField(QString());
        model.addField(QStringLiteral("extra"));

        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(inserted.at(1).at(1).toInt(), 4);
        QCOMPARE(item->field(3), (OcrImgItemField{QString(), 100}));
        QCOMPARE(item->field(4), (OcrImgItemField{"extra", 100}));
        QCOMPARE(storedFields(item->src()),
                 (QStringList{"0:alpha:71", "1:beta:82", "2:gamma:93", "3::100", "4:extra:100"}));
    }

    void removingTheSecondOfThreeRenumbers()
    {
        // GIVEN three fields
        OcrImgItem* item = storedItem(threeFields());
        ListModeEditFieldsModel model;
        model.setItem(item);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        // WHEN the second is removed
        model.removeField(1);

        // THEN two remain, numbered 0 and 1 in the item and in the project
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 1);
        QCOMPARE(texts(item->fields()), (QStringList{"alpha", "gamma"}));
        QCOMPARE(model.data(model.index(1, 0), ListModeEditFieldsModel::SidRole).toInt(), 1);
        QCOMPARE(storedFields(item->src()), (QStringList{"0:alpha:71", "1:gamma:93"}));

        // AND removing the last one of the rest leaves the first alone
        model.removeField(1);
        QCOMPARE(storedFields(item->src()), QStringList{"0:alpha:71"});
    }

    void callsOutOfRangeDoNothing()
    {
        // GIVEN the editor on three fields
        OcrImgItem* item = storedItem(threeFields());
        ListModeEditFieldsModel model;
        model.setItem(item);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        // WHEN edits and removals name rows that do not exist
        model.saveField(-1, QStringLiteral("x"));
        model.saveField(3, QStringLiteral("x"));
        model.removeField(-1);
        model.removeField(3);

        // THEN nothing changed anywhere
        QCOMPARE(item->fields(), threeFields());
        QCOMPARE(storedFields(item->src()), (QStringList{"0:alpha:71", "1:beta:82", "2:gamma:93"}));
        QCOMPARE(changed.count() + inserted.count() + removed.count(), 0);
    }

    void callsWithoutAnItemDoNothing()
    {
        ListModeEditFieldsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        model.saveField(0, QStringLiteral("x"));
        model.addField(QStringLiteral("x"));
        model.removeField(0);

        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(inserted.count(), 0);
        QVERIFY(!model.data(model.index(0, 0), ListModeEditFieldsModel::FtextRole).isValid());
        QVERIFY(OcrProjectDb::instance(false)->withConnection([](Sqlite3DB& db) {
            Sqlite3Row row = db.query(Sqlite3Stmt("select count(*) from ocritem_field"));
            QVERIFY(row.next());
            QCOMPARE(row.getInt(0), 0);
        }));
    }

    void itemThatGoesAwayLeavesAnEmptyEditor()
    {
        auto* item = new OcrImgItem;
        item->setFields(threeFields());
        ListModeEditFieldsModel model;
        model.setItem(item);
        QCOMPARE(model.rowCount(), 3);

        delete item;

        QCOMPARE(model.rowCount(), 0);
        model.addField(QStringLiteral("x"));
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestListModeFields)
#include "tst_listmodefields.moc"
