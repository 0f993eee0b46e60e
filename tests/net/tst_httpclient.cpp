/*
 * Tests HttpClient against a LoopbackHttpServer running in the same process. Each test gives the
 * server a handler that writes a canned answer, then calls setRequest followed by perform or
 * performToBytes. It checks the body, the parsed status and headers, and the requests the server
 * recorded. Failures surface as std::runtime_error messages beginning with "CURL: ", which
 * performError turns into a string. CountingBuffer lets the abort test watch data arrive from the
 * test's thread while a worker thread runs the transfer.
 */
#include "HttpClient.h"
#include "LoopbackHttpServer.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

// A memory sink whose size another thread may read while libcurl writes.
class CountingBuffer : public QBuffer
{
public:
    // Atomic because writeData runs on the thread inside perform while the test's thread polls
    // this count.
    std::atomic<qint64> received{0};

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        // Only bytes QBuffer actually stored are counted; a failed write returns -1 and adds
        // nothing.
        const qint64 n = QBuffer::writeData(data, len);
        if (n > 0)
            received += n;
        return n;
    }
};

// Returns the message of a std::runtime_error thrown by perform, or an empty string when perform
// returns normally; other exceptions pass through.
QString performError(HttpClient& client, QIODevice* sink)
{
    try {
        client.perform(sink);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Fills the bytes with a repeating a-to-z cycle, for example pattern(28) is
// "abcdefghijklmnopqrstuvwxyzab", so a received prefix that is shifted or foreign would not match.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

private slots:
    void init()
    {
        // A fresh HOME and TMPDIR for each test keep files written under them in one test out of
        // the next.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    }

    void getIsSentWithoutContentLength()
    {
        // GIVEN a service that answers every request with a short text
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", {"Content-Type: text/plain"}, "hello");
        });
        QVERIFY(server.listen());

        // WHEN a request with an empty body is made
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/a?b=1")));
        const QByteArray body = client.performToBytes();

        // THEN it went out as a GET without a length, and the answer came back
        QCOMPARE(body, QByteArray("hello"));
        QCOMPARE(client.statusCode(), 200);
        QCOMPARE(client.statusText(), QString("OK"));
        const QList<Request> seen = server.requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].method, QByteArray("GET"));
        QCOMPARE(seen[0].target, QByteArray("/a?b=1"));
        QVERIFY(!seen[0].hasHeader("Content-Length"));
        // No User-Agent header is sent either.
        QVERIFY(!seen[0].hasHeader("User-Agent"));
    }

    void postAddsContentLengthAfterTheCallersHeaders()
    {
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", {}, "ok");
        });
        QVERIFY(server.listen());

        // WHEN a 12-byte body is sent with two headers of the caller's
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/post"), "twelve bytes", {"X-First: 1", "X-Second: 2"}));
        QCOMPARE(client.performToBytes(), QByteArray("ok"));

        // THEN it is a POST carrying the body, and "Content-Length: 12" follows the caller's headers
        const Request seen = server.requests().value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.body, QByteArray("twelve bytes"));
        // "twelve bytes" is 12 characters, hence the length 12; the header order is checked
        // through the indexes in headerLines.
        QCOMPARE(seen.header("Content-Length"), QByteArray("12"));
        const int first = seen.headerLines.indexOf("X-First: 1");
        const int second = seen.headerLines.indexOf("X-Second: 2");
        const int length = seen.headerLines.indexOf("Content-Length: 12");
        QVERIFY(first >= 0);
        QVERIFY(first < second);
        QVERIFY(second < length);
    }

    void statusLineIsParsed_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("404 with text") << QByteArray("HTTP/1.1 404 Not Found\r\n") << 404 << "Not Found";
        // An HTTP/2 status line may carry no reason phrase; the text is then empty.
        QTest::newRow("HTTP/2 without text") << QByteArray("HTTP/2 200\r\n") << 200 << "";
        // Spaces around the reason phrase are removed: "  Busy right now  " becomes "Busy right
        // now".
        QTest::newRow("text trimmed") << QByteArray("HTTP/1.0 503  Busy right now  \r\n") << 503
                                      << "Busy right now";
        // An interim 100 answer is followed by the final one; code and text must come from 201
        // Created.
        QTest::newRow("interim 100 replaced")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\n") << 201 << "Created";
    }

    void statusLineIsParsed()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, code);
        QFETCH(QString, text);
        // head is captured by value into the handler, which writes the row's status lines followed
        // by a 4-byte body.
        LoopbackHttpServer server([head](const Request&, Responder& r) {
            r.write(head + "Content-Length: 4\r\n\r\nbody");
        });
        QVERIFY(server.listen());

        HttpClient client;
        QVERIFY(client.setRequest(server.url("/")));
        QCOMPARE(client.performToBytes(), QByteArray("body"));

        QCOMPARE(client.statusCode(), code);
        QCOMPARE(client.statusText(), text);
    }

    void headersAreTrimmedAndFoundWithoutRegardToCase()
    {
        // GIVEN an answer with padded, lower-case and colon-holding header values
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK",
                      {"X-MD5SUM:   0123abcd  ", "x-other-sum: lower", "Date: Tue, 15 Dec 2026 07:14:09 GMT",
                       "Set: first", "set: second"},
                      "x");
        });
        QVERIFY(server.listen());

        HttpClient client;
        QVERIFY(client.setRequest(server.url("/")));
        client.performToBytes();

        // THEN values are bare, names match in any case, a later value replaces an earlier one
        QCOMPARE(client.header("X-MD5SUM"), QByteArray("0123abcd"));
        QCOMPARE(client.header("x-md5sum"), QByteArray("0123abcd"));
        QCOMPARE(client.header("X-OTHER-SUM"), QByteArray("lower"));
        // The name ends at the first colon, so the date keeps its own colons.
        QCOMPARE(client.header("Date"), QByteArray("Tue, 15 Dec 2026 07:14:09 GMT"));
        QCOMPARE(client.header("SET"), QByteArray("second"));
        // The client also sees the Content-Length that respond sent for the one-byte body.
        QCOMPARE(client.header("Content-Length"), QByteArray("1"));
        QVERIFY(client.header("Missing").isEmpty());
    }

    void unresolvableHostThrows()
    {
        HttpClient client;
        // The .invalid domain never resolves, so the failure comes before any connection.
        QVERIFY(client.setRequest("http://nonexistent.invalid/x"));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);

        const QString error = performError(client, &sink);

        QVERIFY2(error.startsWith("CURL: "), qPrintable(error));
        // No status line arrived, so statusCode stays 0.
        QCOMPARE(client.statusCode(), 0);
    }

    void redirectIsNotFollowed()
    {
        // Only /old redirects; any other target answers 200, which the body check would reveal.
        LoopbackHttpServer server([](const Request& req, Responder& r) {
            if (req.target == "/old")
                r.respond("HTTP/1.1 301 Moved Permanently", {"Location: /new"}, "moved");
            else
                r.respond("HTTP/1.1 200 OK", {}, "new place");
        });
        QVERIFY(server.listen());

        HttpClient client;
        QVERIFY(client.setRequest(server.url("/old")));
        const QByteArray body = client.performToBytes();

        QCOMPARE(body, QByteArray("moved"));
        QCOMPARE(client.statusCode(), 301);
        QCOMPARE(client.header("Location"), QByteArray("/new"));
        // A single recorded request shows the Location header was not followed.
        QCOMPARE(server.requests().size(), 1);
    }

    void httpErrorStatus_data()
    {
        QTest::addColumn<bool>("failOnError");
        QTest::newRow("delivered as data") << false;
        QTest::newRow("a failure with CURLOPT_FAILONERROR") << true;
    }

    void httpErrorStatus()
    {
        QFETCH(bool, failOnError);
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.respond("HTTP/1.1 404 Not Found", {}, "no such page");
        });
        QVERIFY(server.listen());

        HttpClient client;
        QVERIFY(client.setRequest(server.url("/missing")));
        if (failOnError)
            client.setFailOnHttpError(true);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const QString error = performError(client, &sink);

        // The status is read even when perform threw on the 404.
        QCOMPARE(client.statusCode(), 404);
        if (failOnError) {
            QVERIFY2(error.startsWith("CURL: "), qPrintable(error));
        } else {
            QVERIFY(error.isEmpty());
            QCOMPARE(sink.data(), QByteArray("no such page"));
        }
    }

    void abortStopsTheTransferAndKeepsWhatArrived()
    {
        // GIVEN a service that sends a large body slowly
        const QByteArray big = pattern(4 * 1024 * 1024);
        LoopbackHttpServer server([&big](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n\r\n");
            r.trickle(big, 4096, 5);
        });
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/big")));
        CountingBuffer sink;
        sink.open(QIODevice::WriteOnly);

        // WHEN another thread sets the abort flag once data has arrived
        QString error;
        std::thread worker([&] { error = performError(client, &sink); });
        // Waits up to 10000 ms for the first bytes so that the abort lands mid-transfer.
        QTRY_VERIFY_WITH_TIMEOUT(sink.received > 0, 10000);
        // Set from this thread while perform runs on the worker; perform must then throw.
        client.setAbort(true);
        worker.join();
        server.release();

        // THEN perform threw, and the part received is in the sink
        QVERIFY2(error.startsWith("CURL: "), qPrintable(error));
        QVERIFY(client.isAborted());
        QVERIFY(sink.data().size() > 0);
        // Fewer than the 4194304 bytes arrived, and they are the start of the pattern.
        QVERIFY(sink.data().size() < big.size());
        QVERIFY(big.startsWith(sink.data()));

        // WHEN the client is set up again THEN the flag is cleared
        QVERIFY(client.setRequest(server.url("/big")));
        QVERIFY(!client.isAborted());
    }

    void brokenAnswersFailCleanly_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeEarly");
        // Starts with two control bytes instead of a status line.
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage that is not HTTP\r\n\r\n") << false;
        // Content-Length announces 1000 bytes but only 500 follow.
        QTest::newRow("closed half-way") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
                                               + QByteArray(500, 'x')
                                         << true;
        // A single header line of 300 KiB.
        QByteArray hugeLine = "HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(300 * 1024, 'h') + "\r\n\r\n";
        QTest::newRow("one huge header line") << hugeLine << false;
        QByteArray many = "HTTP/1.1 200 OK\r\n";
        // 30000 header lines of about 57 bytes each, roughly 1.7 MB of headers.
        for (int i = 0; i < 30000; ++i)
            many += "X-Header-" + QByteArray::number(i) + ": " + QByteArray(40, 'v') + "\r\n";
        many += "\r\n";
        QTest::newRow("too many headers") << many << false;
        // The hex chunk size 10 announces 16 bytes, but only 10 follow and no closing zero-length
        // chunk.
        QTest::newRow("chunked body cut off")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789") << true;
    }

    void brokenAnswersFailCleanly()
    {
        QFETCH(QByteArray, answer);
        LoopbackHttpServer server([answer](const Request&, Responder& r) { r.write(answer); });
        QVERIFY(server.listen());

        HttpClient client;
        QVERIFY(client.setRequest(server.url("/")));
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        const QString error = performError(client, &sink);

        // Logs each row's tag and message so the actual error text shows in the test output.
        qInfo().noquote() << QTest::currentDataTag() << "->" << error;
        QVERIFY2(error.startsWith("CURL: "), qPrintable(error));
    }

    void oneClientMakesSeveralRequests()
    {
        LoopbackHttpServer server([](const Request& req, Responder& r) {
            if (req.target == "/one")
                r.respond("HTTP/1.1 404 Not Found", {"X-Only-First: 1"}, "first");
            else
                r.respond("HTTP/1.1 200 OK", {}, "second");
        });
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/one")));
        QCOMPARE(client.performToBytes(), QByteArray("first"));

        QVERIFY(client.setRequest(server.url("/two")));
        // setRequest resets the status to 0 before the next transfer.
        QCOMPARE(client.statusCode(), 0);
        QCOMPARE(client.performToBytes(), QByteArray("second"));

        QCOMPARE(client.statusCode(), 200);
        // Headers of the previous answer do not carry over.
        QVERIFY(client.header("X-Only-First").isEmpty());
    }

    void aGetAfterAPostOnTheSameClientIsAGet()
    {
        LoopbackHttpServer server([](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, "ok"); });
        QVERIFY(server.listen());
        HttpClient client;
        QVERIFY(client.setRequest(server.url("/first"), "a body that is gone later"));
        client.performToBytes();

        // No body is given, so the request after a POST must go out as a plain GET without the old
        // body or length.
        QVERIFY(client.setRequest(server.url("/second")));
        client.performToBytes();

        const QList<Request> seen = server.requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].method, QByteArray("POST"));
        QCOMPARE(seen[1].method, QByteArray("GET"));
        QVERIFY(seen[1].body.isEmpty());
        QVERIFY(!seen[1].hasHeader("Content-Length"));
    }

    void performWithoutRequestThrows()
    {
        HttpClient client;
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        // perform on a client never given a request must still throw a runtime_error with the
        // CURL: prefix.
        QVERIFY(performError(client, &sink).startsWith("CURL: "));
    }

    void clientsMadeOnManyThreadsAtOnce()
    {
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", {}, "x");
        });
        QVERIFY(server.listen());
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        // Four clients are built and run on four threads at once; the atomic counter must reach 4,
        // one success each.
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&] {
                HttpClient client;
                if (client.setRequest(server.url("/")) && client.performToBytes() == "x")
                    ++ok;
            });
        }
        for (auto& t : threads)
            t.join();
        QCOMPARE(ok.load(), 4);
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
