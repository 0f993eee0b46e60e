#include "CheckUpdateThread.h"
#include "LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

// A loopback port on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A loopback port that never completes a connection: a listening socket with
// the smallest backlog, filled by connections nobody accepts, so the kernel
// drops further connection attempts and the connecting side waits.
class SilentPort
{
public:
    SilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        QThread::msleep(200);
    }
    ~SilentPort()
    {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace

class TestCheckUpdate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_home;

    static void pointServiceAt(const QByteArray& base) { qputenv("IMG2TEXT_SERVICE_URL", base); }

    // Runs one check to its end; the thread's queued signals are delivered.
    static void runCheck(CheckUpdateThread& thread)
    {
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        QVERIFY(finished.wait(30000));
        QCoreApplication::processEvents();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", QFile::encodeName(m_home->path()));
        qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("required");
        QTest::newRow("download address with line end")
            << QByteArray("HTTP/1.1 200 OK") << QByteArray("https://example.org/download/setup.exe\n") << true;
        QTest::newRow("download address on an error status")
            << QByteArray("HTTP/1.1 500 Internal Server Error") << QByteArray("/download/x") << true;
        QTest::newRow("capitals only") << QByteArray("HTTP/1.1 200 OK")
                                       << QByteArray("https://example.org/DOWNLOAD/setup.exe") << false;
        QTest::newRow("empty answer") << QByteArray("HTTP/1.1 200 OK") << QByteArray() << false;
        QTest::newRow("error page") << QByteArray("HTTP/1.1 404 Not Found")
                                    << QByteArray("<html>not found</html>") << false;
    }

    void answers()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, required);
        // GIVEN an update service with a fixed answer
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.respond(status, {}, body); });
        QVERIFY(server.listen());
        pointServiceAt(server.url(""));

        // WHEN the check runs
        CheckUpdateThread thread;
        QSignalSpy urlChanged(&thread, &CheckUpdateThread::downloadUrlChanged);
        QSignalSpy requireChanged(&thread, &CheckUpdateThread::requireUpdateChanged);
        runCheck(thread);

        // THEN it asked once with a plain GET of the check address
        const QList<Request> seen = server.requests();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].method, QByteArray("GET"));
        QCOMPARE(seen[0].target, QByteArray("/check_update.php?pid=brindlex_img2text_win&ver=3&q=1"));
        QVERIFY(seen[0].body.isEmpty());
        // AND the properties tell the answer, the whole body being the address
        QCOMPARE(thread.requireUpdate(), required);
        QCOMPARE(thread.downloadUrl(), required ? QString::fromUtf8(body) : QString());
        QCOMPARE(urlChanged.count(), required ? 1 : 0);
        QCOMPARE(requireChanged.count(), required ? 1 : 0);
    }

    void unreachableServiceChangesNothing()
    {
        pointServiceAt("http://127.0.0.1:" + QByteArray::number(closedPort()));
        CheckUpdateThread thread;
        runCheck(thread);
        QVERIFY(!thread.requireUpdate());
        QVERIFY(thread.downloadUrl().isEmpty());
    }

    void silentServiceEndsAtTheConnectTimeOut()
    {
        // GIVEN a service address whose connection never completes
        SilentPort silent;
        QVERIFY(silent.port() != 0);
        pointServiceAt("http://127.0.0.1:" + QByteArray::number(silent.port()));

        // WHEN the check runs THEN it gives up after its 5-second connect
        // time-out (libcurl's own default would wait 300 seconds) and changes nothing
        CheckUpdateThread thread;
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        QVERIFY(finished.wait(60000));
        QVERIFY(!thread.requireUpdate());
        QVERIFY(thread.downloadUrl().isEmpty());
    }

    void checkAddressUsesTheConfiguredBase()
    {
        pointServiceAt("https://service.example");
        QCOMPARE(CheckUpdateThread::checkUrl(),
                 QString("https://service.example/check_update.php?pid=brindlex_img2text_win&ver=3&q=1"));
    }

    void settersAnnounceOnlyChanges()
    {
        CheckUpdateThread thread;
        QSignalSpy urlChanged(&thread, &CheckUpdateThread::downloadUrlChanged);
        QSignalSpy requireChanged(&thread, &CheckUpdateThread::requireUpdateChanged);
        thread.setDownloadUrl("a");
        thread.setDownloadUrl("a");
        thread.setRequireUpdate(false);
        thread.setRequireUpdate(true);
        thread.setRequireUpdate(true);
        QCOMPARE(urlChanged.count(), 1);
        QCOMPARE(requireChanged.count(), 1);
    }

    void destroyingARunningCheckStopsIt()
    {
        // GIVEN a service that accepts the request and then says nothing
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
            r.stall(60000);
        });
        QVERIFY(server.listen());
        pointServiceAt(server.url(""));
        auto thread = std::make_unique<CheckUpdateThread>();
        thread->start();
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);

        // WHEN the object is destroyed while the check waits
        QVERIFY(thread->isRunning());
        thread.reset();
        server.release();

        // THEN the destructor stopped the transfer and joined the thread: no
        // "destroyed while running" abort, and the test goes on
    }

    void safeDownloadUrl_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("safe");
        QTest::newRow("https with line end")
            << "https://www.example.org/download/v4.exe\r\n" << "https://www.example.org/download/v4.exe";
        QTest::newRow("http") << "http://example.org/download/" << "http://example.org/download/";
        QTest::newRow("capital scheme") << "HTTP://x/download/" << "HTTP://x/download/";
        QTest::newRow("local file") << "file:///home/user/download/run.sh" << "";
        QTest::newRow("script") << "javascript:alert(1)//download/" << "";
        QTest::newRow("bare path") << "/tmp/download/run.sh" << "";
        QTest::newRow("relative path") << "download/run.sh" << "";
        QTest::newRow("other scheme") << "smb://host/download/x" << "";
        QTest::newRow("scheme only") << "https://" << "";
        QTest::newRow("no scheme") << "example.org/download/x" << "";
        QTest::newRow("scheme inside") << "xhttps://example.org/download/x" << "";
        QTest::newRow("space inside") << "https://a/download/ https://b/" << "";
        QTest::newRow("tab inside") << "https://a/down\tload/" << "";
        QTest::newRow("line end inside") << "https://a/download/\nfile:///etc/passwd" << "";
        QTest::newRow("no-break space inside") << QString("https://a/download/\u00a0x") << "";
        QTest::newRow("control character inside") << QString("https://a/download/\x01x") << "";
        QTest::newRow("error page") << "<html>/download/</html>" << "";
        QTest::newRow("empty") << "" << "";
    }

    void safeDownloadUrl()
    {
        QFETCH(QString, answer);
        QFETCH(QString, safe);
        QCOMPARE(CheckUpdateThread::webAddressIn(answer), safe);
        // The property follows downloadUrl, which keeps the answer as it came.
        CheckUpdateThread thread;
        QSignalSpy safeChanged(&thread, &CheckUpdateThread::safeDownloadUrlChanged);
        thread.setDownloadUrl(answer);
        QCOMPARE(thread.downloadUrl(), answer);
        QCOMPARE(thread.safeDownloadUrl(), safe);
        QCOMPARE(safeChanged.count(), safe.isEmpty() ? 0 : 1);
    }

    void safeDownloadUrlOfAServiceAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("safe");
        QTest::newRow("web address") << QByteArray("https://example.org/download/setup.exe\n")
                                     << "https://example.org/download/setup.exe";
        QTest::newRow("local file") << QByteArray("file:///usr/bin/download/x") << "";
        QTest::newRow("two lines") << QByteArray("https://example.org/download/\nfile:///bin/sh") << "";
    }

    void safeDownloadUrlOfAServiceAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, safe);
        // GIVEN a service that asks for an update
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, body); });
        QVERIFY(server.listen());
        pointServiceAt(server.url(""));
        // WHEN the check runs
        CheckUpdateThread thread;
        QSignalSpy safeChanged(&thread, &CheckUpdateThread::safeDownloadUrlChanged);
        runCheck(thread);
        // THEN an update is required, and only a web address is offered for opening
        QVERIFY(thread.requireUpdate());
        QCOMPARE(thread.downloadUrl(), QString::fromUtf8(body));
        QCOMPARE(thread.safeDownloadUrl(), safe);
        QCOMPARE(safeChanged.count(), safe.isEmpty() ? 0 : 1);
    }

    void exitAppAsksTheProgramToEnd()
    {
        // GIVEN a check that has asked for an update
        CheckUpdateThread thread;
        thread.setDownloadUrl("https://example.org/download/setup.exe");
        thread.setRequireUpdate(true);
        QSignalSpy exitRequested(&thread, &CheckUpdateThread::exitRequested);

        // WHEN the window calls exitApp after the obsolete-version message
        thread.exitApp();

        // THEN the request to end goes to the program, once, and the process
        // is still here: the program's own way out stores the open edit and
        // closes the project before it ends
        QCOMPARE(exitRequested.count(), 1);
        QVERIFY(thread.requireUpdate());
    }

    void exitAppDoesNotEndTheProcess()
    {
        // A child calls exitApp and then ends with a status of its own; before,
        // exitApp ended the process at once with status 0.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            {
                CheckUpdateThread thread;
                thread.exitApp();
            }
            ::_exit(42);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 42);
    }
};

QTEST_GUILESS_MAIN(TestCheckUpdate)
#include "tst_checkupdate.moc"
