#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>

class QTcpSocket;

// A scripted HTTP server on 127.0.0.1 for the network tests. It runs on its
// own thread with blocking sockets, serving one connection at a time, so the
// code under test may block in libcurl on any other thread. Each request is
// recorded and handed to the handler, which writes the raw answer.
class LoopbackHttpServer : public QThread
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QByteArray> headerLines; // without line ends, in the order received
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    // Writes the answer on the server thread.
    class Responder
    {
    public:
        explicit Responder(QTcpSocket* socket, const std::atomic<bool>* release)
            : m_socket(socket), m_release(release) {}
        // Writes bytes and waits until they are sent; false once the peer is gone.
        bool write(const QByteArray& bytes);
        // A whole response: status line, the given header lines, Content-Length
        // (unless withLength is false) and the body.
        bool respond(const QByteArray& statusLine, const QList<QByteArray>& headers,
                     const QByteArray& body, bool withLength = true);
        // Writes body in chunks with a pause after each, until all is sent,
        // the peer goes away or release() is called; returns the bytes sent.
        qint64 trickle(const QByteArray& body, int chunkSize, int pauseMs);
        // Sends nothing until release() is called or the limit has passed.
        void stall(int limitMs);

    private:
        QTcpSocket* m_socket;
        const std::atomic<bool>* m_release;
    };

    using Handler = std::function<void(const Request&, Responder&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer() override;

    // Starts listening on a free loopback port; false when that fails.
    bool listen();
    quint16 port() const { return m_port; }
    QByteArray url(const QByteArray& target) const;

    // Ends trickle() and stall() early.
    void release() { m_release = true; }

    QList<Request> requests() const;

protected:
    void run() override;

private:
    void serve(QTcpSocket& socket);

    Handler m_handler;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_listening{false};
    std::atomic<bool> m_listenDone{false};
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Request> m_requests;
};
