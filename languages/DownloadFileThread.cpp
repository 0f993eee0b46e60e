#include "DownloadFileThread.h"

#include "HttpClient.h"
#include "LanguagesLog.h"
#include "Platform.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutexLocker>
#include <QScopeGuard>

#include <stdexcept>

namespace {

struct ProgressContext {
    DownloadFileThread* thread;
    CURL* handle;
    HttpClient* client;
};

int onProgress(void* data, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* context = static_cast<ProgressContext*>(data);
    // libcurl also calls this while nothing arrives, so a stop request ends a
    // transfer whose service has gone quiet as well.
    if (context->client->isAborted())
        return 1;
    curl_off_t speed = 0;
    curl_easy_getinfo(context->handle, CURLINFO_SPEED_DOWNLOAD_T, &speed);
    emit context->thread->progressUpdate(
        DownloadFileThread::progressOf(received, total),
        DownloadFileThread::statusText(speed, received, total));
    return 0;
}

[[noreturn]] void throwError(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

QByteArray md5HexOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwError(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        throwError(file.errorString());
    return hash.result().toHex();
}

} // namespace

DownloadFileThread::DownloadFileThread(QObject* parent)
    : QThread(parent)
{
}

DownloadFileThread::~DownloadFileThread()
{
    stop();
}

QString DownloadFileThread::downloadUrl() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadUrl;
}

void DownloadFileThread::setDownloadUrl(const QString& url)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_downloadUrl == url)
            return;
        m_downloadUrl = url;
    }
    emit downloadUrlChanged();
}

QString DownloadFileThread::savePath() const
{
    QMutexLocker locker(&m_mutex);
    return m_savePath;
}

void DownloadFileThread::setSavePath(const QString& path)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_savePath == path)
            return;
        m_savePath = path;
    }
    emit savePathChanged();
}

bool DownloadFileThread::hasErr() const
{
    QMutexLocker locker(&m_mutex);
    return m_hasErr;
}

void DownloadFileThread::setHasErr(bool hasErr)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_hasErr == hasErr)
            return;
        m_hasErr = hasErr;
    }
    emit hasErrChanged();
}

QString DownloadFileThread::lastErr() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastErr;
}

void DownloadFileThread::setLastErr(const QString& text)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_lastErr == text)
            return;
        m_lastErr = text;
    }
    emit lastErrChanged();
}

void DownloadFileThread::stop()
{
    {
        QMutexLocker locker(&m_mutex);
        m_stopRequested = true;
        if (m_client)
            m_client->setAbort(true);
    }
    wait();
}

QString DownloadFileThread::sizeText(qint64 bytes)
{
    if (bytes > (Q_INT64_C(1) << 30))
        return QStringLiteral("%1 G").arg(bytes >> 30);
    if (bytes > (Q_INT64_C(1) << 20))
        return QStringLiteral("%1 M").arg(bytes >> 20);
    if (bytes > (Q_INT64_C(1) << 10))
        return QStringLiteral("%1 kB").arg(bytes >> 10);
    return QStringLiteral("%1 B").arg(bytes);
}

QString DownloadFileThread::statusText(qint64 bytesPerSecond, qint64 received, qint64 total)
{
    return QStringLiteral("%1/s - %2 of %3")
        .arg(sizeText(bytesPerSecond), sizeText(received), sizeText(total));
}

int DownloadFileThread::progressOf(qint64 received, qint64 total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(received * 100 / total);
}

void DownloadFileThread::run()
{
    QString folderError;
    const QString folder = platform::privateTempDir(&folderError);
    if (folder.isEmpty()) {
        fail(QStringLiteral("create file failed. %1").arg(folderError));
        return;
    }
    const QString tempPath = platform::tempPathFor(downloadUrl());
    try {
        download(tempPath);
    } catch (const std::exception& e) {
        fail(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
    }
}

void DownloadFileThread::download(const QString& tempPath)
{
    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("create file failed. %1").arg(file.errorString()));
        return;
    }

    HttpClient client;
    if (!client.setRequest(downloadUrl().toUtf8()))
        throwError(QStringLiteral("CURL: %1").arg(QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT))));
    ProgressContext context{this, client.handle(), &client};
    CURL* handle = client.handle();
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &context);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    // The file's size comes from the server's length, and libcurl stops at
    // it; an answer without a length (or announcing more) may not grow
    // beyond the largest language file there could be.
    client.setMaxBodyBytes(m_maxFileBytes);
    // A server that has gone (almost) quiet ends the download instead of
    // holding it open for ever.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 512L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 120L);

    if (!registerClient(&client))
        client.setAbort(true);
    const auto unregister = qScopeGuard([this] { unregisterClient(); });
    client.perform(&file);
    // A full disk shows only when the buffered data is flushed.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throwError(file.errorString());
    // Redirects are not followed, and a 3xx body is not the language file.
    if (client.statusCode() < 200 || client.statusCode() > 299)
        throwError(QStringLiteral("unexpected answer: HTTP %1 %2")
                       .arg(client.statusCode())
                       .arg(client.statusText())
                       .trimmed());

    const QByteArray expected = client.header("X-MD5SUM");
    if (!expected.isEmpty()
        && QString::fromLatin1(md5HexOfFile(tempPath))
                   .compare(QString::fromLatin1(expected), Qt::CaseInsensitive)
               != 0)
        throwError(QStringLiteral("invalid md5sum."));

    // QFile::copy refuses an existing target and writes through a temporary
    // file, so a partly copied language file never appears at savePath. The
    // copy takes the mode of its source: the user's alone, like the base
    // language files.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.copy(savePath())) {
        fail(QStringLiteral("copy file failed. %1").arg(file.errorString()));
        return;
    }
    file.remove();
}

void DownloadFileThread::fail(const QString& text)
{
    qCDebug(lcLanguages).noquote() << "download of" << downloadUrl() << "failed:" << text;
    setHasErr(true);
    setLastErr(text);
}

bool DownloadFileThread::registerClient(HttpClient* client)
{
    QMutexLocker locker(&m_mutex);
    m_client = client;
    return !m_stopRequested;
}

void DownloadFileThread::unregisterClient()
{
    QMutexLocker locker(&m_mutex);
    m_client = nullptr;
}
