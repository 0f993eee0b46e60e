// Loading a project with the reading on a worker thread: the list ends up
// holding the same items, with the same state, results, HTML and fields, as
// the loading on the calling thread gives, and the project file is not
// changed by being read.

#include "TestProfile.h"

#include "ItemStore.h"
#include "OcrImgItem.h"
#include "ConversionSession.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "TesseractBlockResult.h"
#include "TesseractTableResult.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Builds the stored results of item i: twelve words in one row at height i, with confidences that
// vary with i and w (i = 5, w = 3 gives 60.5 + 8 = 68.5), and word 3 always the non-ASCII "Grüße"
// so that text outside ASCII goes through the save and the reload.
TesseractResults resultsFor(int i)
{
    std::vector<TesseractWord> words;
    for (int w = 0; w < 12; ++w) {
        TesseractWord word;
        word.left = w * 50;
        word.top = i;
        word.right = w * 50 + 40;
        word.bottom = i + 30;
        word.confidence = 60.5f + float((i + w) % 40);
        word.text = (w == 3) ? "Grüße" : "w" + std::to_string(i) + "_" + std::to_string(w);
        words.push_back(word);
    }
    TesseractResults results;
    results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
    // Items 0, 7, 14 and so on also get a second result, a table of one cell holding one word in
    // CJK script, so both result kinds appear among the rows.
    if (i % 7 == 0) {
        auto table = std::make_unique<TesseractTableResult>();
        table->rowBounds = {0, 40};
        table->colBounds = {0, 90};
        TesseractTableCell cell;
        cell.width = 90;
        cell.block.words = {TesseractWord{1, 2, 3, 4, 77.0f, "東京"}};
        table->rows = {{cell}};
        results.push_back(std::move(table));
    }
    return results;
}

// What one item holds, as one comparable text.
QString describe(OcrImgItem* item)
{
    // Every part the test compares, joined with '|' into one string, so one QCOMPARE shows any
    // difference; the results go in as hex of their serialized bytes, so they must match byte for
    // byte.
    QStringList parts{item->src(), item->orgSrc(), QString::number(item->isRunning()),
                      QString::number(item->isSuc()), item->errStr(),
                      QString::number(item->pageDewarp()), QString::number(item->detectTables()),
                      item->htmlResult(), item->mainlang(),
                      QVariant(item->otherlangs()).toStringList().join('+'),
                      QString::fromLatin1(item->serializeResults().toHex())};
    // Each field adds "text@conf"; an item with no fields adds nothing, so field count and order
    // count too.
    for (const OcrImgItemField& f : item->fields())
        parts << f.text + QLatin1Char('@') + QString::number(f.conf);
    return parts.join(QLatin1Char('|'));
}

QStringList describeAll(const OcrImgModel& model)
{
    QStringList out;
    for (OcrImgItem* item : model.items())
        out << describe(item);
    return out;
}

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestProjectLoadBackground : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;
    QString m_project;
    // Batches of 100 rows are what batchesComeInOnePerTurn expects for the first one.
    static constexpr int kItems = 250; // more than two batches

