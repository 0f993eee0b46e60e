// Answers read into memory are bounded in size and in time: a server that
// sends without end, or trickles bytes, cannot take the program's memory or
// hold a request for ever.
#include "CheckUpdateThread.h"
#include "HttpClient.h"
#include "LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

// An answer without a length whose body never ends (until the client goes).
void endless(const Request&, Responder& r)
{
    // There is no Content-Length and no chunked encoding, so the client cannot learn the size in
    // advance and only its own byte count can stop the body.
    r.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    // Each write sends 64 KiB; the loop ends only when write reports failure.
    while (r.write(chunk)) {
    }
}

// Returns the message of whatever std::exception performToBytes throws, or an empty string if the
// transfer ends normally; the body itself is dropped.
QString failureOf(HttpClient& client, qint64 maxBytes)
{
    try {
        client.performToBytes(maxBytes);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

class TestAnswerLimits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        // Each test gets HOME and TMPDIR in a fresh temporary directory, and anything written
        // under them goes with the old directory when init replaces it.
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    }

    void endlessAnswerStopsAtTheLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::newRow("a few KiB") << qint64(4096);
        QTest::newRow("the default for memory") << HttpClient::kDefaultMemoryBodyBytes;
    }

    void endlessAnswerStopsAtTheLimit()
    {
        QFETCH(qint64, limit);
        LoopbackHttpServer server(&endless);
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/endless")));
        const QString failure = failureOf(client, limit);
        // The message carries the exact limit, for example "CURL: the answer is longer than 4096
        // bytes" for the first row.
        QCOMPARE(failure, QStringLiteral("CURL: the answer is longer than %1 bytes").arg(limit));
    }

    void announcedLengthAboveTheLimitIsRefused()
    {
        LoopbackHttpServer server([](const Request&, Responder& r) {
            // respond sends the 20000-byte body with its length, which is above the 4096 limit of
            // the first request and equal to the limit of the second.
            r.respond("HTTP/1.1 200 OK", {}, QByteArray(20000, 'y'));
        });
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/big")));
        QVERIFY(failureOf(client, 4096).startsWith(QLatin1String("CURL: the answer is longer than 4096")));
        // AND an answer within the limit still arrives whole
        QVERIFY(client.setRequest(server.url("/big")));
        // A limit equal to the body size, 20000, is not exceeded, so the whole body arrives.
        QCOMPARE(client.performToBytes(20000).size(), 20000);
    }

    void tricklingAnswerEndsAtTheTimeLimit()
    {
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\n\r\n");
            r.trickle(QByteArray(100000, 'z'), 1, 100);
        });
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/slow")));
        // With this time limit set, the failure must be a time-out rather than the byte limit.
        client.setTimeLimit(1);
        const QString failure = failureOf(client, 4096);
        // The server is released only after the client has given up.
        server.release();
        QVERIFY2(failure.startsWith(QLatin1String("CURL: Timeout")), qPrintable(failure));
    }

    void updateCheckAgainstAnEndlessAnswerEndsQuietly()
    {
        // GIVEN an update service that sends without end
        LoopbackHttpServer server(&endless);
        QVERIFY(server.listen());
        // The base address of the update service comes from this environment variable, here the
        // loopback server.
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        // WHEN the check runs
        CheckUpdateThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        // THEN it ends, requiring nothing
        QVERIFY(finished.wait(60000));
        QCOMPARE(thread.requireUpdate(), false);
        QCOMPARE(thread.downloadUrl(), QString());
    }

    void updateAnswerLongerThanAnAddressIsNoAnswer()
    {
        // The answer contains /download/ but is over 8 KiB long, and the check must not take it as
        // a download address.
        const QByteArray body = "https://example.org/download/" + QByteArray(8192, 'a');
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, body); });
        QVERIFY(server.listen());
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        CheckUpdateThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        QVERIFY(finished.wait(60000));
        QCOMPARE(thread.requireUpdate(), false);
    }
};

QTEST_GUILESS_MAIN(TestAnswerLimits)
#include "tst_answerlimits.moc"
