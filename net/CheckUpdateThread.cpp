#include "CheckUpdateThread.h"

#include "AppConfig.h"
#include "AppFolders.h"
#include "HttpClient.h"
#include "NetLog.h"
#include "Platform.h"
#include "ProductInfo.h"

#include <QMutexLocker>
#include <QScopeGuard>

#include <exception>

namespace {

// libcurl calls this about once a second even while nothing arrives, so a
// stop request also ends a check whose service has gone quiet.
int abortWhenAsked(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<HttpClient*>(client)->isAborted() ? 1 : 0;
}

} // namespace

CheckUpdateThread::CheckUpdateThread(QObject* parent)
    : QThread(parent)
{
}

CheckUpdateThread::~CheckUpdateThread()
{
    stop();
}

QString CheckUpdateThread::checkUrl()
{
    return AppConfig::serviceBaseUrl()
           + QStringLiteral("/check_update.php?pid=%1&ver=%2&q=1")
                 .arg(QString::fromLatin1(kAppId))
                 .arg(kProductVersionId);
}

QString CheckUpdateThread::downloadUrl() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadUrl;
}

void CheckUpdateThread::setDownloadUrl(const QString& url)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_downloadUrl == url)
            return;
        m_downloadUrl = url;
    }
    emit downloadUrlChanged();
}

bool CheckUpdateThread::requireUpdate() const
{
    QMutexLocker locker(&m_mutex);
    return m_requireUpdate;
}

void CheckUpdateThread::setRequireUpdate(bool require)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_requireUpdate == require)
            return;
        m_requireUpdate = require;
    }
    emit requireUpdateChanged();
}

void CheckUpdateThread::exitApp()
{
    platform::terminateNow(0);
}

void CheckUpdateThread::run()
{
    try {
        check();
    } catch (const std::exception& e) {
        qCDebug(lcNet) << "update check failed:" << e.what();
    } catch (...) {
        qCDebug(lcNet) << "update check failed";
    }
}

void CheckUpdateThread::check()
{
    HttpClient client;
    if (!client.setRequest(checkUrl().toUtf8()))
        return;
    client.setConnectTimeout(kConnectTimeoutSeconds);
    client.setTimeLimit(kTimeLimitSeconds);
    curl_easy_setopt(client.handle(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(client.handle(), CURLOPT_XFERINFOFUNCTION, &abortWhenAsked);
    curl_easy_setopt(client.handle(), CURLOPT_XFERINFODATA, &client);
    {
        QMutexLocker locker(&m_mutex);
        if (m_stopRequested)
            return;
        m_client = &client;
    }
    const auto unregister = qScopeGuard([this] {
        QMutexLocker locker(&m_mutex);
        m_client = nullptr;
    });
    const QByteArray body = client.performToBytes(kMaxAnswerBytes);
    const QString text = QString::fromUtf8(body);
    if (text.contains(QLatin1String("/download/"))) {
        setDownloadUrl(text);
        setRequireUpdate(true);
    }
}

void CheckUpdateThread::stop()
{
    {
        QMutexLocker locker(&m_mutex);
        m_stopRequested = true;
        if (m_client)
            m_client->setAbort(true);
    }
    wait();
}
