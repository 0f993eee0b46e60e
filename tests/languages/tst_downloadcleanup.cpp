// A language download that fails or is stopped leaves nothing behind: no
// language file, and no part of one in the temporary folder. It is reported
// as a failure with the usual texts.
#include "DownloadFileThread.h"
#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"

#include "Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

QByteArray languageData(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a download is stopped, if it is.
enum class Stop { None, ByStop, ByDestructor };

} // namespace

Q_DECLARE_METATYPE(Stop)

class TestDownloadCleanup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<OcrLangDb> m_langDb;

    QString savePath() const { return m_langDb->langFilePath("fra"); }

    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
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
        const QByteArray data = languageData(10000);
        QTest::newRow("closed half-way")
            << "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + data.left(4000) << false << "error: CURL: ";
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
        QTest::newRow("a file already at the target")
            << "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + data << true << "copy file failed. ";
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
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.write(answer); });
        QVERIFY(server.listen());
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        DownloadFileThread thread;
        thread.setDownloadUrl(m_langDb->autoDownloadUrl("fra"));
        thread.setSavePath(savePath());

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
        QVERIFY(!QFile::exists(platform::tempPathFor(thread.downloadUrl())));
        QCOMPARE(filesIn(platform::privateTempDir()), tempBefore);
    }

    void stoppedDownloadRemovesTheTemporaryFile_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<Stop>("how");
        QTest::newRow("stop() while data flows") << false << Stop::ByStop;
        QTest::newRow("stop() while the service is silent") << true << Stop::ByStop;
        QTest::newRow("destroyed while data flows") << false << Stop::ByDestructor;
        QTest::newRow("destroyed while the service is silent") << true << Stop::ByDestructor;
    }

    void stoppedDownloadRemovesTheTemporaryFile()
    {
        QFETCH(bool, silent);
        QFETCH(Stop, how);
        // GIVEN a long download under way
        const QByteArray data = languageData(8 * 1024 * 1024);
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(data.size()) + "\r\n\r\n");
            if (silent) {
                r.write(data.left(1000));
                r.stall(60000);
            } else {
                r.trickle(data, 8192, 5);
            }
        });
        QVERIFY(server.listen());
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        auto thread = std::make_unique<DownloadFileThread>();
        thread->setDownloadUrl(m_langDb->autoDownloadUrl("fra"));
        thread->setSavePath(savePath());
        const QString temp = platform::tempPathFor(thread->downloadUrl());
        const QStringList tempBefore = filesIn(platform::privateTempDir());
        std::atomic<qint64> reports{0};
        connect(thread.get(), &DownloadFileThread::progressUpdate, this,
                [&](int, const QString& status) {
                    if (!status.startsWith("0 B/s - 0 B"))
                        ++reports;
                },
                Qt::DirectConnection);
        thread->start();
        QTRY_VERIFY_WITH_TIMEOUT(reports > 0, 20000);
        QVERIFY(QFile::exists(temp));

        // WHEN the dialog stops it, or goes away
        if (how == Stop::ByStop) {
            thread->stop();
            // THEN it is a failure with the client's text
            QVERIFY(thread->isFinished());
            QVERIFY(thread->hasErr());
            QVERIFY2(thread->lastErr().startsWith("error: CURL: "), qPrintable(thread->lastErr()));
        } else {
            thread.reset();
        }
        server.release();

        // AND nothing is installed, and no part of the file is left behind
        QVERIFY(!QFile::exists(savePath()));
        QVERIFY(!QFile::exists(temp));
        QCOMPARE(filesIn(platform::privateTempDir()), tempBefore);
    }
};

QTEST_GUILESS_MAIN(TestDownloadCleanup)
#include "tst_downloadcleanup.moc"
