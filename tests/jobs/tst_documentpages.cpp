// Pages of documents drawn when they are needed: a TIFF of several pages
// gives one item per page as a PDF does, and a project whose page images are
// gone (an emptied temporary folder, a reboot) shows and re-converts them
// again from their documents, or says that the document is gone and keeps
// the text.
#include "TestProfile.h"

#include "ConversionSession.h"
#include "DocumentPages.h"
#include "HandleImgUrlsThread.h"
#include "OcrImgItem.h"

#include "OcrProjectDb.h"
#include "Platform.h"

#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QtTest>

#include <leptonica/allheaders.h>

#include <cerrno>
#include <csignal>
#include <memory>

namespace {

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

QString localPath(const QString& url)
{
    return QUrl(url).toLocalFile();
}

// A page of n dark squares in a row, so a drawn page shows which it is.
QImage markedPage(int n)
{
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int i = 0; i < n; ++i)
        p.fillRect(40 + 60 * i, 40, 40, 40, Qt::black);
    return image;
}

int darkSquares(const QImage& image)
{
    int n = 0;
    while (n < 9 && qGray(image.pixel(60 + 60 * n, 60)) < 100)
        ++n;
    return n;
}

// A TIFF file of the given pages, written by Leptonica page after page.
bool writeTiff(const QString& path, int pages, const QString& scratch)
{
    for (int n = 1; n <= pages; ++n) {
        const QString png = scratch + QStringLiteral("/tiffpage.png");
        if (!markedPage(n).save(png))
            return false;
        PIX* pix = pixRead(QFile::encodeName(png).constData());
        if (!pix)
            return false;
        const l_ok written = pixWriteTiff(QFile::encodeName(path).constData(), pix, IFF_TIFF_ZIP, n == 1 ? "w" : "a");
        pixDestroy(&pix);
        if (written != 0)
            return false;
    }
    return true;
}

void drawPdf(const QString& path, const QStringList& pageTexts)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    p.setFont(font);
    for (int n = 0; n < pageTexts.size(); ++n) {
        if (n > 0)
            writer.newPage();
        p.drawText(40, 120, pageTexts.at(n));
    }
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Puts a folder first on PATH for the life of the object.
class PathOverride
{
public:
    explicit PathOverride(const QString& folder)
        : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~PathOverride() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

bool waitIdle(const ConversionSession& session)
{
    return QTest::qWaitFor([&] { return session.total() > 0 && !session.busy(); }, 180000);
}

} // namespace

class TestDocumentPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<TestProfile>(QStringLiteral("docpages"));
        QDir().mkpath(m_env->filesDir());
    }

    void cleanup() { store()->closeProject(); }

    void multiPageTiffGivesOneRecordPerPage()
    {
        // GIVEN a TIFF of three pages and one of a single page
        const QString multi = m_env->filesDir() + QStringLiteral("/scan.tif");
        const QString single = m_env->filesDir() + QStringLiteral("/single.tiff");
        QVERIFY(writeTiff(multi, 3, m_env->tmpPath()));
        QVERIFY(writeTiff(single, 1, m_env->tmpPath()));

        // WHEN they are taken in
        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::collectInputs(
            QVariantList{QUrl::fromLocalFile(multi).toString(), QUrl::fromLocalFile(single).toString()}, false,
            false);

        // THEN the three pages are three records of the document, and the
        // single page stays one image
        QCOMPARE(records.size(), 4);
        for (int n = 1; n <= 3; ++n) {
            const ImgUrlInputItem& rec = records.at(n - 1);
            QVERIFY2(!rec.hasErr, qPrintable(rec.errStr));
            QCOMPARE(rec.orgSrc, QUrl::fromLocalFile(multi).toString());
            QCOMPARE(QFileInfo(localPath(rec.src)).fileName(), QStringLiteral("scan.tif-page%1.png").arg(n));
            QVERIFY(DocumentPages::isDocumentPage(rec.src, rec.orgSrc));
            // AND each page, drawn when needed, is its own page
            QVERIFY(!QFileInfo::exists(localPath(rec.src)));
            const DocumentPages::Drawing drawn = DocumentPages::ensurePageImage(rec.src, rec.orgSrc);
            QCOMPARE(int(drawn.status), int(DocumentPages::Status::Drawn));
            QCOMPARE(darkSquares(QImage(localPath(rec.src))), n);
        }
        QCOMPARE(records.at(3).src, QUrl::fromLocalFile(single).toString());
        QCOMPARE(records.at(3).orgSrc, records.at(3).src);
        HandleImgUrlsThread::removePageFolders(records);
    }

    void pageRangeChoosesPagesAndReportsWhatIsBeyond()
    {
        const QString tiff = m_env->filesDir() + QStringLiteral("/ranged.tif");
        QVERIFY(writeTiff(tiff, 4, m_env->tmpPath()));

        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::collectInputs(
            QVariantList{QUrl::fromLocalFile(tiff).toString()}, false, false, nullptr, QStringLiteral("2,4-6"));

        QCOMPARE(records.size(), 3);
        QCOMPARE(DocumentPages::pageNumberOf(records.at(0).src), 2);
        QCOMPARE(DocumentPages::pageNumberOf(records.at(1).src), 4);
        QVERIFY(records.at(2).hasErr);
        QCOMPARE(records.at(2).errStr,
                 QStringLiteral("ranged.tif has 4 pages; the page range asks for pages beyond its end: 4-6."));
        QVERIFY(DocumentPages::ensurePageImage(records.at(1).src, records.at(1).orgSrc).ok());
        QCOMPARE(darkSquares(QImage(localPath(records.at(1).src))), 4);
        HandleImgUrlsThread::removePageFolders(records);
    }

    void cancelStopsTheDrawingAtOnce()
    {
        // GIVEN a stand-in for mutool that lists one page and then draws it
        // for longer than any test runs
        const QString folder = m_env->tmpPath() + QStringLiteral("/slow-mutool");
        const QString pidFile = m_env->tmpPath() + QStringLiteral("/drawing.pid");
        QDir().mkpath(folder);
        {
            QFile script(folder + QStringLiteral("/mutool"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nif [ \"$1\" = pages ]; then\n"
                         "printf '<page pagenum=\"1\">\\n<MediaBox l=\"0\" b=\"0\" r=\"612\" t=\"792\" />\\n</page>\\n'\n"
                         "exit 0\nfi\necho $$ > '" + QFile::encodeName(pidFile) + ".tmp'\n"
                         "mv '" + QFile::encodeName(pidFile) + ".tmp' '" + QFile::encodeName(pidFile) + "'\n"
                         "exec sleep 100000\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        PathOverride slow(folder);
        m_env->plainFile(QStringLiteral("slow.pdf"), "%PDF-1.4\n");
        QVERIFY(store()->openProject(QString()));
        ConversionSession session;
        session.addFiles(HandleImgUrlsThread::pdf2img(m_env->filesDir() + QStringLiteral("/slow.pdf")));
        QCOMPARE(session.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 60000);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const qint64 pid = pidText.readAll().trimmed().toLongLong();
        QVERIFY(processExists(pid));

        // WHEN the list's runs are cancelled
        session.cancelAll();

        // THEN the drawing program is stopped, the page shows as cancelled
        // and no drawing is left beside the page image
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 30000);
        session.threadPool()->waitForDone();
        QCOMPARE(session.item(0)->state(), OcrImgItem::Cancelled);
        const QString pageFolder = QFileInfo(localPath(session.item(0)->src())).absolutePath();
        QCOMPARE(QDir(pageFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void goneImagesOfALoadedProjectAreDrawnAgain()
    {
        // GIVEN a project with the two recognised pages of a document
        QVERIFY(store()->openProject(QString()));
        const QString projectFile = store()->filePath();
        const QString pdf = m_env->filesDir() + QStringLiteral("/letter.pdf");
        drawPdf(pdf, {QStringLiteral("First page words"), QStringLiteral("Second page words")});
        QStringList srcs;
        {
            ConversionSession session;
            session.addFiles(HandleImgUrlsThread::pdf2img(pdf));
            QVERIFY(waitIdle(session));
            QCOMPARE(session.totalErr(), 0);
            for (OcrImgItem* item : session.items())
                srcs << item->src();
        }
        store()->closeProject();
        // AND the temporary folder emptied, as a reboot does
        const QString folder = QFileInfo(localPath(srcs.at(0))).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());

        // WHEN the project is opened again
        ConversionSession session;
        QSignalSpy rows(&session, &ConversionSession::rowsChanged);
        QCOMPARE(session.loadProject(projectFile), QString());
        QCOMPARE(session.count(), 2);

        // THEN both page images come back, and the rows are announced
        QVERIFY(QTest::qWaitFor([&] {
            return QFileInfo::exists(localPath(srcs.at(0))) && QFileInfo::exists(localPath(srcs.at(1)));
        }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return rows.count() >= 3; }, 60000));
        QVERIFY(session.item(0)->errStr().isEmpty());

        // AND with them gone again, Re-convert draws the page and reads it
        QVERIFY(QDir(folder).removeRecursively());
        session.rerun(1);
        QVERIFY(waitIdle(session));
        QVERIFY2(session.item(1)->isSuc(), qPrintable(session.item(1)->errStr()));
        QVERIFY2(session.item(1)->htmlResult().contains(QStringLiteral("Second")),
                 qPrintable(session.item(1)->htmlResult()));
    }

    void goneDocumentIsSaidAndTheTextKept()
    {
        // GIVEN a project with a recognised page of a document whose text was edited
        QVERIFY(store()->openProject(QString()));
        const QString projectFile = store()->filePath();
        const QString pdf = m_env->filesDir() + QStringLiteral("/moved.pdf");
        drawPdf(pdf, {QStringLiteral("Words before moving")});
        QString src;
        {
            ConversionSession session;
            session.addFiles(HandleImgUrlsThread::pdf2img(pdf));
            QVERIFY(waitIdle(session));
            QVERIFY(session.item(0)->isSuc());
            session.setEditedHtml(0, QStringLiteral("<p>My corrected text</p>"));
            src = session.item(0)->src();
        }
        store()->closeProject();
        // AND both its page image and the document gone
        QVERIFY(QDir(QFileInfo(localPath(src)).absolutePath()).removeRecursively());
        QVERIFY(QFile::rename(pdf, pdf + QStringLiteral(".elsewhere")));

        // WHEN the project is opened again
        ConversionSession session;
        QCOMPARE(session.loadProject(projectFile), QString());
        const QString sentence =
            QStringLiteral("The page image is gone and its document is no longer at %1.").arg(pdf);

        // THEN the page says so in a sentence and keeps its text
        QTRY_COMPARE_WITH_TIMEOUT(session.item(0)->errStr(), sentence, 60000);
        QCOMPARE(session.item(0)->htmlResult(), QStringLiteral("<p>My corrected text</p>"));

        // AND Re-convert fails with the same sentence and keeps the text
        session.rerun(0);
        QVERIFY(waitIdle(session));
        QVERIFY(!session.item(0)->isSuc());
        QCOMPARE(session.item(0)->errStr(), sentence);
        QCOMPARE(session.item(0)->htmlResult(), QStringLiteral("<p>My corrected text</p>"));
    }
};

QTEST_MAIN(TestDocumentPages)
#include "tst_documentpages.moc"
