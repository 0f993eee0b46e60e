/*
 * Runs a one-connection-at-a-time HTTP server on a QThread. listen() starts the thread and waits
 * until run() has bound a free loopback port; run() then accepts connections and passes each
 * socket to serve(). serve() parses the request and records it under the mutex, so requests() can
 * copy the list from another thread, then hands a Responder to the handler. trickle() and stall()
 * poll the shared m_release flag, which release() and the destructor set to end them early.
 */
#include "LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Limit on each blocking wait: a whole readUntil() call, and each waitForBytesWritten() in
// Responder::write().
constexpr int kWaitMs = 5000;

bool readUntil(QTcpSocket& socket, QByteArray& buffer, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Polls in 200 ms steps. A step that times out ends the read only when the peer has
        // disconnected or 5000 ms have passed in all, so a slow client still gets its full time.
        if (timer.elapsed() > kWaitMs || !socket.waitForReadyRead(200)) {
            if (socket.state() != QAbstractSocket::ConnectedState || timer.elapsed() > kWaitMs)
                return false;
        }
        buffer += socket.readAll();
    }
    return true;
}

} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    for (const QByteArray& line : headerLines) {
        const int colon = line.indexOf(':');
        // Header names compare case-insensitively and the first matching line wins; colon > 0
        // skips a line that starts with a colon.
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const QByteArray& line : headerLines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return true;
    }
    return false;
}

bool LoopbackHttpServer::Responder::write(const QByteArray& bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (m_socket->write(bytes) != bytes.size())
        return false;
    // The loop is needed because waitForBytesWritten can return after partial progress; the write
    // succeeds only once nothing is left queued.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(kWaitMs))
            return false;
    }
    return true;
}

bool LoopbackHttpServer::Responder::respond(const QByteArray& statusLine,
                                            const QList<QByteArray>& headers,
                                            const QByteArray& body, bool withLength)
{
    QByteArray head = statusLine + "\r\n";
    for (const QByteArray& h : headers)
        head += h + "\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    return write(head + body);
}

qint64 LoopbackHttpServer::Responder::trickle(const QByteArray& body, int chunkSize, int pauseMs)
{
    qint64 sent = 0;
    // A 10-byte body with chunkSize 4 is written as 4, 4 and 2 bytes, and sent ends at 10 because
    // the last step adds the smaller remainder.
    while (sent < body.size() && !*m_release) {
        if (!write(body.mid(static_cast<int>(sent), chunkSize)))
            break;
        sent += qMin<qint64>(chunkSize, body.size() - sent);
        QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    return sent;
}

void LoopbackHttpServer::Responder::stall(int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!*m_release && timer.elapsed() < limitMs
           && m_socket->state() == QAbstractSocket::ConnectedState) {
        // Keeps draining whatever the client sends, so its own writes do not block while the
        // answer is held back.
        m_socket->waitForReadyRead(20);
        m_socket->readAll();
    }
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : m_handler(std::move(handler))
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Both flags are set before wait(). This makes run() leave its accept loop within one 50 ms
    // poll, and makes a handler inside trickle() or stall() return.
    m_stop = true;
    m_release = true;
    wait();
}

bool LoopbackHttpServer::listen()
{
    start();
    // Waits until run() has tried to bind, so port() and url() are valid once this returns.
    while (!m_listenDone)
        QThread::msleep(5);
    return m_listening;
}

QByteArray LoopbackHttpServer::url(const QByteArray& target) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port) + target;
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

void LoopbackHttpServer::run()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port.
    m_listening = server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_listenDone = true;
    if (!m_listening)
        return;
    while (!m_stop) {
        if (!server.waitForNewConnection(50))
            continue;
        // Serves every queued connection in turn; the next one is taken only after the handler for
        // the previous one has returned.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            serve(*socket);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
            delete socket;
        }
    }
}

void LoopbackHttpServer::serve(QTcpSocket& socket)
{
    QByteArray buffer;
    // The head ends at the first blank line. A request whose head never arrives is neither
    // recorded nor handled.
    if (!readUntil(socket, buffer, [&] { return buffer.contains("\r\n\r\n"); }))
        return;
    const int headEnd = buffer.indexOf("\r\n\r\n");
    // Splitting on '\n' and then trimming removes the '\r' of each CRLF line end.
    QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    Request request;
    const QList<QByteArray> first = lines.takeFirst().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.headerLines = lines;
    // A missing or unreadable Content-Length gives 0, so no body is read.
    const int length = request.header("Content-Length").toInt();
    buffer = buffer.mid(headEnd + 4);
    // The result is not checked: the body is whatever arrived within the wait, cut to length.
    readUntil(socket, buffer, [&] { return buffer.size() >= length; });
    request.body = buffer.left(length);
    {
        QMutexLocker locker(&m_mutex);
        // The request is recorded before the handler runs, so a test sees it even while the
        // handler is stalling.
        m_requests.append(request);
    }
    Responder responder(&socket, &m_release);
    m_handler(request, responder);
}
