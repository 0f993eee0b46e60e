#pragma once

#include "GuardedValue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

// A small synchronous HTTP client. One client makes one request at a time on
// the thread that uses it: set the request up, perform it into a sink (a
// device, memory or a file), then read the status line and the headers.
// The transport is libcurl's easy interface, kept entirely inside this
// library: no caller sees a libcurl type or option.
//
// Transport failures throw std::runtime_error with the text "CURL: " followed
// by libcurl's description of the error. An HTTP error status is not a
// failure unless the caller asked for it with setFailOnHttpError(true).
// TLS certificate and host-name verification stay on.
//
// A transfer is stopped in one of two ways:
// - the progress function returns false (checked on the transfer's thread,
//   also about once a second while nothing arrives);
// - another thread calls setAbort(true): the body handler refuses the next
//   chunk, which ends the transfer with a write error; with a progress
//   function set, a transfer that receives nothing at all stops as well.
// Either way the transfer fails with a "CURL: " text.
class HttpClient
{
public:
    // The body could not be stored: the file of performToFile could not be
    // created. Nothing was sent.
    class FileCreateError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    // Where a running transfer stands, handed to the progress function.
    struct Progress {
        qint64 received = 0;       // body bytes received so far
        qint64 total = 0;          // body bytes announced, 0 while not known
        qint64 bytesPerSecond = 0; // average download speed so far
    };
    // Returns true to go on, false to stop the transfer.
    using ProgressFunction = std::function<bool(const Progress&)>;

    HttpClient();
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sets up a GET (empty body) or a POST (non-empty body) of url. Each
    // header is a whole line ("Name: value"); for a POST, "Content-Length"
    // is added after them. Clears the abort flag and the previous response.
    // Returns false only when no libcurl handle could be made; a request
    // performed after that fails with "CURL: Failed initialization".
    bool setRequest(const QByteArray& url, const QByteArray& body = QByteArray(),
                    const QList<QByteArray>& headers = QList<QByteArray>());

    // The settings below apply to the request set up last (before the first
    // setRequest there is none, and they are ignored). They stay for later
    // requests of the same client, except the body limit, which each
    // setRequest clears; callers make a fresh client for each request.

    // Seconds to wait for the connection (libcurl's default is 300).
    void setConnectTimeout(int seconds);
    // An overall time limit, so that a server that trickles bytes cannot
    // hold the request for ever.
    void setTimeLimit(int seconds);
    // Ends the transfer when fewer than bytesPerSecond arrive during
    // seconds in a row: a server that has gone (almost) quiet.
    void setLowSpeedLimit(int bytesPerSecond, int seconds);
    // The most body bytes the request accepts; a longer answer fails with
    // "CURL: the answer is longer than N bytes". 0 is no limit.
    void setMaxBodyBytes(qint64 bytes);
    // When on, a status of 400 or above fails the transfer ("CURL: ...").
    void setFailOnHttpError(bool fail);
    // Called on the transfer's thread while it runs; see the class comment.
    void setProgressFunction(ProgressFunction progress);

    // Runs the request, writing the body into sink (open and writable).
    // Throws std::runtime_error("CURL: ...") on a transport failure; the
    // status line and headers received so far stay readable, and so does
    // the part of the body already written.
    void perform(QIODevice* sink);

    // perform() into memory; returns the body. The body is capped at
    // maxBytes (kDefaultMemoryBodyBytes unless the request set a smaller
    // limit): an answer read into memory is never unbounded.
    static constexpr qint64 kDefaultMemoryBodyBytes = 1024 * 1024;
    QByteArray performToBytes(qint64 maxBytes = kDefaultMemoryBodyBytes);

    // perform() into the file at path, created or emptied first. On return
    // the file holds the whole body and is closed. On any failure the file
    // is removed and the error thrown: FileCreateError (the file's error
    // text) when it cannot be created, before anything is sent; "CURL: ..."
    // when the transfer fails or is stopped; the file's error text when
    // writing it fails.
    void performToFile(const QString& path);

    int statusCode() const { return m_statusCode; }
    QString statusText() const { return m_statusText; }

    // Value of a response header, name matched without regard to case;
    // empty when the response did not carry it.
    QByteArray header(const QByteArray& name) const;

    // The abort flag: any thread may set it.
    void setAbort(bool abort) { m_abort.set(abort); }
    bool isAborted() const { return m_abort.get(); }

private:
    struct Transfer; // the libcurl side: handle, request buffers, callbacks

    void resetResponse();
    void parseHeaders(const QByteArray& block);
    void parseHeaderLine(const QByteArray& line);

    GuardedValue<bool> m_abort;
    std::unique_ptr<Transfer> m_transfer;
    int m_statusCode = 0;
    QString m_statusText;
    QHash<QByteArray, QByteArray> m_headers; // keys in lower case
};