private slots:
    // Writes the project once: settings first, then each item row and its fields, then closes it,
    // so each test reads it back from the file.
    void initTestCase()
    {
        m_env = std::make_unique<TestProfile>();
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QString()));
        m_project = store->filePath();
        OcrImgModel settings;
        settings.setFieldCspan(6);
        settings.setFieldWidth(140);
        settings.setDetectTables(true);
        settings.setOtherlangs({QStringLiteral("deu"), QStringLiteral("fra")});
        QVERIFY(ItemStore::saveModel(store, &settings));
        for (int i = 0; i < kItems; ++i) {
            OcrImgItem item;
            item.setSrc(QStringLiteral("file:///pages/%1.png").arg(i));
            // Ten pages share one source document: pages 0 to 9 give 0.pdf, 10 to 19 give 1.pdf.
            item.setOrgSrc(QStringLiteral("file:///docs/%1.pdf").arg(i / 10));
            item.setIsRunning(false);
            // Every ninth item is stored as failed with an error text, so failed rows are read
            // back too.
            item.setIsSuc(i % 9 != 0);
            item.setErrStr(i % 9 == 0 ? QStringLiteral("no text on page %1").arg(i) : QString());
            item.setPageDewarp(i % 2 == 0);
            item.setDetectTables(i % 3 == 0);
            item.setMainlang(i % 4 == 0 ? QStringLiteral("deu") : QStringLiteral("eng"));
            item.setOtherlangs(i % 5 == 0 ? QVariantList{QStringLiteral("fra")} : QVariantList{});
            item.setHtmlResult(QStringLiteral("<div>page&nbsp;%1</div>").arg(i));
            item.setResults(resultsFor(i));
            QVERIFY(ItemStore::saveItem(store, &item));
            QList<OcrImgItemField> fields;
            // Item i gets i % 6 fields, from none to five, with confidences 50, 60, 70 and so on.
            for (int f = 0; f < i % 6; ++f)
                fields << OcrImgItemField{QStringLiteral("field %1.%2").arg(i).arg(f), 50 + f * 10};
            item.setFields(fields);
            // Fields are set after the item row is saved and are saved by a call of their own.
            QVERIFY(ItemStore::saveItemFields(store, &item));
        }
        store->closeProject();
    }

    void cleanupTestCase() { OcrProjectDb::instance(false)->closeProject(); }

    void backgroundLoadGivesTheSameList()
    {
        // The reference comes from the load on this thread; closing after it lets the file bytes
        // be taken before the background load opens the file again.
        OcrImgModel reference;
        QCOMPARE(reference.loadProject(m_project), QString());
        const QStringList expected = describeAll(reference);
        QCOMPARE(expected.size(), kItems);
        OcrProjectDb::instance(false)->closeProject();
        const QByteArray before = fileBytes(m_project);

        OcrImgModel model;
        // Checks that the model's row signals stay consistent while batches are inserted.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(&model, &OcrImgModel::projectLoadFinished);
        QSignalSpy loadingChanged(&model, &OcrImgModel::loadingChanged);
        QVERIFY(model.loadProjectInBackground(m_project));
        QVERIFY(model.loading());
        // A second load is refused while the first one runs.
        QVERIFY(!model.loadProjectInBackground(m_project));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QString());
        QVERIFY(!model.loading());
        // Loading goes on once and off once: two changes.
        QCOMPARE(loadingChanged.count(), 2);
        QCOMPARE(model.loadedCount(), kItems);
        QCOMPARE(model.total(), kItems);
        QCOMPARE(model.totalFinished(), kItems);
        // Items 0, 9, ..., 243 failed: 28 of them, which is (250 + 8) / 9.
        QCOMPARE(model.totalErr(), (kItems + 8) / 9);
        QCOMPARE(model.fieldCspan(), 6);
        QCOMPARE(model.fieldWidth(), 140);
        QCOMPARE(model.detectTables(), true);
        QCOMPARE(model.otherlangs(), (QVariantList{QStringLiteral("deu"), QStringLiteral("fra")}));
        QCOMPARE(model.createTime(), reference.createTime());
        const QStringList actual = describeAll(model);
        // Compared item by item so that a failure names the row that differs.
        for (int i = 0; i < kItems; ++i)
            QCOMPARE(actual.at(i), expected.at(i));
        for (OcrImgItem* item : model.items()) {
            // Although read on a worker, every item must live on the model's thread and belong to
            // its session.
            QCOMPARE(item->thread(), model.thread());
            QCOMPARE(item->parent(), model.session());
        }
        // Reading left the project's content as it was.
        OcrProjectDb::instance(false)->closeProject();
        QCOMPARE(fileBytes(m_project), before);
    }

    void batchesComeInOnePerTurn()
    {
        // GIVEN a project of more than one batch, loaded in the background
        OcrImgModel model;
        QSignalSpy finished(&model, &OcrImgModel::projectLoadFinished);
        int countBetween = -1;
        bool loadingBetween = false;
        bool asked = false;
        // On the first nonzero count a zero-delay timer is queued; it runs only when the event
        // loop turns, so it records the list as it stood between batches, after the first was
        // handed over and before the load ended.
        connect(&model, &OcrImgModel::loadedCountChanged, this, [&] {
            // The guard queues a single timer; later batches change nothing.
            if (model.loadedCount() == 0 || asked)
                return;
            asked = true;
            QTimer::singleShot(0, this, [&] {
                countBetween = model.loadedCount();
                loadingBetween = model.loading();
            });
        });
        // WHEN it comes in
        QVERIFY(model.loadProjectInBackground(m_project));
        QVERIFY(finished.wait(30000));
        // THEN the event loop turned after the first, small batch, with the
        // first rows in the list while the rest was still to come
        QCOMPARE(countBetween, 100);
        QVERIFY(loadingBetween);
        QCOMPARE(model.total(), kItems);
        QCOMPARE(finished.at(0).at(0).toString(), QString());
    }

    void imagesAddedWhileLoadingComeAfterTheProject()
    {
        // GIVEN a copy of the project, loaded in the background
        const QString copy = m_env->plainFile("added-while-loading.brindpro", fileBytes(m_project));
        OcrImgModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(&model, &OcrImgModel::projectLoadFinished);
        QList<ImgUrlInputItem> added;
        for (int i = 0; i < 3; ++i) {
            ImgUrlInputItem input;
            input.src = QStringLiteral("file:///added/%1.png").arg(i);
            input.orgSrc = input.src;
            // The added inputs come marked as failed, with an error text.
            input.hasErr = true;
            input.errStr = QStringLiteral("not an image");
            added << input;
        }
        bool addedWhileLoading = false;
        // Runs at the first batch, while the load is still going on; two addItems calls check that
        // order is kept across calls.
        connect(&model, &OcrImgModel::loadedCountChanged, this, [&] {
            if (model.loadedCount() == 0 || addedWhileLoading)
                return;
            // WHEN images are added after the first batch, while the rest
            // of the project is still to come
            addedWhileLoading = model.loading();
            model.addItems(added.mid(0, 2));
            model.addItems(added.mid(2));
        });
        QVERIFY(model.loadProjectInBackground(QUrl(copy).toLocalFile()));
        QVERIFY(finished.wait(30000));
        QVERIFY(addedWhileLoading);
        QCOMPARE(finished.at(0).at(0).toString(), QString());

        // THEN they follow the project's rows, in the order added
        QStringList expected;
        for (int i = 0; i < kItems; ++i)
            expected << QStringLiteral("file:///pages/%1.png").arg(i);
        for (const ImgUrlInputItem& input : qAsConst(added))
            expected << input.src;
        QStringList listed;
        for (OcrImgItem* item : model.items())
            listed << item->src();
        QCOMPARE(listed, expected);

        // AND the project stores them in that order
        OcrProjectDb::instance(false)->closeProject();
        // Closing wrote nothing new away; a fresh load of the copy shows which rows the project
        // holds, and in what order.
        OcrImgModel reread;
        QCOMPARE(reread.loadProject(QUrl(copy).toLocalFile()), QString());
        QStringList stored;
        for (OcrImgItem* item : reread.items())
            stored << item->src();
        QCOMPARE(stored, expected);
        OcrProjectDb::instance(false)->closeProject();
    }

    void failedOpenKeepsTheList()
    {
        OcrImgModel model;
        QCOMPARE(model.loadProject(m_project), QString());
        // A file of 4096 'z' bytes: the background load starts, and the opening fails only on the
        // worker.
        const QString bogus = m_env->plainFile("bogus.brindpro", QByteArray(4096, 'z'));
        QSignalSpy finished(&model, &OcrImgModel::projectLoadFinished);

        QVERIFY(model.loadProjectInBackground(QUrl(bogus).toLocalFile()));

        QVERIFY(finished.wait(10000));
        // The failure comes as a non-empty error text; the list keeps its 250 items, and the store
        // still has the first project open.
        QVERIFY(!finished.at(0).at(0).toString().isEmpty());
        QCOMPARE(model.total(), kItems);
        QVERIFY(!model.loading());
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), m_project);
    }
};

// The tests need no window, only an event loop for the signals and timers.
QTEST_GUILESS_MAIN(TestProjectLoadBackground)
#include "tst_projectload_background.moc"
