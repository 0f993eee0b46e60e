// A language download that fails leaves nothing behind: no language file,
// and no part of one in the temporary folder. It is reported as a failure
// with the usual texts. (A stopped download is checked with the thread's
// other tests.)
#include "DownloadFileThread.h"
#include "DownloadTestData.h"
#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"

#include "Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

} // namespace

// Each data row serves one failing answer from a loopback server and then checks that nothing was
// installed and that the private temporary folder holds exactly the entries it held before the
// run.
class TestDownloadCleanup : public QObject
{
    Q_OBJECT

private:
    // Made fresh in init(), with HOME and TMPDIR pointed into it, so the language folder and the
    // temporary files of each row live there and go away with it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<OcrLangDb> m_langDb;

    QString savePath() const { return m_langDb->langFilePath("fra"); }

    static QStringList filesIn(const QString& folder)
    {
        // Folders count as well as files, so a leftover directory also shows up as a difference.
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // The environment is set before the language database is constructed, so the paths the
        // test later asks it for lie under the temporary root.
        qputenv("HOME", QFile::encodeName(m_root->path()));
        qputenv("TMPDIR", QFile::encodeName(m_root->path()));
        m_langDb = std::make_unique<OcrLangDb>();
    }

    void cleanup() { m_langDb.reset(); }

    void failureRemovesTheTemporaryFile_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("fileAlreadyThere");
        QTest::addColumn<QString>("errorStart");
        // Ten thousand varying bytes are never a loadable language file, so the rows that use them
        // fail before anything could be installed.
        const QByteArray data = languageData(10000);
        // 4000 of the announced 10000 bytes arrive before the handler returns; the expected text
        // names both counts.
        QTest::newRow("closed half-way")
            << "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + data.left(4000) << false
            << "error: The download of fra was cut short (4000 of 10000 bytes).";
        QTest::newRow("not language data")
            << "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + data << false
            << "error: The downloaded file is not language data.";
        // Only the prefix is compared, because the rest of a CURL error is the library's own
        // message.
        QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")
                             << false << "error: CURL: ";
        QTest::newRow("500") << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
                             << false << "error: CURL: ";
        QTest::newRow("redirect")
            << QByteArray("HTTP/1.1 301 Moved Permanently\r\nLocation: /x\r\nContent-Length: 5\r\n\r\nmoved")
            << false << "error: unexpected answer: HTTP 301 Moved Permanently";
        QTest::newRow("wrong digest")
            << "HTTP/1.1 200 OK\r\nX-MD5SUM: 00112233445566778899aabbccddeeff\r\nContent-Length: 10000\r\n\r\n"
                   + data
            << false << "error: invalid md5sum.";
        // Real language data passes every check, so this row can only fail at the final copy over
        // the file that is already at the target.
        const QByteArray good = installableLanguageData();
        QTest::newRow("a file already at the target")
            << "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(good.size()) + "\r\n\r\n" + good
            << true << "copy file failed. ";
    }

    void failureRemovesTheTemporaryFile()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, fileAlreadyThere);
        QFETCH(QString, errorStart);
        // GIVEN a service whose answer does not install (and maybe a file already installed)
        if (fileAlreadyThere) {
            QVERIFY(QDir().mkpath(m_langDb->tdataPath()));
            QFile existing(savePath());
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("the file that was there");
        }
        // The handler writes the raw answer, status line and headers included, whatever the
        // request was.
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.write(answer); });
        QVERIFY(server.listen());
        // Set before autoDownloadUrl() is called, so the automatic address points at this server.
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        DownloadFileThread thread;
        thread.setDownloadUrl(m_langDb->autoDownloadUrl("fra"));
        thread.setSavePath(savePath());

        // Taken before the run, so anything the download leaves behind in the folder shows up in
        // the comparison at the end.
        const QStringList tempBefore = filesIn(platform::privateTempDir());

        // WHEN the download runs
        thread.start();
        QVERIFY(thread.wait(60000));

        // THEN it failed with its usual text, installed nothing and left no temporary file
        QVERIFY(thread.hasErr());
        QVERIFY2(thread.lastErr().startsWith(errorStart), qPrintable(thread.lastErr()));
        if (fileAlreadyThere)
            QCOMPARE(readAll(savePath()), QByteArray("the file that was there"));
        else
            QVERIFY(!QFile::exists(savePath()));
        // The temporary path is derived from the URL, so it is also checked by name, in addition
        // to the folder listing.
        QVERIFY(!QFile::exists(platform::tempPathFor(thread.downloadUrl())));
        QCOMPARE(filesIn(platform::privateTempDir()), tempBefore);
    }
};

QTEST_GUILESS_MAIN(TestDownloadCleanup)
#include "tst_downloadcleanup.moc"
