// The export thread: the type text, the list, the names of the files it
// writes in files and merged mode, the progress it reports, every failure
// text, cancelling, and an export that outlives the list it was started
// from, with the real TXT handler writing real files.

#include "ExportTestKit.h"

#include "ExportHandlerRegistry.h"
#include "TxtExportHandler.h"

#include <QDirIterator>
#include <QSemaphore>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace exporttest;

namespace {

// GIVEN a list with a recognised page, one whose recognition failed, one
// never recognised and another recognised page
QList<OcrImgItem*> pagesWithoutText()
{
    QList<OcrImgItem*> list;
    list << makeItem("/in/a.png", "<div>alpha</div>");
    OcrImgItem* failed = makeItem("/in/b.png", "");
    failed->setIsSuc(false);
    failed->setErrStr(QStringLiteral("not an image that can be read"));
    list << failed;
    OcrImgItem* waiting = makeItem("/in/c.png", "");
    waiting->setIsRunning(true);
    waiting->setIsSuc(false);
    list << waiting;
    list << makeItem("/in/d.png", "<div>delta</div>");
    return list;
}

// A TXT handler that stops before its first page until the test lets it
// go on: the export is then certainly running while the test acts.
class GatedTxtHandler : public TxtExportHandler
{
public:
    GatedTxtHandler(QSemaphore& reached, QSemaphore& proceed)
        : m_reached(reached)
        , m_proceed(proceed)
    {
    }

    void writeItem(const ExportPage& page, int index) override
    {
        if (!m_passed) {
            m_passed = true;
            m_reached.release();
            m_proceed.acquire();
        }
        TxtExportHandler::writeItem(page, index);
    }

private:
    QSemaphore& m_reached;
    QSemaphore& m_proceed;
    bool m_passed = false;
};

// Puts the gated handler in front of the registry while it lives.
struct TxtGate
{
    QSemaphore reached;
    QSemaphore proceed;

    TxtGate()
    {
        ExportHandlerRegistry::setFactoryOverride([this](ExportFormat format) -> std::unique_ptr<AbsExportHandler> {
            if (format != ExportFormat::Txt)
                return nullptr;
            return std::make_unique<GatedTxtHandler>(reached, proceed);
        });
    }
    ~TxtGate()
    {
        proceed.release(100);
        ExportHandlerRegistry::setFactoryOverride({});
    }
};

// Every file below folder (hidden ones too), relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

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

