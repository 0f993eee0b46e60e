// Downloads into a file and the progress function: the whole body lands in
// the file, progress is reported while it comes, and a transfer that fails or
// is stopped takes its file with it.
#include "HttpClient.h"
#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a failing transfer fails.
enum class Road {
    ClosedHalfWay,     // the server closes the connection inside the body
    ErrorStatus,       // 404, with HTTP errors asked to fail
    LongerThanLimit,   // more body than the request accepts
    ProgressSaysStop,  // the progress function returns false while data flows
    StopWhileSilent,   // the progress function returns false while nothing arrives
    AbortFromElsewhere // another thread sets the abort flag
};

} // namespace

Q_DECLARE_METATYPE(Road)

class TestHttpClientFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString target() const { return m_dir->filePath("download.bin"); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void wholeBodyLandsInTheFile()
    {
        // GIVEN a service that answers with 300 KiB, and an older file at the target
        const QByteArray body = pattern(300 * 1024);
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", {"X-MD5SUM: abc"}, body);
        });
        QVERIFY(server.listen());
        QFile old(target());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(pattern(500 * 1024));
        old.close();

        // WHEN it is fetched into the file with a progress function
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/file")));
        QList<HttpClient::Progress> seen;
        client.setProgressFunction([&](const HttpClient::Progress& p) {
            seen.append(p);
            return true;
        });
        client.performToFile(target());

        // THEN the file holds exactly the body, and status and headers are readable
        QCOMPARE(readAll(target()), body);
        QCOMPARE(client.statusCode(), 200);
        QCOMPARE(client.header("X-MD5SUM"), QByteArray("abc"));
        QCOMPARE(server.requests().value(0).method, QByteArray("GET"));
        // AND progress went up to the announced total
        QVERIFY(!seen.isEmpty());
        qint64 last = 0;
        for (const HttpClient::Progress& p : qAsConst(seen)) {
            QVERIFY(p.received >= last);
            QVERIFY(p.bytesPerSecond >= 0);
            last = p.received;
        }
        QCOMPARE(seen.last().received, qint64(body.size()));
        QCOMPARE(seen.last().total, qint64(body.size()));
    }

    void failedOrStoppedTransferRemovesTheFile_data()
    {
        QTest::addColumn<Road>("road");
        QTest::newRow("closed half-way") << Road::ClosedHalfWay;
        QTest::newRow("error status") << Road::ErrorStatus;
        QTest::newRow("longer than the limit") << Road::LongerThanLimit;
        QTest::newRow("progress function says stop") << Road::ProgressSaysStop;
        QTest::newRow("stopped while the server is silent") << Road::StopWhileSilent;
        QTest::newRow("abort flag from another thread") << Road::AbortFromElsewhere;
    }

    void failedOrStoppedTransferRemovesTheFile()
    {
        QFETCH(Road, road);
        // GIVEN a service whose answer goes wrong, or is long enough to be stopped
        const QByteArray big = pattern(4 * 1024 * 1024);
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            switch (road) {
            case Road::ClosedHalfWay:
                r.write("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + big.left(4000));
                break;
            case Road::ErrorStatus:
                r.respond("HTTP/1.1 404 Not Found", {}, "no such file");
                break;
            case Road::LongerThanLimit:
                r.respond("HTTP/1.1 200 OK", {}, big.left(20000), false);
                break;
            case Road::StopWhileSilent:
                r.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big.left(1000));
                r.stall(60000);
                break;
            default:
                r.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n\r\n");
                r.trickle(big, 4096, 5);
            }
        });
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/file")));
        client.setFailOnHttpError(road == Road::ErrorStatus);
        if (road == Road::LongerThanLimit)
            client.setMaxBodyBytes(8192);
        std::atomic<qint64> received{0};
        std::atomic<bool> stop{false};
        client.setProgressFunction([&](const HttpClient::Progress& p) {
            received = p.received;
            if (road == Road::ProgressSaysStop && p.received > 0)
                return false;
            return !stop;
        });

        // WHEN it is fetched into a file (stopped from here where the road says so)
        QString error;
        std::thread worker([&] {
            try {
                client.performToFile(target());
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
        });
        if (road == Road::StopWhileSilent || road == Road::AbortFromElsewhere) {
            QTRY_VERIFY_WITH_TIMEOUT(received > 0, 10000);
            if (road == Road::StopWhileSilent)
                stop = true;
            else
                client.setAbort(true);
        }
        worker.join();
        server.release();

        // THEN the transfer failed with libcurl's text and left no file
        qInfo().noquote() << QTest::currentDataTag() << "->" << error;
        QVERIFY2(error.startsWith("CURL: "), qPrintable(error));
        QVERIFY(!QFile::exists(target()));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    void fileThatCannotBeCreatedSendsNothing()
    {
        // GIVEN a folder where the file would go
        LoopbackHttpServer server([](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, "x"); });
        QVERIFY(server.listen());
        QVERIFY(QDir().mkpath(target()));
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/file")));

        // WHEN the body is to be written there
        QString error;
        bool createError = false;
        try {
            client.performToFile(target());
        } catch (const HttpClient::FileCreateError& e) {
            createError = true;
            error = QString::fromUtf8(e.what());
        }

        // THEN that is a creation failure with the file's text, nothing was
        // asked, and the folder is untouched
        QVERIFY(createError);
        QVERIFY(!error.isEmpty());
        QVERIFY(server.requests().isEmpty());
        QVERIFY(QFileInfo(target()).isDir());
    }

    void requestThatWasNeverSetUpLeavesNoFile()
    {
        HttpClient client;
        QString error;
        try {
            client.performToFile(target());
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.startsWith("CURL: "), qPrintable(error));
        QVERIFY(!QFile::exists(target()));
    }
};

QTEST_GUILESS_MAIN(TestHttpClientFile)
#include "tst_httpclient_file.moc"
