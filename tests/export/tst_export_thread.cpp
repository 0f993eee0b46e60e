// The export thread: the type text, the list, the names of the files it
// writes in files and merged mode, the progress it reports and every failure
// text, with the real TXT handler writing real files.

#include "ExportTestKit.h"

#include "ExportHandlerRegistry.h"

using namespace exporttest;

class TestExportThread : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<OcrImgModel> model;
    int folderCount = 0;

    // A new empty output folder.
    QString newFolder()
    {
        const QString dir = profile->homePath() + QStringLiteral("/out%1").arg(++folderCount);
        QDir().mkpath(dir);
        return dir;
    }

    void resetModel(const QList<OcrImgItem*>& items)
    {
        model.reset(new OcrImgModel);
        model->appendLoadedItems(items);
    }

    // The one export folder made in folder.
    static QString exportDirIn(const QString& folder)
    {
        const QStringList names = namesIn(folder);
        return names.size() == 1 ? folder + QLatin1Char('/') + names.first() : QString();
    }

private slots:
    void initTestCase() { profile.reset(new TestProfile(QStringLiteral("export"))); }
    void cleanupTestCase()
    {
        model.reset();
        profile.reset();
    }

    void extensionFromTypeText_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("registered");
        QTest::newRow("txt") << "Text Files(*.txt)" << "txt" << true;
        QTest::newRow("docx") << "Doc Files(*.docx)" << "docx" << true;
        QTest::newRow("html") << "HTML Files(*.html)" << "html" << true;
        QTest::newRow("htm alias") << "Web(*.htm)" << "htm" << true;
        QTest::newRow("xlsx") << "Excel Files(*.xlsx)" << "xlsx" << true;
        QTest::newRow("xls alias") << "Excel 97(*.xls)" << "xls" << true;
        QTest::newRow("csv ansi") << "CSV(ANSI Encoding) Files(*.csv)" << "csv" << true;
        QTest::newRow("csv utf-8") << "CSV(UTF-8 Encoding) Files(*.csv)" << "csv" << true;
        QTest::newRow("pdf") << "PDF Files(*.pdf)" << "pdf" << false;
        QTest::newRow("upper case is no match") << "Text Files(*.TXT)" << "" << false;
        QTest::newRow("none") << "Text Files" << "" << false;
    }

    void extensionFromTypeText()
    {
        QFETCH(QString, typeInfo);
        QFETCH(QString, extension);
        QFETCH(bool, registered);
        QCOMPARE(ExportThread::extensionOf(typeInfo), extension);
        QCOMPARE(ExportHandlerRegistry::contains(extension), registered);
        QCOMPARE(ExportHandlerRegistry::create(extension, typeInfo) != nullptr, registered);
    }

    void refusedExports_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("lastErr");
        QTest::newRow("pdf type") << "PDF Files(*.pdf)" << 1 << "Invalid export type pdf";
        QTest::newRow("no extension") << "Text Files" << 1 << "Invalid export type ";
        QTest::newRow("empty list") << "Text Files(*.txt)" << 0 << "No items to export!";
    }

    void refusedExports()
    {
        QFETCH(QString, typeInfo);
        QFETCH(int, items);
        QFETCH(QString, lastErr);
        // GIVEN a list of that many items
        QList<OcrImgItem*> list;
        for (int i = 0; i < items; ++i)
            list << makeItem(QStringLiteral("/in/a%1.png").arg(i), QStringLiteral("<div>a</div>"));
        resetModel(list);
        const QString folder = newFolder();
        // WHEN it is exported
        const ExportRun run = runExport(model.get(), folder, typeInfo, false);
        // THEN the export fails with the text and writes nothing
        QVERIFY(run.hasErr);
        QCOMPARE(run.lastErr, lastErr);
        QCOMPARE(namesIn(folder), QStringList());
    }

    void noModelIsNoItems()
    {
        ExportThread thread;
        thread.setTypeInfo(QStringLiteral("Text Files(*.txt)"));
        thread.setSaveUrl(fileUrl(newFolder()));
        QSignalSpy hasErrChanged(&thread, &ExportThread::hasErrChanged);
        thread.start();
        thread.wait();
        QVERIFY(thread.hasErr());
        QCOMPARE(thread.lastErr(), QStringLiteral("No items to export!"));
        QCOMPARE(hasErrChanged.count(), 1);
    }

    // Three pages of one PDF and an image; "Split PDF File:" off keeps the
    // pages together (mergePdf), on gives each page its own file.
    void filesModeNames_data()
    {
        QTest::addColumn<QStringList>("srcs");
        QTest::addColumn<QStringList>("orgs");
        QTest::addColumn<bool>("mergePdf");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("contents");
        const QStringList pdfPages{"/tmp/pages/doc-1.png", "/tmp/pages/doc-2.png",
                                   "/tmp/pages/doc-3.png", "/in/photo.jpg"};
        const QStringList pdfOrgs{"/in/doc.pdf", "/in/doc.pdf", "/in/doc.pdf", "/in/photo.jpg"};
        QTest::newRow("pdf pages together")
            << pdfPages << pdfOrgs << true << QStringList{"doc.pdf.txt", "photo.jpg.txt"}
            << QStringList{"w0\n\nw1\n\nw2", "w3"};
        QTest::newRow("pdf split")
            << pdfPages << pdfOrgs << false
            << QStringList{"doc-1.png.txt", "doc-2.png.txt", "doc-3.png.txt", "photo.jpg.txt"}
            << QStringList{"w0", "w1", "w2", "w3"};
        QTest::newRow("same name in two folders")
            << QStringList{"/a/x.jpg", "/b/x.jpg"} << QStringList{} << true
            << QStringList{"x.jpg(1).txt", "x.jpg.txt"} << QStringList{"w1", "w0"};
        QTest::newRow("same source twice in a row")
            << QStringList{"/a/x.jpg", "/a/x.jpg"} << QStringList{} << false
            << QStringList{"x.jpg.txt"} << QStringList{"w0\n\nw1"};
        QTest::newRow("keys compared ignoring case")
            << QStringList{"/a/Scan.png", "/a/scan.PNG"} << QStringList{} << false
            << QStringList{"Scan.png.txt"} << QStringList{"w0\n\nw1"};
        QTest::newRow("names made safe")
            << QStringList{"/a/b:c?.png", "/a/50%.png"} << QStringList{} << false
            << QStringList{"50%25.png.txt", "b%3ac%3f.png.txt"} << QStringList{"w1", "w0"};
        QTest::newRow("url escapes decoded")
            << QStringList{"/a/my scan#2.png"} << QStringList{} << false
            << QStringList{"my scan#2.png.txt"} << QStringList{"w0"};
    }

    void filesModeNames()
    {
        QFETCH(QStringList, srcs);
        QFETCH(QStringList, orgs);
        QFETCH(bool, mergePdf);
        QFETCH(QStringList, files);
        QFETCH(QStringList, contents);
        // GIVEN items with these sources, each holding one word
        QList<OcrImgItem*> list;
        for (int i = 0; i < srcs.size(); ++i)
            list << makeItem(srcs[i], QStringLiteral("<div>w%1</div>").arg(i), {}, orgs.value(i));
        resetModel(list);
        const QString folder = newFolder();
        // WHEN they are exported as TXT in files mode
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), false, mergePdf);
        // THEN one export folder holds these files with these texts
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        const QString dir = exportDirIn(folder);
        QVERIFY(QFileInfo(dir).fileName().startsWith(QLatin1String("brindlex_export_")));
        QCOMPARE(run.openUrl, fileUrl(dir));
        QCOMPARE(namesIn(dir), files);
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(QString::fromUtf8(readAll(dir + QLatin1Char('/') + files[i])), contents[i]);
    }

    void uniqueNameRule()
    {
        const QString folder = newFolder();
        QCOMPARE(ExportThread::uniqueFileName(folder, QStringLiteral("scan.png.docx")),
                 QStringLiteral("scan.png.docx"));
        QFile(folder + "/scan.png.docx").open(QIODevice::WriteOnly);
        QCOMPARE(ExportThread::uniqueFileName(folder, QStringLiteral("scan.png.docx")),
                 QStringLiteral("scan.png(1).docx"));
        QFile(folder + "/scan.png(1).docx").open(QIODevice::WriteOnly);
        QCOMPARE(ExportThread::uniqueFileName(folder, QStringLiteral("scan.png.docx")),
                 QStringLiteral("scan.png(2).docx"));
    }

    void progressAndCount()
    {
        // GIVEN four items
        QList<OcrImgItem*> list;
        for (int i = 0; i < 4; ++i)
            list << makeItem(QStringLiteral("/in/p%1.png").arg(i), QStringLiteral("<div>x</div>"));
        resetModel(list);
        // WHEN they are exported into one file
        const QString folder = newFolder();
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("HTML Files(*.html)"), true);
        // THEN the progress runs from 0 / 4 to 3 / 4 and four items count as done
        QVERIFY(!run.hasErr);
        QCOMPARE(run.progress.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(run.progress[i], (QList<QVariant>{i, 4, QString()}));
        QCOMPARE(run.totalFinished, 4);
        // AND the merged file lies in the folder, which is the one to open
        QCOMPARE(run.openUrl, fileUrl(folder));
        const QStringList names = namesIn(folder);
        QCOMPARE(names.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^brindlex_export_\\d{8}-\\d{6}\\.html$"))
                    .match(names.first()).hasMatch());
    }

    void mergedTwiceInOneSecondReplaces()
    {
        const QString folder = newFolder();
        // Two exports may straddle a second; then the pair is tried again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            for (const QString& name : namesIn(folder))
                QFile::remove(folder + QLatin1Char('/') + name);
            resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>first</div>"))});
            QVERIFY(!runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), true).hasErr);
            resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>second</div>"))});
            QVERIFY(!runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), true).hasErr);
            const QStringList names = namesIn(folder);
            if (names.size() != 1)
                continue;
            QCOMPARE(readAll(folder + QLatin1Char('/') + names.first()), QByteArray("second"));
            return;
        }
        QFAIL("no two exports fell into one second");
    }

    void createFailures_data()
    {
        QTest::addColumn<bool>("mergeAll");
        QTest::newRow("files mode") << false;
        QTest::newRow("merged") << true;
    }

    void createFailures()
    {
        QFETCH(bool, mergeAll);
        // GIVEN a folder nobody may write into
        resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>a</div>"))});
        const QString folder = unwritableFolder(newFolder());
        // WHEN an export goes there
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), mergeAll);
        // THEN it fails naming the file and the reason
        QVERIFY(run.hasErr);
        QVERIFY2(QRegularExpression(QStringLiteral("^Create file /.*brindlex_export_\\d{8}-\\d{6}(/a\\.png)?\\.txt failed\\.\\n.+"))
                     .match(run.lastErr).hasMatch(),
                 qPrintable(run.lastErr));
    }

    void noFolderWritesNowhere()
    {
        resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>a</div>"))});
        ExportThread thread;
        thread.setModel(QVariant::fromValue<QObject*>(model.get()));
        thread.setTypeInfo(QStringLiteral("Text Files(*.txt)"));
        thread.setMergeAll(true);
        thread.start();
        thread.wait();
        QVERIFY(thread.hasErr());
        QVERIFY(thread.lastErr().startsWith(QLatin1String("Create file brindlex_export_")));
    }

    void writeFailureEndsTheExport()
    {
        // GIVEN two items, the second as long as the space left allows
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>a</div>")),
                    makeItem(QStringLiteral("/in/b.png"), QStringLiteral("<div>b</div>"))});
        // WHEN the merged file sits on a full disk (the folder's file is
        // the full device through a link)
        const QString folder = newFolder();
        const QString name = QStringLiteral("brindlex_export_%1.txt")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
        QFile::link(QStringLiteral("/dev/full"), folder + QLatin1Char('/') + name);
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), true);
        if (!run.hasErr && namesIn(folder).size() > 1)
            QSKIP("the export fell into the next second");
        // THEN the export reports the disk's failure
        QVERIFY(run.hasErr);
        QCOMPARE(run.lastErr, QStringLiteral("No space left on device"));
    }
};

QTEST_MAIN(TestExportThread)
#include "tst_export_thread.moc"
