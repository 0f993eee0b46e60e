#include "HttpClient.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QScopeGuard>

#include <curl/curl.h>

#include <mutex>

namespace {

// curl_global_init is not thread-safe, and clients are created on worker
// threads, possibly two at once: the first one initialises under call_once.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

[[noreturn]] void throwCurl(const QString& text)
{
    throw std::runtime_error(QStringLiteral("CURL: %1").arg(text).toStdString());
}

[[noreturn]] void throwCurl(CURLcode code)
{
    throwCurl(QString::fromUtf8(curl_easy_strerror(code)));
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// Everything libcurl touches: the easy handle, the request buffers it reads
// during perform, and the state of the running transfer its callbacks use.
struct HttpClient::Transfer {
    explicit Transfer(HttpClient* client) : owner(client) {}

    static size_t writeBody(char* data, size_t size, size_t count, void* transfer);
    static size_t writeHeader(char* data, size_t size, size_t count, void* transfer);
    static int reportProgress(void* transfer, curl_off_t total, curl_off_t received, curl_off_t,
                              curl_off_t);

    HttpClient* const owner;
    std::unique_ptr<CURL, CurlDeleter> curl;
    std::unique_ptr<curl_slist, SlistDeleter> requestHeaders;
    bool ready = false; // the last setRequest succeeded
    QByteArray url;
    QByteArray body;
    ProgressFunction progress;

    QIODevice* sink = nullptr;
    qint64 maxBodyBytes = 0;
    qint64 bodyBytes = 0;
    bool bodyTooLong = false;
    QByteArray headerBuffer;
};

size_t HttpClient::Transfer::writeBody(char* data, size_t size, size_t count, void* transfer)
{
    auto* self = static_cast<Transfer*>(transfer);
    // Returning a count other than the chunk's size makes libcurl end the
    // transfer with CURLE_WRITE_ERROR.
    if (self->owner->isAborted() || !self->sink)
        return 0;
    const qint64 bytes = static_cast<qint64>(size * count);
    if (self->maxBodyBytes > 0 && self->bodyBytes + bytes > self->maxBodyBytes) {
        self->bodyTooLong = true;
        return 0;
    }
    self->bodyBytes += bytes;
    const qint64 written = self->sink->write(data, bytes);
    if (written < 0)
        return 0;
    return static_cast<size_t>(written);
}

size_t HttpClient::Transfer::writeHeader(char* data, size_t size, size_t count, void* transfer)
{
    // libcurl itself refuses oversized header lines and header blocks, so
    // the buffer stays small.
    const size_t bytes = size * count;
    static_cast<Transfer*>(transfer)->headerBuffer.append(data, static_cast<int>(bytes));
    return bytes;
}

int HttpClient::Transfer::reportProgress(void* transfer, curl_off_t total, curl_off_t received,
                                         curl_off_t, curl_off_t)
{
    auto* self = static_cast<Transfer*>(transfer);
    // libcurl calls this about once a second even while nothing arrives, so
    // the abort flag also ends a transfer whose server has gone quiet.
    if (self->owner->isAborted())
        return 1;
    Progress progress;
    progress.received = received;
    progress.total = total;
    curl_off_t speed = 0;
    curl_easy_getinfo(self->curl.get(), CURLINFO_SPEED_DOWNLOAD_T, &speed);
    progress.bytesPerSecond = speed;
    // A non-zero answer makes libcurl end the transfer with
    // CURLE_ABORTED_BY_CALLBACK.
    return self->progress(progress) ? 0 : 1;
}

HttpClient::HttpClient()
    : m_transfer(std::make_unique<Transfer>(this))
{
    initCurlOnce();
}

HttpClient::~HttpClient() = default;

bool HttpClient::setRequest(const QByteArray& url, const QByteArray& body,
                            const QList<QByteArray>& headers)
{
    Transfer& t = *m_transfer;
    t.ready = false;
    QList<QByteArray> lines = headers;
    if (!body.isEmpty())
        lines.append("Content-Length: " + QByteArray::number(body.size()));
    if (!t.curl) {
        t.curl.reset(curl_easy_init());
        if (!t.curl)
            return false;
    }
    resetResponse();
    setAbort(false);
    t.requestHeaders.reset();
    t.maxBodyBytes = 0;
    CURL* curl = t.curl.get();
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));

