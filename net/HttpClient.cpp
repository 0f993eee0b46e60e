#include "HttpClient.h"

#include <QBuffer>
#include <QIODevice>
#include <QMutexLocker>
#include <QRegularExpression>

#include <mutex>
#include <stdexcept>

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

} // namespace

void HttpClient::CurlDeleter::operator()(CURL* curl) const
{
    curl_easy_cleanup(curl);
}

void HttpClient::SlistDeleter::operator()(curl_slist* list) const
{
    curl_slist_free_all(list);
}

HttpClient::HttpClient()
{
    initCurlOnce();
}

HttpClient::~HttpClient() = default;

bool HttpClient::setRequest(const QByteArray& url, const QByteArray& body,
                            const QList<QByteArray>& headers)
{
    QList<QByteArray> lines = headers;
    if (!body.isEmpty())
        lines.append("Content-Length: " + QByteArray::number(body.size()));
    if (!m_curl) {
        m_curl.reset(curl_easy_init());
        if (!m_curl)
            return false;
    }
    resetResponse();
    setAbort(false);
    m_requestHeaders.reset();
    m_maxBodyBytes = 0;
    curl_easy_setopt(m_curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));

    CURL* curl = m_curl.get();
    m_url = url;
    curl_easy_setopt(curl, CURLOPT_URL, m_url.constData());

    curl_slist* list = nullptr;
    for (const QByteArray& line : qAsConst(lines)) {
        curl_slist* grown = curl_slist_append(list, line.constData());
        if (!grown) {
            curl_slist_free_all(list);
            return false;
        }
        list = grown;
    }
    m_requestHeaders.reset(list);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    // libcurl reads the body from our buffer during perform, so the client
    // keeps its own copy for as long as the handle may use it.
    m_body = body;
    if (!m_body.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_body.constData());
    } else {
        // NOTE: a POST of an earlier request would otherwise stay on the
        // handle, pointing at a body this client no longer holds.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    return true;
}

void HttpClient::setConnectTimeout(int seconds)
{
    if (m_curl)
        curl_easy_setopt(m_curl.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(seconds));
}

void HttpClient::setTimeLimit(int seconds)
{
    if (m_curl)
        curl_easy_setopt(m_curl.get(), CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

void HttpClient::setMaxBodyBytes(qint64 bytes)
{
    m_maxBodyBytes = bytes;
    // An announced length above the limit is refused before the body comes.
    if (m_curl)
        curl_easy_setopt(m_curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bytes));
}

void HttpClient::perform(QIODevice* sink)
{
    if (!m_curl)
        throwCurl(QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
    CURL* curl = m_curl.get();
    m_sink = sink;
    m_bodyBytes = 0;
    m_bodyTooLong = false;
    m_headerBuffer.clear();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HttpClient::writeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);

    const CURLcode code = curl_easy_perform(curl);
    m_sink = nullptr;

    resetResponse();
    int start = 0;
    while (start < m_headerBuffer.size()) {
        int end = m_headerBuffer.indexOf('\n', start);
        end = end < 0 ? m_headerBuffer.size() : end + 1;
        parseHeaderLine(m_headerBuffer.mid(start, end - start));
        start = end;
    }
    m_headerBuffer.clear();

    if (m_bodyTooLong || code == CURLE_FILESIZE_EXCEEDED)
        throwCurl(QStringLiteral("the answer is longer than %1 bytes").arg(m_maxBodyBytes));
    if (code != CURLE_OK)
        throwCurl(QString::fromUtf8(curl_easy_strerror(code)));
}

QByteArray HttpClient::performToBytes(qint64 maxBytes)
{
    if (m_maxBodyBytes <= 0 || m_maxBodyBytes > maxBytes)
        setMaxBodyBytes(maxBytes);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    perform(&buffer);
    buffer.close();
    return buffer.data();
}

QByteArray HttpClient::header(const QByteArray& name) const
{
    return m_headers.value(name.toLower());
}

void HttpClient::setAbort(bool abort)
{
    QMutexLocker locker(&m_abortMutex);
    m_abort = abort;
}

bool HttpClient::isAborted() const
{
    QMutexLocker locker(&m_abortMutex);
    return m_abort;
}

size_t HttpClient::writeBody(char* data, size_t size, size_t count, void* client)
{
    auto* self = static_cast<HttpClient*>(client);
    // Returning a count other than the chunk's size makes libcurl end the
    // transfer with CURLE_WRITE_ERROR.
    if (self->isAborted() || !self->m_sink)
        return 0;
    const qint64 bytes = static_cast<qint64>(size * count);
    if (self->m_maxBodyBytes > 0 && self->m_bodyBytes + bytes > self->m_maxBodyBytes) {
        self->m_bodyTooLong = true;
        return 0;
    }
    self->m_bodyBytes += bytes;
    const qint64 written = self->m_sink->write(data, static_cast<qint64>(size * count));
    if (written < 0)
        return 0;
    return static_cast<size_t>(written);
}

size_t HttpClient::writeHeader(char* data, size_t size, size_t count, void* client)
{
    // libcurl itself refuses oversized header lines and header blocks, so
    // the buffer stays small.
    const size_t bytes = size * count;
    static_cast<HttpClient*>(client)->m_headerBuffer.append(data, static_cast<int>(bytes));
    return bytes;
}

void HttpClient::resetResponse()
{
    m_headers.clear();
    m_statusCode = 0;
    m_statusText.clear();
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
