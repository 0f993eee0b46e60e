#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <curl/curl.h>

#include <memory>

class QIODevice;

// A small synchronous HTTP client over libcurl's easy interface. One client
// makes one request at a time on the thread that uses it: set the request up,
// perform it into a sink, then read the status line and the headers.
//
// Transport failures throw std::runtime_error with the text "CURL: " followed
// by libcurl's description of the error. An HTTP error status is not a
// failure unless the caller sets CURLOPT_FAILONERROR on handle().
//
// Another thread may stop a running transfer with setAbort(true): the body
// handler refuses the next chunk, which makes libcurl end the transfer with a
// write error. Callers that install a progress function on handle() should
// also return non-zero from it while isAborted() is true, so that a transfer
// that receives nothing at all is stopped as well.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sets up a GET (empty body) or a POST (non-empty body) of url. Each
    // header is a whole line ("Name: value"); for a POST, "Content-Length"
    // is added after them. Clears the abort flag and the previous response.
    // Returns false only when no libcurl handle could be made.
    bool setRequest(const QByteArray& url, const QByteArray& body = QByteArray(),
                    const QList<QByteArray>& headers = QList<QByteArray>());

    // CURLOPT_CONNECTTIMEOUT for the request set up last.
    void setConnectTimeout(int seconds);
    // An overall time limit for the request set up last (CURLOPT_TIMEOUT),
    // so that a server that trickles bytes cannot hold it for ever.
    void setTimeLimit(int seconds);
    // The most body bytes the request set up last accepts; a longer answer
    // fails with "CURL: the answer is longer than N bytes". 0 is no limit.
    void setMaxBodyBytes(qint64 bytes);

    // The easy handle, for options a caller sets itself; null before the
    // first setRequest.
    CURL* handle() const { return m_curl.get(); }

    // Runs the request, writing the body into sink (open and writable).
    // Throws std::runtime_error("CURL: ...") on a transport failure; the
    // status line and headers received so far stay readable.
    void perform(QIODevice* sink);

    // perform() into memory; returns the body. The body is capped at
    // maxBytes (kDefaultMemoryBodyBytes unless the request set a smaller
    // limit): an answer read into memory is never unbounded.
    static constexpr qint64 kDefaultMemoryBodyBytes = 1024 * 1024;
    QByteArray performToBytes(qint64 maxBytes = kDefaultMemoryBodyBytes);

    int statusCode() const { return m_statusCode; }
    QString statusText() const { return m_statusText; }

    // Value of a response header, name matched without regard to case;
    // empty when the response did not carry it.
    QByteArray header(const QByteArray& name) const;

    // The abort flag, guarded by its own mutex: any thread may set it.
    void setAbort(bool abort);
    bool isAborted() const;

private:
    struct CurlDeleter {
        void operator()(CURL* curl) const;
    };
    struct SlistDeleter {
        void operator()(curl_slist* list) const;
    };

    static size_t writeBody(char* data, size_t size, size_t count, void* client);
    static size_t writeHeader(char* data, size_t size, size_t count, void* client);
    void resetResponse();
    void parseHeaderLine(const QByteArray& line);

    mutable QMutex m_abortMutex;
    bool m_abort = false;
    std::unique_ptr<CURL, CurlDeleter> m_curl;
    std::unique_ptr<curl_slist, SlistDeleter> m_requestHeaders;
    QByteArray m_url;
    QByteArray m_body;
    QIODevice* m_sink = nullptr;
    qint64 m_maxBodyBytes = 0;
    qint64 m_bodyBytes = 0;
    bool m_bodyTooLong = false;
    QByteArray m_headerBuffer;
    int m_statusCode = 0;
    QString m_statusText;
    QHash<QByteArray, QByteArray> m_headers; // keys in lower case
};
