// Exporting a loaded project whose images were never shown: the export reads
// each page's text and words from the project on its own thread and writes
// exactly what the export of the same images gives while they hold their
// text, and the images still hold none afterwards.

#include "ExportTestKit.h"
#include "TestProfile.h"

#include "ExportJob.h"
#include "ExportPage.h"
#include "ItemStore.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "ProjectReader.h"
#include "TesseractBlockResult.h"

#include <QImage>
#include <QtTest>

#include <memory>

using namespace exporttest;

namespace {

TesseractResults resultsFor(int i)
{
    std::vector<TesseractWord> words;
    for (int line = 0; line < 3; ++line) {
        for (int w = 0; w < 4; ++w)
            words.push_back(word("p" + std::to_string(i) + "l" + std::to_string(line) + "w" + std::to_string(w),
                                 40 + w * 160, 60 + line * 50, 80.0f + float(w)));
    }
    TesseractResults results;
    results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
    return results;
}

// The one file a merged export wrote into folder.
QByteArray mergedOutput(const QString& folder, const QString& name)
{
    return readAll(QDir(folder).filePath(name));
}

} // namespace

class TestExportLoadedProject : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;
    QString m_project;
    // The images as they were recognised, holding their text.
    std::unique_ptr<OcrImgModel> m_fresh;
    static constexpr int kItems = 6;

    QByteArray exportOf(const QList<ExportPage>& pages, ExportFormat format, const QString& out)
    {
        QDir().mkpath(out);
        ExportRequest request;
        request.format = format;
        request.folder = out;
        request.mergeAll = true;
        request.mergedName = QStringLiteral("all");
        std::atomic_bool cancel{false};
        const ExportOutcome outcome = ExportJob(request, pages).run(cancel);
        if (outcome.status != ExportOutcome::Status::Done || outcome.pagesWritten != kItems)
            qWarning() << "export failed:" << outcome.error << outcome.pagesWritten;
        return mergedOutput(out, QStringLiteral("all.") + exportFormatExtension(format));
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestProfile>();
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QString()));
        m_project = store->filePath();
        m_fresh = std::make_unique<OcrImgModel>();
        QVERIFY(ItemStore::saveModel(store, m_fresh.get()));
        QList<OcrImgItem*> items;
        for (int i = 0; i < kItems; ++i) {
            const QString png = m_env->tmpPath() + QStringLiteral("/page%1.png").arg(i);
            QImage page(800, 300, QImage::Format_RGB32);
            page.fill(Qt::white);
            QVERIFY(page.save(png));
            OcrImgItem* item = makeItem(png, QString());
            setResults(item, resultsFor(i));
            PageGeometry geometry;
            geometry.pageWidth = 800;
            geometry.pageHeight = 300;
            geometry.workWidth = 800;
            geometry.workHeight = 300;
            item->setPageGeometry(geometry);
            item->setMainlang(QStringLiteral("eng"));
            QVERIFY(ItemStore::saveItem(store, item));
            items << item;
        }
        m_fresh->appendLoadedItems(items);
    }

    void cleanupTestCase()
    {
        m_fresh.reset();
        OcrProjectDb::instance(false)->closeProject();
    }

    void loadedProjectExportsTheSame_data()
    {
        QTest::addColumn<int>("formatNumber");
        QTest::newRow("txt") << int(ExportFormat::Txt);
        QTest::newRow("html") << int(ExportFormat::Html);
        QTest::newRow("hocr") << int(ExportFormat::Hocr);
        QTest::newRow("alto") << int(ExportFormat::Alto);
    }

    void loadedProjectExportsTheSame()
    {
        QFETCH(int, formatNumber);
        const auto format = static_cast<ExportFormat>(formatNumber);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // GIVEN the export of the images while they hold their text
        const QByteArray before = exportOf(exportPagesOf(m_fresh->items()), format,
                                           m_env->tmpPath() + QStringLiteral("/before-") + tag);
        QVERIFY(!before.isEmpty());

        // WHEN the project is loaded anew (no image shown) and exported
        OcrImgModel loaded;
        QCOMPARE(loaded.loadProject(m_project), QString());
        QCOMPARE(loaded.total(), kItems);
        const QList<ExportPage> pages = exportPagesOf(loaded.items(), true);
        for (const ExportPage& page : pages) {
            QVERIFY(page.contentInProject);
            QVERIFY(page.html.isEmpty());
        }
        const QByteArray after = exportOf(pages, format, m_env->tmpPath() + QStringLiteral("/after-") + tag);

        // THEN the output is the same, and no image holds its text
        QCOMPARE(after, before);
        for (const OcrImgItem* item : loaded.items())
            QVERIFY(item->contentInProject());
    }

    void languagesNotReadYetComeFromTheProject()
    {
        // GIVEN the images read as list rows only (languages not read yet)
        const QByteArray before = exportOf(exportPagesOf(m_fresh->items()), ExportFormat::Hocr,
                                           m_env->tmpPath() + QStringLiteral("/before-rows"));
        QVERIFY(before.contains("eng"));
        QVERIFY(OcrProjectDb::instance(false)->openProject(m_project));
        QList<OcrImgItem*> items;
        QVERIFY(ProjectReader::read(
            OcrProjectDb::instance(false), nullptr, 100, [](const ProjectReader::Settings&) {},
            [&items](const QList<OcrImgItem*>& batch) { items << batch; }));
        const QList<ExportPage> pages = exportPagesOf(items, true);
        for (const ExportPage& page : pages)
            QVERIFY(page.languagesInProject && page.contentInProject);
        // WHEN they are exported, THEN the output is the same
        const QByteArray after = exportOf(pages, ExportFormat::Hocr, m_env->tmpPath() + QStringLiteral("/after-rows"));
        QCOMPARE(after, before);
        for (const OcrImgItem* item : items)
            QVERIFY(item->detailsInProject() && item->contentInProject());
        qDeleteAll(items);
    }

    void exportThreadReadsStoredTexts()
    {
        // GIVEN a loaded project, exported by the window's export thread
        OcrImgModel loaded;
        QCOMPARE(loaded.loadProject(m_project), QString());
        const QString out = m_env->tmpPath() + QStringLiteral("/thread");
        QDir().mkpath(out);
        const ExportRun run = runExport(&loaded, out, QStringLiteral("Text Files(*.txt)"), true, true,
                                        [](ExportThread& thread) { thread.setMergedName(QStringLiteral("all")); });
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        // THEN every page's words are in the file
        const QString text = QString::fromUtf8(readAll(QDir(out).filePath(QStringLiteral("all.txt"))));
        for (int i = 0; i < kItems; ++i)
            QVERIFY2(text.contains(QStringLiteral("p%1l2w3").arg(i)), qPrintable(text));
        for (const OcrImgItem* item : loaded.items())
            QVERIFY(item->contentInProject());
    }
};

QTEST_MAIN(TestExportLoadedProject)
#include "tst_export_loadedproject.moc"
