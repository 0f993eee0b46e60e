// Items read from a project leave their text and results in the file: they
// hold none until asked, give back exactly what is stored when asked (on
// their own thread, where a few are kept, and on another, where nothing is
// kept), keep the stored text when their row is saved without it, and get
// their languages, turn and doubtful count from the file.

#include "TestProfile.h"

#include "ItemStore.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "ProjectReader.h"
#include "TesseractBlockResult.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <map>
#include <memory>

namespace {

TesseractResults resultsFor(int i)
{
    std::vector<TesseractWord> words;
    for (int w = 0; w < 10; ++w) {
        TesseractWord word;
        word.left = w * 50;
        word.top = 10 + i;
        word.right = w * 50 + 40;
        word.bottom = 40 + i;
        word.confidence = 70.0f + float((i + w) % 25);
        word.text = "w" + std::to_string(i) + "_" + std::to_string(w);
        words.push_back(word);
    }
    TesseractResults results;
    results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
    return results;
}

// i doubtful words, marked as the recognition marks them.
QString htmlFor(int i)
{
    QString html = QStringLiteral("<p>page %1 ").arg(i);
    for (int d = 0; d < i % 4; ++d)
        html += QStringLiteral("<span style=\"background-color:#FFFFAB\">odd%1</span> ").arg(d);
    return html + QStringLiteral("</p>");
}

struct Stored
{
    QString html;
    QByteArray ocrres;
    QString mainlang;
    QString otherlangs;
    int turn = 0;
};

// Every item row of the open project, read whole.
std::map<QString, Stored> storedRows()
{
    std::map<QString, Stored> rows;
    OcrProjectDb::instance(false)->readRows(
        [](const std::optional<OcrProjectDb::SettingsRow>&) {},
        [&rows](const OcrProjectDb::ItemRow& row, const QList<OcrProjectDb::FieldRow>&) {
            rows[row.src] = Stored{row.html, row.ocrres, row.mainlang, row.otherlangs, row.turn};
        });
    return rows;
}

int heldCount(const OcrImgModel& model)
{
    int held = 0;
    for (const OcrImgItem* item : model.items())
        held += item->contentInProject() ? 0 : 1;
    return held;
}

} // namespace