    t.url = url;
    curl_easy_setopt(curl, CURLOPT_URL, t.url.constData());

    curl_slist* list = nullptr;
    for (const QByteArray& line : qAsConst(lines)) {
        curl_slist* grown = curl_slist_append(list, line.constData());
        if (!grown) {
            curl_slist_free_all(list);
            return false;
        }
        list = grown;
    }
    t.requestHeaders.reset(list);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    // libcurl reads the body from our buffer during perform, so the client
    // keeps its own copy for as long as the handle may use it.
    t.body = body;
    if (!t.body.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(t.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body.constData());
    } else {
        // NOTE: a POST of an earlier request would otherwise stay on the
        // handle, pointing at a body this client no longer holds.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    t.ready = true;
    return true;
}

void HttpClient::setConnectTimeout(int seconds)
{
    if (CURL* curl = m_transfer->curl.get())
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(seconds));
}

void HttpClient::setTimeLimit(int seconds)
{
    if (CURL* curl = m_transfer->curl.get())
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

void HttpClient::setLowSpeedLimit(int bytesPerSecond, int seconds)
{
    if (CURL* curl = m_transfer->curl.get()) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(bytesPerSecond));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(seconds));
    }
}

void HttpClient::setMaxBodyBytes(qint64 bytes)
{
    m_transfer->maxBodyBytes = bytes;
    // An announced length above the limit is refused before the body comes.
    if (CURL* curl = m_transfer->curl.get())
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

void HttpClient::setFailOnHttpError(bool fail)
{
    if (CURL* curl = m_transfer->curl.get())
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, fail ? 1L : 0L);
}

void HttpClient::setProgressFunction(ProgressFunction progress)
{
    m_transfer->progress = std::move(progress);
}

void HttpClient::perform(QIODevice* sink)
{
    Transfer& t = *m_transfer;
    if (!t.ready)
        throwCurl(CURLE_FAILED_INIT);
    CURL* curl = t.curl.get();
    t.sink = sink;
    t.bodyBytes = 0;
    t.bodyTooLong = false;
    t.headerBuffer.clear();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::writeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    if (t.progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::reportProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    t.sink = nullptr;

    parseHeaders(t.headerBuffer);
    t.headerBuffer.clear();

    if (t.bodyTooLong || code == CURLE_FILESIZE_EXCEEDED)
        throwCurl(QStringLiteral("the answer is longer than %1 bytes").arg(t.maxBodyBytes));
    if (code != CURLE_OK)
        throwCurl(code);
}

QByteArray HttpClient::performToBytes(qint64 maxBytes)
{
    if (m_transfer->maxBodyBytes <= 0 || m_transfer->maxBodyBytes > maxBytes)
        setMaxBodyBytes(maxBytes);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    perform(&buffer);
    buffer.close();
    return buffer.data();
}

void HttpClient::performToFile(const QString& path)
{
    // A request that cannot be made leaves no file behind either.
    if (!m_transfer->ready)
        throwCurl(CURLE_FAILED_INIT);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileCreateError(file.errorString().toStdString());
    // A part of a body is of no use to anyone: a failed or stopped transfer
    // takes its file with it.
    auto removeFile = qScopeGuard([&file] { file.remove(); });
    perform(&file);
    // A full disk shows only when the buffered data is flushed.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(file.errorString().toStdString());
    removeFile.dismiss();
}

QByteArray HttpClient::header(const QByteArray& name) const
{
    return m_headers.value(name.toLower());
}

void HttpClient::resetResponse()
{
    m_headers.clear();
    m_statusCode = 0;
    m_statusText.clear();
}

void HttpClient::parseHeaders(const QByteArray& block)
{
    resetResponse();
    int start = 0;
    while (start < block.size()) {
        int end = block.indexOf('\n', start);
        end = end < 0 ? block.size() : end + 1;
        parseHeaderLine(block.mid(start, end - start));
        start = end;
    }
}

void HttpClient::parseHeaderLine(const QByteArray& line)
{
    static const QRegularExpression statusLine(QStringLiteral("^HTTP[^ ]+ (\\d+) ?(.*)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = statusLine.match(QString::fromUtf8(line));
    if (match.hasMatch()) {
        m_statusCode = match.captured(1).toInt();
        m_statusText = match.captured(2).trimmed();
    }
    const int colon = line.indexOf(':');
    if (colon > 0)
        m_headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
}