    // The dialog's type text becomes a format (and the CSV encoding) once,
    // where QML hands it over; the handlers go by the format.
    void formatFromTypeText_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("format"); // -1: none
        QTest::newRow("txt") << "Text Files(*.txt)" << "txt" << int(ExportFormat::Txt);
        QTest::newRow("docx") << "Doc Files(*.docx)" << "docx" << int(ExportFormat::Docx);
        QTest::newRow("html") << "HTML Files(*.html)" << "html" << int(ExportFormat::Html);
        QTest::newRow("htm alias") << "Web(*.htm)" << "htm" << int(ExportFormat::Html);
        QTest::newRow("xlsx") << "Excel Files(*.xlsx)" << "xlsx" << int(ExportFormat::Xlsx);
        QTest::newRow("xls alias") << "Excel 97(*.xls)" << "xls" << int(ExportFormat::Xlsx);
        QTest::newRow("csv ansi") << "CSV(ANSI Encoding) Files(*.csv)" << "csv" << int(ExportFormat::CsvLocale);
        QTest::newRow("csv utf-8") << "CSV(UTF-8 Encoding) Files(*.csv)" << "csv" << int(ExportFormat::CsvUtf8);
        QTest::newRow("pdf") << "PDF Files(*.pdf)" << "pdf" << int(ExportFormat::Pdf);
        QTest::newRow("hocr") << "hOCR Files(*.hocr)" << "hocr" << int(ExportFormat::Hocr);
        QTest::newRow("alto") << "ALTO Files(*.xml)" << "xml" << int(ExportFormat::Alto);
        QTest::newRow("odt") << "OpenDocument Files(*.odt)" << "odt" << -1;
        QTest::newRow("upper case is no match") << "Text Files(*.TXT)" << "" << -1;
        QTest::newRow("none") << "Text Files" << "" << -1;
    }

    void formatFromTypeText()
    {
        QFETCH(QString, typeInfo);
        QFETCH(QString, extension);
        QFETCH(int, format);
        QCOMPARE(ExportThread::extensionOf(typeInfo), extension);
        const ExportTypeText type = parseExportType(typeInfo);
        QCOMPARE(type.extension, extension);
        QCOMPARE(type.format.has_value(), format >= 0);
        if (format >= 0) {
            QCOMPARE(int(*type.format), format);
            QVERIFY(ExportHandlerRegistry::create(*type.format) != nullptr);
        }
    }

    // An alias keeps its own extension in the file names.
    void aliasExtensionNamesTheFile()
    {
        resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>a</div>"))});
        const QString folder = newFolder();
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Web(*.htm)"), true);
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        const QStringList names = namesIn(folder);
        QCOMPARE(names.size(), 1);
        QVERIFY2(names.first().endsWith(QLatin1String(".htm")), qPrintable(names.first()));
    }

    void refusedExports_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("lastErr");
        QTest::newRow("odt type") << "OpenDocument Files(*.odt)" << 1 << "Invalid export type odt";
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

    void pagesWithoutTextAreSkippedAndNamed_data()
    {
        QTest::addColumn<bool>("merged");
        QTest::newRow("one file per image") << false;
        QTest::newRow("merged") << true;
    }

    void pagesWithoutTextAreSkippedAndNamed()
    {
        QFETCH(bool, merged);
        resetModel(pagesWithoutText());
        const QString folder = newFolder();
        // WHEN they are exported as TXT
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), merged);
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        // THEN only the pages with text are written
        const QString skippedText =
            QStringLiteral("Skipped 2: b.png (recognition failed), c.png (not recognised).");
        if (merged) {
            const QStringList names = namesIn(folder);
            QCOMPARE(names.size(), 1);
            QCOMPARE(readAll(folder + QLatin1Char('/') + names.first()), QByteArray("alpha\n\ndelta"));
            QCOMPARE(run.result.value("summary").toString(),
                     QStringLiteral("Successfully exported 2 items. File: %1. ").arg(names.first()) + skippedText);
        } else {
            const QString dir = exportDirIn(folder);
            QCOMPARE(namesIn(dir), (QStringList{"a.png.txt", "d.png.txt"}));
            // AND the closing message counts the files and names the pages left out
            QCOMPARE(run.result.value("summary").toString(), QStringLiteral("Successfully exported 2 items. ") + skippedText);
        }
        QCOMPARE(run.result.value("filesWritten").toInt(), merged ? 1 : 2);
        QCOMPARE(run.result.value("pagesWritten").toInt(), 2);
        const QVariantList skipped = run.result.value("skipped").toList();
        QCOMPARE(skipped.size(), 2);
        QCOMPARE(skipped.at(0).toMap().value("name").toString(), QStringLiteral("b.png"));
        QCOMPARE(skipped.at(0).toMap().value("reason").toString(), QStringLiteral("recognition failed"));
    }

    void onlyPagesWithoutTextWriteNothing_data()
    {
        QTest::addColumn<bool>("merged");
        QTest::newRow("one file per image") << false;
        QTest::newRow("merged") << true;
    }

    void onlyPagesWithoutTextWriteNothing()
    {
        QFETCH(bool, merged);
        // GIVEN a failed page and a recognised page without a word
        OcrImgItem* failed = makeItem("/in/b.png", "");
        failed->setIsSuc(false);
        resetModel({failed, makeItem("/in/blank.png", "<div></div>")});
        const QString folder = newFolder();
        // WHEN they are exported
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), merged);
        // THEN nothing is written, not even an empty folder, and the message says why
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        QCOMPARE(namesIn(folder), QStringList());
        QCOMPARE(run.result.value("summary").toString(),
                 QStringLiteral("Nothing was exported. Skipped 2: b.png (recognition failed), blank.png (no text)."));
    }

    void mergedFileTakesTheChosenName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("without extension") << "report" << QStringList{"report(1).txt", "report.txt"};
        QTest::newRow("with extension") << "Notes.TXT" << QStringList{"Notes(1).TXT", "Notes.TXT"};
        QTest::newRow("unsafe characters") << "a:b" << QStringList{"a%3ab(1).txt", "a%3ab.txt"};
    }

    void mergedFileTakesTheChosenName()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, names);
        // GIVEN two pages
        resetModel({makeItem("/in/a.png", "<div>alpha</div>"), makeItem("/in/b.png", "<div>bravo</div>")});
        const QString folder = newFolder();
        // WHEN they are merged twice under the chosen name
        const auto named = [&chosen](ExportThread& t) { t.setMergedName(chosen); };
        const ExportRun first = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), true, true, named);
        const ExportRun second = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), true, true, named);
        // THEN the file has that name, and the second export does not replace the first
        QVERIFY2(!first.hasErr && !second.hasErr, qPrintable(first.lastErr + second.lastErr));
        QCOMPARE(namesIn(folder), names);
        QCOMPARE(QFileInfo(first.result.value("resultPath").toString()).fileName(), names.last());
        QCOMPARE(readAll(first.result.value("resultPath").toString()), QByteArray("alpha\n\nbravo"));
    }

    void selectedRowsOnly()
    {
        // GIVEN four pages
        QList<OcrImgItem*> list;
        for (int i = 0; i < 4; ++i)
            list << makeItem(QStringLiteral("/in/p%1.png").arg(i), QStringLiteral("<div>w%1</div>").arg(i));
        resetModel(list);
        const QString folder = newFolder();
        // WHEN rows 3 and 1 are exported
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Text Files(*.txt)"), false, true,
                                        [](ExportThread& t) { t.setRows({3, 1}); });
        // THEN only their files are written
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        QCOMPARE(namesIn(exportDirIn(folder)), (QStringList{"p1.png.txt", "p3.png.txt"}));
        QCOMPARE(run.result.value("summary").toString(), QStringLiteral("Successfully exported 2 items."));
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
        // A safe name's "%xx" stays as it is.
        QFile(folder + "/b%3ac.png.txt").open(QIODevice::WriteOnly);
        QCOMPARE(ExportThread::uniqueFileName(folder, QStringLiteral("b%3ac.png.txt")),
                 QStringLiteral("b%3ac.png(1).txt"));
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

    // A write the file system refuses (here: beyond the process's file
    // size limit, the way a full disk refuses it) ends the export with the
    // system's reason and leaves nothing behind, staged or final.
    void writeFailureEndsTheExport_data()
    {
        QTest::addColumn<bool>("mergeAll");
        QTest::newRow("merged") << true;
        QTest::newRow("files mode") << false;
    }

    void writeFailureEndsTheExport()
    {
        QFETCH(bool, mergeAll);
        // GIVEN two items of one source
        resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>alpha</div>")),
                    makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>bravo</div>"))});
        const QString folder = newFolder();
        ExportThread thread;
        thread.setModel(QVariant::fromValue<QObject*>(model.get()));
        thread.setSaveUrl(fileUrl(folder));
        thread.setTypeInfo(QStringLiteral("Text Files(*.txt)"));
        thread.setMergeAll(mergeAll);
        // WHEN the export writes where no file may grow at all
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 0;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        thread.start();
        thread.wait();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        // THEN the export reports the system's failure
        QVERIFY(thread.hasErr());
        QCOMPARE(thread.lastErr(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(!thread.cancelled());
        // AND nothing is left in the folder, not even the staged part
        QCOMPARE(filesBelow(folder), QStringList());
        QCOMPARE(namesIn(folder), QStringList());
    }

    // Cancel between pages: the thread reports a cancelled export, not a
    // failure, and what it had written is gone.
    void cancelMidExport_data()
    {
        QTest::addColumn<QString>("typeInfo");
        QTest::addColumn<bool>("mergeAll");
        QTest::newRow("txt files mode") << "Text Files(*.txt)" << false;
        QTest::newRow("txt merged") << "Text Files(*.txt)" << true;
        QTest::newRow("docx files mode") << "Doc Files(*.docx)" << false;
        QTest::newRow("xlsx merged") << "Excel Files(*.xlsx)" << true;
        QTest::newRow("csv merged") << "CSV(UTF-8 Encoding) Files(*.csv)" << true;
    }

    void cancelMidExport()
    {
        QFETCH(QString, typeInfo);
        QFETCH(bool, mergeAll);
        // GIVEN five items from five sources
        QList<OcrImgItem*> list;
        for (int i = 0; i < 5; ++i)
            list << makeItem(QStringLiteral("/in/p%1.png").arg(i), QStringLiteral("<div>w%1</div>").arg(i), {"f"});
        resetModel(list);
        const QString folder = newFolder();
        ExportThread thread;
        thread.setModel(QVariant::fromValue<QObject*>(model.get()));
        thread.setSaveUrl(fileUrl(folder));
        thread.setTypeInfo(typeInfo);
        thread.setMergeAll(mergeAll);
        // WHEN the user cancels as the third page starts (two files are
        // written by then in files mode)
        connect(&thread, &ExportThread::progressUpdate, &thread, [&thread](int cur) {
            if (cur == 2)
                thread.cancel();
        }, Qt::DirectConnection);
        QSignalSpy hasErrChanged(&thread, &ExportThread::hasErrChanged);
        QSignalSpy cancelledChanged(&thread, &ExportThread::cancelledChanged);
        thread.start();
        thread.wait();
        // THEN the export stopped before the fourth page, cancelled and not
        // failed
        QVERIFY(thread.cancelled());
        QCOMPARE(cancelledChanged.count(), 1);
        QVERIFY(!thread.hasErr());
        QCOMPARE(hasErrChanged.count(), 0);
        QCOMPARE(thread.lastErr(), QString());
        QCOMPARE(thread.totalFinished(), 3);
        QCOMPARE(thread.openUrl(), QString());
        // AND no partial file or folder is left, staged or final
        QCOMPARE(filesBelow(folder), QStringList());
        QCOMPARE(namesIn(folder), QStringList());
    }

    void cancelBeforeTheFirstPage()
    {
        resetModel({makeItem(QStringLiteral("/in/a.png"), QStringLiteral("<div>a</div>"))});
        const QString folder = newFolder();
        ExportThread thread;
        thread.setModel(QVariant::fromValue<QObject*>(model.get()));
        thread.setSaveUrl(fileUrl(folder));
        thread.setTypeInfo(QStringLiteral("Doc Files(*.docx)"));
        thread.setMergeAll(true);
        thread.cancel();
        thread.start();
        thread.wait();
        QVERIFY(thread.cancelled());
        QVERIFY(!thread.hasErr());
        QCOMPARE(thread.totalFinished(), 0);
        QCOMPARE(namesIn(folder), QStringList());
    }

    // The export works on the pages taken when it was given the list: the
    // list may lose every item (a removal, another project loaded) while
    // it runs, and an item changed meanwhile does not leak into the output.
    void listGoesAwayWhileTheExportRuns_data()
    {
        QTest::addColumn<bool>("mergeAll");
        QTest::newRow("merged") << true;
        QTest::newRow("files mode") << false;
    }

    void listGoesAwayWhileTheExportRuns()
    {
        QFETCH(bool, mergeAll);
        // GIVEN three items and an export of them that is writing its
        // first page
        QList<OcrImgItem*> list;
        for (int i = 0; i < 3; ++i)
            list << makeItem(QStringLiteral("/in/same.png"), QStringLiteral("<div>page%1</div>").arg(i));
        resetModel(list);
        const QString folder = newFolder();
        TxtGate gate;
        ExportThread thread;
        thread.setModel(QVariant::fromValue<QObject*>(model.get()));
        thread.setSaveUrl(fileUrl(folder));
        thread.setTypeInfo(QStringLiteral("Text Files(*.txt)"));
        thread.setMergeAll(mergeAll);
        thread.start();
        QVERIFY(gate.reached.tryAcquire(1, 60000));
        // WHEN an item is edited and then the whole list with its items is
        // freed
        list[1]->setHtmlResult(QStringLiteral("<div>edited later</div>"));
        model.reset();
        gate.proceed.release();
        QVERIFY(thread.wait(60000));
        // THEN the export succeeded with the pages as they were at its start
        QVERIFY2(!thread.hasErr(), qPrintable(thread.lastErr()));
        QCOMPARE(thread.totalFinished(), 3);
        const QStringList files = filesBelow(folder);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QString::fromUtf8(readAll(folder + QLatin1Char('/') + files.first())),
                 QStringLiteral("page0\n\npage1\n\npage2"));
    }
};

QTEST_MAIN(TestExportThread)
#include "tst_export_thread.moc"
