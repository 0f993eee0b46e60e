// The intake: ordering by file name, PDF documents looked into and their
// pages drawn by the real mutool (documents drawn here with QPdfWriter),
// failures of the program, and a real intake thread delivering to the image
// list.

#include "TestProfile.h"

#include "DocumentPages.h"
#include "HandleImgUrlsThread.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "Platform.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

// The square that marks page n of a drawn document, in 96-dpi pixels (the
// document's own unit); isDark scales it to the page image's resolution.
QRect pageMark(int n)
{
    return QRect(40 * n, 40, 30, 30);
}

// Draws a document of the given pages: page n has its mark and the text
// "Page n" in large letters.
void drawPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        p.fillRect(pageMark(n), Qt::black);
        p.drawText(60, 200, QStringLiteral("Page %1 of the report").arg(n));
    }
}

QString localPath(const QString& url)
{
    return QUrl(url).toLocalFile();
}

QStringList fileNames(const QList<ImgUrlInputItem>& records)
{
    QStringList out;
    for (const ImgUrlInputItem& rec : records)
        out << QFileInfo(localPath(rec.src)).fileName();
    return out;
}

// The page folder the records of a converted document point into.
QString pageFolderOf(const QList<ImgUrlInputItem>& records)
{
    return records.isEmpty() ? QString() : QFileInfo(localPath(records.first().src)).absolutePath();
}

QStringList pageFolderContent(const QList<ImgUrlInputItem>& records)
{
    return QDir(pageFolderOf(records)).entryList(QDir::Files, QDir::Name);
}

// Every page folder of the document in the private temporary folder.
QStringList pageFoldersOf(const QString& pdfPath)
{
    return QDir(platform::privateTempDir())
        .entryList({platform::md5Hex(pdfPath) + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A page folder is named after the document's digest, this process and a
// number of its own: "<digest>-<pid>-<n>" in the private temporary folder.
bool isPrivatePageFolder(const QString& folder, const QString& pdfPath)
{
    const QRegularExpression name(QStringLiteral("^%1-%2-\\d+$")
                                      .arg(platform::md5Hex(pdfPath))
                                      .arg(QCoreApplication::applicationPid()));
    const QFileInfo info(folder);
    return info.absolutePath() == platform::privateTempDir() && name.match(info.fileName()).hasMatch();
}

// Draws the page images of the records, as a recognition run does first.
bool drawPages(const QList<ImgUrlInputItem>& records)
{
    for (const ImgUrlInputItem& rec : records) {
        const DocumentPages::Drawing d = DocumentPages::ensurePageImage(rec.src, rec.orgSrc);
        if (!d.ok()) {
            qWarning() << rec.src << d.text;
            return false;
        }
    }
    return true;
}

bool isDark(const QImage& image, const QPoint& at)
{
    const double scale = image.width() / (QPageSize(QPageSize::A4).sizePoints().width() * 96.0 / 72.0);
    return qGray(image.pixel(QPoint(int(at.x() * scale), int(at.y() * scale)))) < 100;
}

// A stand-in for mutool in a folder of its own: a shell script.
QString fakeMutool(const QString& folder, const QByteArray& body)
{
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/mutool"));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// Sets PATH for the life of the object.
class PathOverride
{
public:
    explicit PathOverride(const QString& folder)
        : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder));
    }
    ~PathOverride() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// Stands in for the image list: keeps the records handed over.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QList<ImgUrlInputItem> records;
    Q_INVOKABLE void addItems(const QList<ImgUrlInputItem>& items) { records << items; }
};

} // namespace

class TestIntake : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    QString pdf(const QString& name, int pages) const
    {
        const QString path = m_env->filesDir() + QLatin1Char('/') + name;
        drawPdf(path, pages);
        return path;
    }

    QString url(const QString& name) const
    {
        return QUrl::fromLocalFile(m_env->filesDir() + QLatin1Char('/') + name).toString();
    }