class TestProjectContent : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;
    QString m_project;
    std::map<QString, Stored> m_stored;
    static constexpr int kItems = 12;

    // Reopens the project, loads it into model on this thread.
    void load(OcrImgModel& model)
    {
        QCOMPARE(model.loadProject(m_project), QString());
        QCOMPARE(model.total(), kItems);
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestProfile>();
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QString()));
        m_project = store->filePath();
        OcrImgModel settings;
        QVERIFY(ItemStore::saveModel(store, &settings));
        for (int i = 0; i < kItems; ++i) {
            OcrImgItem item;
            item.setSrc(QStringLiteral("file:///pages/%1.png").arg(i));
            item.setOrgSrc(item.src());
            item.setIsRunning(false);
            item.setIsSuc(true);
            item.setMainlang(i % 2 ? QStringLiteral("deu") : QStringLiteral("eng"));
            item.setOtherlangs(i % 3 ? QVariantList{} : QVariantList{QStringLiteral("fra")});
            item.setTurn(i % 4, i % 5 == 0);
            item.setHtmlResult(htmlFor(i));
            item.setResults(resultsFor(i));
            PageGeometry geometry;
            geometry.pageWidth = 1000 + i;
            geometry.pageHeight = 1400;
            geometry.workWidth = 1000 + i;
            geometry.workHeight = 1400;
            item.setPageGeometry(geometry);
            QVERIFY(ItemStore::saveItem(store, &item));
        }
        m_stored = storedRows();
        QCOMPARE(int(m_stored.size()), kItems);
        store->closeProject();
    }

    void cleanup()
    {
        OcrImgItem::setReleaseAfterSave(false);
        OcrProjectDb::instance(false)->closeProject();
    }

    void loadedItemsHoldNoContentUntilAsked()
    {
        // GIVEN a project loaded into the list
        OcrImgModel model;
        load(model);
        // THEN no item holds its text or results
        QCOMPARE(heldCount(model), 0);
        // WHEN each item is asked for them, THEN it gives what is stored,
        // byte for byte, and only the few items used last keep them
        for (OcrImgItem* item : model.items()) {
            const Stored& stored = m_stored.at(item->src());
            QCOMPARE(item->serializeResults(), stored.ocrres);
            QCOMPARE(item->htmlResult(), stored.html);
            QCOMPARE(item->resultCount(), 1);
            QVERIFY(!item->contentInProject());
            QVERIFY(heldCount(model) <= 4);
        }
        QCOMPARE(heldCount(model), 4);
        // AND an item that let them go gives them again
        OcrImgItem* first = model.item(0);
        QVERIFY(first->contentInProject());
        QCOMPARE(first->serializeResults(), m_stored.at(first->src()).ocrres);
    }

    void detailsComeFromTheProject()
    {
        OcrImgModel model;
        load(model);
        int doubtful = 0;
        for (int row = 0; row < kItems; ++row) {
            OcrImgItem* item = model.item(row);
            const Stored& stored = m_stored.at(item->src());
            QCOMPARE(item->mainlang(), stored.mainlang);
            QCOMPARE(QVariant(item->otherlangs()).toStringList().join('+'), stored.otherlangs);
            QCOMPARE(item->turn(), stored.turn);
            QCOMPARE(item->doubtfulCount(), row % 4);
            doubtful += row % 4;
        }
        QCOMPARE(model.totalDoubtful(), doubtful);
        // Reading the details read no text.
        QCOMPARE(heldCount(model), 0);
    }

    void backgroundLoadBringsTheDetailsLater()
    {
        // GIVEN a project loaded on a worker
        OcrImgModel model;
        QSignalSpy finished(&model, &OcrImgModel::projectLoadFinished);
        QVERIFY(model.loadProjectInBackground(m_project));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toString(), QString());
        QCOMPARE(model.total(), kItems);
        // THEN the doubtful counts and turns come in without being asked
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(model.items().begin(), model.items().end(),
                         [](const OcrImgItem* item) { return item->detailsInProject(); }),
            20000);
        int doubtful = 0;
        for (int row = 0; row < kItems; ++row) {
            QCOMPARE(model.item(row)->doubtfulCount(), row % 4);
            QCOMPARE(model.item(row)->turn(), m_stored.at(model.item(row)->src()).turn);
            doubtful += row % 4;
        }
        QTRY_COMPARE(model.totalDoubtful(), doubtful);
        // and only the first image, which is shown at once, may come with
        // its text: the others leave theirs in the project
        for (int row = 1; row < kItems; ++row)
            QVERIFY(model.item(row)->contentInProject());
    }

    void anotherThreadReadsWithoutKeeping()
    {
        OcrImgModel model;
        load(model);
        OcrImgItem* item = model.item(5);
        QByteArray blob;
        QString html;
        int words = 0;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            blob = item->serializeResults();
            html = item->htmlResult();
            item->withResults([&words](const TesseractResults& results) {
                std::vector<TesseractLine> lines;
                for (const auto& result : results)
                    result->appendLines(lines, 100);
                for (const TesseractLine& line : lines)
                    words += int(line.words.size());
            });
        }));
        worker->start();
        QVERIFY(worker->wait(20000));
        QCOMPARE(blob, m_stored.at(item->src()).ocrres);
        QCOMPARE(html, m_stored.at(item->src()).html);
        QCOMPARE(words, 10);
        QVERIFY(item->contentInProject());
    }

    void savingAnItemKeepsItsStoredText()
    {
        // GIVEN a loaded item that was never shown
        OcrImgModel model;
        load(model);
        OcrImgItem* item = model.item(3);
        const QString src = item->src();
        // WHEN the user turns it and its row is saved
        item->setTurn(1, true);
        QVERIFY(ItemStore::save(item));
        // THEN its text and results stay stored as they were, unread
        QVERIFY(item->contentInProject());
        const std::map<QString, Stored> after = storedRows();
        QCOMPARE(after.at(src).html, m_stored.at(src).html);
        QCOMPARE(after.at(src).ocrres, m_stored.at(src).ocrres);
        QCOMPARE(after.at(src).turn, 1);
        QCOMPARE(after.at(src).mainlang, m_stored.at(src).mainlang);
        // (back as it was for the other cases)
        item->setTurn(m_stored.at(src).turn, false);
        QVERIFY(ItemStore::save(item));
    }

    void editingAnItemKeepsItsResults()
    {
        OcrImgModel model;
        load(model);
        OcrImgItem* item = model.item(7);
        const QString src = item->src();
        item->setHtmlResult(QStringLiteral("<p>edited</p>"));
        QVERIFY(ItemStore::save(item));
        const std::map<QString, Stored> after = storedRows();
        QCOMPARE(after.at(src).html, QStringLiteral("<p>edited</p>"));
        QCOMPARE(after.at(src).ocrres, m_stored.at(src).ocrres);
        item->setHtmlResult(m_stored.at(src).html);
        QVERIFY(ItemStore::save(item));
    }

    void newResultsGoAfterTheirSave()
    {
        // GIVEN items that let stored text go after saving
        OcrImgItem::setReleaseAfterSave(true);
        OcrImgModel model;
        load(model);
        OcrImgItem* item = model.item(9);
        const QString src = item->src();
        // WHEN new results come and are saved
        item->setResults(resultsFor(90));
        item->setHtmlResult(htmlFor(90));
        QVERIFY(!item->contentInProject());
        QVERIFY(ItemStore::save(item));
        // THEN the item holds them no more, and reads the new ones back
        QVERIFY(item->contentInProject());
        QCOMPARE(item->resultCount(), 1);
        QCOMPARE(item->serializeResults(), storedRows().at(src).ocrres);
        QVERIFY(item->serializeResults() != m_stored.at(src).ocrres);
        QCOMPARE(item->htmlResult(), htmlFor(90));
        // AND results not saved are kept whatever happens
        OcrImgItem::setReleaseAfterSave(false);
        item->setResults(resultsFor(9));
        item->setHtmlResult(m_stored.at(src).html);
        QVERIFY(!item->releaseContent());
        QVERIFY(ItemStore::save(item));
        QVERIFY(item->releaseContent());
        QCOMPARE(storedRows().at(src).ocrres, m_stored.at(src).ocrres);
    }
};

QTEST_GUILESS_MAIN(TestProjectContent)
#include "tst_projectcontent.moc"