private slots:
    // Every test works in a new profile with a new project of its own.
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup() { OcrProjectDb::instance(false)->closeProject(); }

    void inputsAreSortedByFileName_data()
    {
        QTest::addColumn<QVariant>("urls");
        const QStringList names{"file:///z/b.png", "file:///y/A.png", "file:///a/a.png"};
        QVariantList asUrls;
        QVariantList asStrings;
        for (const QString& n : names) {
            asUrls << QUrl(n);
            asStrings << n;
        }
        QTest::newRow("URLs from QML") << QVariant(asUrls);
        QTest::newRow("a string list") << QVariant(names);
        QTest::newRow("strings in variants") << QVariant(asStrings);
    }

    void inputsAreSortedByFileName()
    {
        QFETCH(QVariant, urls);

        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::collectInputs(urls, true, false);

        // Capital letters first; the folders play no part.
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).src, QStringLiteral("file:///y/A.png"));
        QCOMPARE(records.at(1).src, QStringLiteral("file:///a/a.png"));
        QCOMPARE(records.at(2).src, QStringLiteral("file:///z/b.png"));
        for (const ImgUrlInputItem& rec : records) {
            QCOMPARE(rec.orgSrc, rec.src);
            QVERIFY(rec.pageDewarp);
            QVERIFY(!rec.detectTables);
            QVERIFY(!rec.hasErr);
            QVERIFY(rec.errStr.isEmpty());
        }
    }

    void pdfSuffixIgnoresCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPdf");
        QTest::newRow(".PDF") << "SCAN.PDF" << true;
        QTest::newRow(".Pdf") << "scan.Pdf" << true;
        QTest::newRow(".pdf.png") << "scan.pdf.png" << false;
        QTest::newRow("pdf without dot") << "scanpdf" << false;
    }

    void pdfSuffixIgnoresCase()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPdf);
        const QString path = pdf(name, 2);

        const QList<ImgUrlInputItem> records =
            HandleImgUrlsThread::collectInputs(QStringList{QUrl::fromLocalFile(path).toString()}, false, true);

        if (isPdf) {
            QCOMPARE(fileNames(records), (QStringList{name + "-page1.png", name + "-page2.png"}));
            QCOMPARE(records.at(0).orgSrc, QUrl::fromLocalFile(path).toString());
        } else {
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.at(0).src, QUrl::fromLocalFile(path).toString());
        }
        for (const ImgUrlInputItem& rec : records) {
            QVERIFY(!rec.hasErr);
            QVERIFY(rec.detectTables);
        }
    }

    void pagesComeInPageOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::newRow("3 pages") << "report.pdf" << 3;
        QTest::newRow("12 pages, digits in the name") << "2019.pdf" << 12;
        QTest::newRow("12 pages, percent in the name") << "100%done.pdf" << 12;
        QTest::newRow("12 pages, a page pattern in the name") << "a%d.pdf" << 12;
    }

    void pagesComeInPageOrder()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);
        const QString path = pdf(name, pages);

        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::pdf2img(path);

        // THEN one record per page, none of them drawn yet
        QCOMPARE(records.size(), pages);
        QCOMPARE(pageFolderContent(records).size(), 0);
        // AND once drawn, page 10 comes after page 9, each showing its page
        QVERIFY(drawPages(records));
        for (int n = 1; n <= pages; ++n) {
            const ImgUrlInputItem& rec = records.at(n - 1);
            QVERIFY2(!rec.hasErr, qPrintable(rec.errStr));
            QCOMPARE(rec.orgSrc, QUrl::fromLocalFile(path).toString());
            QCOMPARE(QFileInfo(localPath(rec.src)).fileName(), QStringLiteral("%1-page%2.png").arg(name).arg(n));
            QVERIFY2(isPrivatePageFolder(QFileInfo(localPath(rec.src)).absolutePath(), path), qPrintable(rec.src));
            const QImage page(localPath(rec.src));
            QVERIFY(!page.isNull());
            QVERIFY2(isDark(page, pageMark(n).center()), qPrintable(rec.src));
            QVERIFY(!isDark(page, pageMark(n + 1).center()));
        }
        QCOMPARE(pageFolderContent(records).size(), pages);
    }

    void convertingAgainGivesAFolderOfItsOwn()
    {
        // GIVEN a three-page document that was converted
        const QString path = pdf("again.pdf", 3);
        const QList<ImgUrlInputItem> first = HandleImgUrlsThread::pdf2img(path);
        QCOMPARE(first.size(), 3);
        QVERIFY(drawPages(first));

        // WHEN it is replaced by a two-page document and converted again
        drawPdf(path, 2);
        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::pdf2img(path);
        QVERIFY(drawPages(records));

        // THEN the new folder holds exactly the new pages
        QCOMPARE(fileNames(records), (QStringList{"again.pdf-page1.png", "again.pdf-page2.png"}));
        QCOMPARE(pageFolderContent(records), (QStringList{"again.pdf-page1.png", "again.pdf-page2.png"}));
        QVERIFY(isDark(QImage(localPath(records.at(1).src)), pageMark(2).center()));
        // AND the pages of the first conversion, which its items still show,
        // are untouched
        QVERIFY(pageFolderOf(first) != pageFolderOf(records));
        QCOMPARE(pageFolderContent(first),
                 (QStringList{"again.pdf-page1.png", "again.pdf-page2.png", "again.pdf-page3.png"}));
        QVERIFY(isDark(QImage(localPath(first.at(2).src)), pageMark(3).center()));
    }

    void twoConversionsAtOnceKeepTheirPages()
    {
        // GIVEN one document converted twice at the same time, as two
        // programs (or two requests of one) may do
        const QString path = pdf("twice.pdf", 12);
        QList<ImgUrlInputItem> a, b;

        // WHEN both render at once
        bool drewB = false;
        std::thread other([&] {
            b = HandleImgUrlsThread::pdf2img(path);
            drewB = drawPages(b);
        });
        a = HandleImgUrlsThread::pdf2img(path);
        QVERIFY(drawPages(a));
        other.join();
        QVERIFY(drewB);

        // THEN each has all its pages in a folder of its own
        QVERIFY(pageFolderOf(a) != pageFolderOf(b));
        for (const QList<ImgUrlInputItem>& records : {a, b}) {
            QCOMPARE(records.size(), 12);
            QVERIFY2(isPrivatePageFolder(pageFolderOf(records), path), qPrintable(pageFolderOf(records)));
            for (int n = 1; n <= 12; ++n) {
                const ImgUrlInputItem& rec = records.at(n - 1);
                QVERIFY2(!rec.hasErr, qPrintable(rec.errStr));
                const QImage page(localPath(rec.src));
                QVERIFY2(!page.isNull(), qPrintable(rec.src));
                QVERIFY2(isDark(page, pageMark(n).center()), qPrintable(rec.src));
            }
            QCOMPARE(pageFolderContent(records).size(), 12);
        }
    }

    void pageFolderNamesAreNeverReused()
    {
        const QString path = m_env->filesDir() + QStringLiteral("/named.pdf");
        const QString one = HandleImgUrlsThread::newPageFolder(path);
        const QString two = HandleImgUrlsThread::newPageFolder(path);
        QVERIFY(one != two);
        QVERIFY2(isPrivatePageFolder(one, path), qPrintable(one));
        QVERIFY2(isPrivatePageFolder(two, path), qPrintable(two));
        QVERIFY(one.startsWith(platform::tempPathFor(path) + QStringLiteral("-%1-").arg(QCoreApplication::applicationPid())));
    }

    void unconvertibleDocumentGivesOneFailedRecord_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("report");
        QTest::newRow("empty file") << QByteArray() << "error: cannot";
        QTest::newRow("not a PDF") << QByteArray("hello, world\n") << "no objects found";
        QTest::newRow("no pages")
            << QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                          "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                          "trailer\n<< /Root 1 0 R >>\n%%EOF\n")
            << "malformed page tree";
        QTest::newRow("missing file") << QByteArray("(none)") << "cannot open";
    }

    void unconvertibleDocumentGivesOneFailedRecord()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, report);
        QString path = m_env->filesDir() + QStringLiteral("/broken.pdf");
        if (content == "(none)")
            path = m_env->filesDir() + QStringLiteral("/missing.pdf");
        else
            m_env->plainFile(QStringLiteral("broken.pdf"), content);

        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::pdf2img(path);

        QCOMPARE(records.size(), 1);
        const ImgUrlInputItem& rec = records.at(0);
        QVERIFY(rec.hasErr);
        QCOMPARE(rec.src, QUrl::fromLocalFile(path).toString());
        QCOMPARE(rec.orgSrc, rec.src);
        QVERIFY2(rec.errStr.startsWith(QStringLiteral("pdf2img failed. ")), qPrintable(rec.errStr));
        QVERIFY2(rec.errStr.contains(report), qPrintable(rec.errStr));
        QCOMPARE(pageFoldersOf(path), QStringList());
    }

    void mutoolMissingFromPathGivesAFailedRecord()
    {
        const QString path = pdf("fine.pdf", 1);
        const QString emptyFolder = m_env->tmpPath() + QStringLiteral("/no-programs");
        QVERIFY(QDir().mkpath(emptyFolder));
        PathOverride noMutool(emptyFolder);

        const QList<ImgUrlInputItem> records =
            HandleImgUrlsThread::collectInputs(QStringList{QUrl::fromLocalFile(path).toString()}, true, true);

        QCOMPARE(records.size(), 1);
        QVERIFY(records.at(0).hasErr);
        QVERIFY(records.at(0).pageDewarp);
        QVERIFY2(records.at(0).errStr.startsWith(QStringLiteral("pdf2img failed. ")),
                 qPrintable(records.at(0).errStr));
        QVERIFY2(records.at(0).errStr.contains(QStringLiteral("No such file")), qPrintable(records.at(0).errStr));
    }

    void programIsCalledAsDocumented()
    {
        // GIVEN a stand-in that logs its arguments, lists three Letter pages
        // and draws a page by writing its number
        const QString folder = m_env->tmpPath() + QStringLiteral("/fake");
        fakeMutool(folder, "printf '%s\\n' \"$@\" >> \"" + QFile::encodeName(folder) + "/args\"\n"
                           "if [ \"$1\" = pages ]; then\n"
                           "  for n in ${3:-1 2 3}; do printf '<page pagenum=\"%s\">\\n<MediaBox l=\"0\" b=\"0\" "
                           "r=\"612\" t=\"792\" />\\n</page>\\n' $n; done\n"
                           "else echo \"${10}\" > \"$8\"; fi\n");
        QFile::remove(folder + QStringLiteral("/args"));
        PathOverride fake(folder);
        const QString path = m_env->filesDir() + QStringLiteral("/order.pdf");
        m_env->plainFile(QStringLiteral("order.pdf"), "%PDF-1.4\n");

        // WHEN it is taken in and its second page drawn
        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::pdf2img(path);
        QCOMPARE(fileNames(records),
                 (QStringList{"order.pdf-page1.png", "order.pdf-page2.png", "order.pdf-page3.png"}));
        QVERIFY2(isPrivatePageFolder(pageFolderOf(records), path), qPrintable(pageFolderOf(records)));
        const DocumentPages::Drawing drawn = DocumentPages::ensurePageImage(records.at(1).src, records.at(1).orgSrc);

        // THEN the intake only asked for the pages, and the drawing asked
        // for page 2's size and drew page 2 alone at 150 dpi into a name of
        // its own, renamed when done
        QCOMPARE(int(drawn.status), int(DocumentPages::Status::Drawn));
        QFile args(folder + QStringLiteral("/args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList called = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(called.mid(0, 2), (QStringList{"pages", path}));
        QCOMPARE(called.mid(2, 3), (QStringList{"pages", path, "2"}));
        QCOMPARE(called.size(), 15);
        QCOMPARE(called.mid(5, 7), (QStringList{"draw", "-q", "-F", "png", "-r", "150", "-o"}));
        QVERIFY2(called.at(12).startsWith(pageFolderOf(records) + "/.drawing-"), qPrintable(called.at(12)));
        QCOMPARE(called.mid(13), (QStringList{path, "2"}));
        QCOMPARE(pageFolderContent(records), QStringList{"order.pdf-page2.png"});
    }

    void drawingFailuresAreReported_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errStr");
        QTest::newRow("error exit") << QByteArray("echo 'error: the real reason' >&2\nexit 1\n")
                                    << int(DocumentPages::Status::Failed) << "pdf2img failed. error: the real reason";
        QTest::newRow("success without a page file") << QByteArray("exit 0\n")
                                                     << int(DocumentPages::Status::Failed)
                                                     << "pdf2img failed. mutool wrote no page file";
        QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << int(DocumentPages::Status::Failed)
                               << "pdf2img failed. Process crashed";
        // Ctrl+C reaches every program of the terminal's process group.
        QTest::newRow("interrupted") << QByteArray("echo half > \"$8\"\nkill -INT $$\n")
                                     << int(DocumentPages::Status::Interrupted)
                                     << "Interrupted: the page was not drawn.";
        QTest::newRow("terminated") << QByteArray("kill -TERM $$\n") << int(DocumentPages::Status::Interrupted)
                                    << "Interrupted: the page was not drawn.";
    }

    void drawingFailuresAreReported()
    {
        // GIVEN a stand-in whose page list is fine and whose drawing fails
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errStr);
        const QString folder = m_env->tmpPath() + QStringLiteral("/fake-draw");
        fakeMutool(folder, "if [ \"$1\" = pages ]; then\n"
                           "printf '<page pagenum=\"1\">\\n<MediaBox l=\"0\" b=\"0\" r=\"612\" t=\"792\" />"
                           "\\n</page>\\n'\nexit 0\nfi\n" + body);
        PathOverride fake(folder);
        m_env->plainFile(QStringLiteral("draw.pdf"), "%PDF-1.4\n");
        const QList<ImgUrlInputItem> records =
            HandleImgUrlsThread::pdf2img(m_env->filesDir() + QStringLiteral("/draw.pdf"));
        QCOMPARE(records.size(), 1);

        // WHEN its page is drawn
        const DocumentPages::Drawing drawn = DocumentPages::ensurePageImage(records.at(0).src, records.at(0).orgSrc);

        // THEN the outcome says what happened, and no file is left behind
        QCOMPARE(int(drawn.status), status);
        QCOMPARE(drawn.text, errStr);
        QCOMPARE(pageFolderContent(records), QStringList());
        QCOMPARE(QDir(pageFolderOf(records)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void programFailuresAreReported_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("errStr");
        QTest::newRow("success without pages") << QByteArray("exit 0\n")
                                               << "pdf2img failed. the document has no pages";
        QTest::newRow("error exit with pages, no message")
            << QByteArray("printf '<page pagenum=\"1\">\\n<MediaBox l=\"0\" b=\"0\" r=\"9\" t=\"9\" />\\n</page>\\n'\n"
                          "exit 3\n")
            << "pdf2img failed. mutool exited with status 3";
        QTest::newRow("many warnings, then the error")
            << QByteArray("for i in 1 2 3 4 5 6 7 8; do echo \"warning: $i\" >&2; done\n"
                          "echo 'error: the real reason' >&2\nexit 1\n")
            << "pdf2img failed. warning: 5 warning: 6 warning: 7 warning: 8 error: the real reason";
        QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << "pdf2img failed. Process crashed";
    }

    void programFailuresAreReported()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, errStr);
        PathOverride fake(fakeMutool(m_env->tmpPath() + QStringLiteral("/fake"), body));
        m_env->plainFile(QStringLiteral("any.pdf"), "%PDF-1.4\n");

        const QList<ImgUrlInputItem> records =
            HandleImgUrlsThread::pdf2img(m_env->filesDir() + QStringLiteral("/any.pdf"));

        QCOMPARE(records.size(), 1);
        QVERIFY(records.at(0).hasErr);
        QCOMPARE(records.at(0).errStr, errStr);
    }

    void namesWithSpacesAndOtherLetters()
    {
        // GIVEN a document and an image whose names have spaces and non-ASCII letters
        const QString doc = pdf(QStringLiteral("März Bericht ü.pdf"), 2);
        const QString image = m_env->textPage(QStringLiteral("Ærø scan 1.png"), {"Hello"});

        // (and one more document whose URL comes percent-encoded)
        const QString encoded = pdf(QStringLiteral("Öl 2.pdf"), 1);

        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::collectInputs(
            QVariantList{QUrl(image), QUrl::fromLocalFile(doc),
                         QUrl::fromLocalFile(encoded).toString(QUrl::FullyEncoded)},
            false, false);

        // THEN the pages are found under the documents' own names, and the
        // image URL is passed on as given (the encoded name sorts by its "%")
        QCOMPARE(fileNames(records), (QStringList{QStringLiteral("Öl 2.pdf-page1.png"),
                                                  QStringLiteral("März Bericht ü.pdf-page1.png"),
                                                  QStringLiteral("März Bericht ü.pdf-page2.png"),
                                                  QStringLiteral("Ærø scan 1.png")}));
        QCOMPARE(records.at(3).src, image);
        QCOMPARE(QUrl(records.at(0).orgSrc).toLocalFile(), encoded);
        QVERIFY(drawPages(records));
        for (const ImgUrlInputItem& rec : records) {
            QVERIFY2(!rec.hasErr, qPrintable(rec.errStr));
            QVERIFY(QFileInfo::exists(localPath(rec.src)));
        }
        QCOMPARE(records.at(1).orgSrc, QUrl::fromLocalFile(doc).toString());
    }

    void threadWithoutModelDropsTheRecords()
    {
        HandleImgUrlsThread thread;
        thread.setVfileurls(QStringList{url("x.png")});
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        QVERIFY(finished.wait(30000));
    }

    void pageRangeChoosesThePagesTakenIn()
    {
        // GIVEN a five-page document and the range "2-3,5" on the add form
        const QString path = pdf("ranged.pdf", 5);
        Receiver list;
        HandleImgUrlsThread thread;
        QSignalSpy rangeChanged(&thread, &HandleImgUrlsThread::pageRangeChanged);
        thread.setVfileurls(QStringList{QUrl::fromLocalFile(path).toString()});
        thread.setPageRange(QStringLiteral("2-3,5"));
        thread.setPageRange(QStringLiteral("2-3,5"));
        QCOMPARE(rangeChanged.count(), 1);
        thread.setImgmodel(&list);
        QSignalSpy finished(&thread, &QThread::finished);

        // WHEN the intake runs
        thread.start();
        QVERIFY(finished.wait(60000));
        QCoreApplication::sendPostedEvents();

        // THEN only those pages reach the list, each showing its own page once drawn
        QCOMPARE(fileNames(list.records),
                 (QStringList{"ranged.pdf-page2.png", "ranged.pdf-page3.png", "ranged.pdf-page5.png"}));
        QVERIFY(drawPages(list.records));
        QVERIFY(isDark(QImage(localPath(list.records.at(2).src)), pageMark(5).center()));
        HandleImgUrlsThread::removePageFolders(list.records);
    }

    void unreadablePageRangeFailsTheDocument()
    {
        const QString path = pdf("norange.pdf", 2);
        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::collectInputs(
            QStringList{QUrl::fromLocalFile(path).toString()}, false, false, nullptr, QStringLiteral("3-1"));
        QCOMPARE(records.size(), 1);
        QVERIFY(records.at(0).hasErr);
        QCOMPARE(records.at(0).errStr, QStringLiteral("the page range cannot be used: the range \"3-1\" runs backwards"));
        QCOMPARE(pageFoldersOf(path), QStringList());
    }

    void propertiesAnnounceChanges()
    {
        HandleImgUrlsThread thread;
        QSignalSpy urls(&thread, &HandleImgUrlsThread::vfileurlsChanged);
        QSignalSpy dewarp(&thread, &HandleImgUrlsThread::pageDewarpChanged);
        QSignalSpy tables(&thread, &HandleImgUrlsThread::detectTablesChanged);
        QSignalSpy model(&thread, &HandleImgUrlsThread::imgmodelChanged);
        OcrImgModel imgmodel;
        for (int i = 0; i < 2; ++i) {
            thread.setVfileurls(QStringList{url("x.png")});
            thread.setPageDewarp(true);
            thread.setDetectTables(true);
            thread.setImgmodel(&imgmodel);
        }
        QCOMPARE(urls.count() + dewarp.count() + tables.count() + model.count(), 4);
        QCOMPARE(thread.imgmodel(), &imgmodel);
    }

    void everyInputEndsAsAFinishedItem()
    {
        // GIVEN a request with a good page, a three-page document, a corrupt
        // document, a text file named .png, a missing image and a missing
        // document, names with spaces and non-ASCII letters among them
        OcrImgModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString page = m_env->textPage(QStringLiteral("Ünïcode page.png"), {"Invoice total 42"});
        const QString doc = QUrl::fromLocalFile(pdf(QStringLiteral("b report é.pdf"), 3)).toString();
        const QString corrupt = m_env->plainFile(QStringLiteral("c broken.pdf"), "not a pdf at all");
        const QString notImage = m_env->plainFile(QStringLiteral("d notes.png"), "just text\n");
        const QString missingImage = url(QStringLiteral("e gone.png"));
        const QString missingDoc = url(QStringLiteral("f gone.pdf"));

        // WHEN an intake thread hands them to the image list
        HandleImgUrlsThread thread;
        thread.setVfileurls(QVariantList{missingDoc, notImage, page, corrupt, missingImage, QUrl(doc)});
        thread.setImgmodel(&model);
        QSignalSpy threadFinished(&thread, &QThread::finished);
        thread.start();
        QVERIFY(threadFinished.wait(60000));

        // THEN every input is listed, in file-name order, PDF pages expanded
        QTRY_COMPARE(model.total(), 8);
        QStringList srcs;
        for (OcrImgItem* item : model.items())
            srcs << QFileInfo(localPath(item->src())).fileName();
        QCOMPARE(srcs, (QStringList{"b report é.pdf-page1.png", "b report é.pdf-page2.png",
                                    "b report é.pdf-page3.png", "c broken.pdf", "d notes.png",
                                    "e gone.png", "f gone.pdf", "Ünïcode page.png"}));

        // AND every item finishes with a result or a clear error text
        QTRY_COMPARE_WITH_TIMEOUT(model.totalFinished(), 8, 300000);
        for (int row = 0; row < 3; ++row) {
            OcrImgItem* item = model.item(row);
            QVERIFY2(item->isSuc(), qPrintable(item->errStr()));
            QCOMPARE(item->orgSrc(), doc);
            QVERIFY2(item->htmlResult().contains(QStringLiteral("Page")), qPrintable(item->htmlResult()));
        }
        QVERIFY(model.item(3)->errStr().startsWith(QStringLiteral("pdf2img failed. ")));
        QCOMPARE(model.item(4)->errStr(), QStringLiteral("This file could not be read as an image: d notes.png."));
        QVERIFY(model.item(5)->errStr().startsWith(QStringLiteral("tesseract_transimg failed.")));
        QVERIFY(model.item(6)->errStr().startsWith(QStringLiteral("pdf2img failed. ")));
        QVERIFY(model.item(7)->isSuc());
        QVERIFY(model.item(7)->htmlResult().contains(QStringLiteral("Invoice")));
        QCOMPARE(model.totalErr(), 4);

        // AND each is in the project
        for (OcrImgItem* item : model.items())
            QVERIFY2(OcrProjectDb::instance(false)->rowidOf(item->src()) > 0, qPrintable(item->src()));
    }
};

QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
