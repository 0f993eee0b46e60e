#include "CheckUpdateThread.h"

#include "AppConfig.h"
#include "AppFolders.h"
#include "HttpClient.h"
#include "NetLog.h"
#include "ProductInfo.h"

#include <QRegularExpression>

#include <exception>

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

void CheckUpdateThread::setDownloadUrl(const QString& url)
{
    const bool changed = m_downloadUrl.set(url);
    const bool safeChanged = m_safeDownloadUrl.set(webAddressIn(url));
    if (changed)
        emit downloadUrlChanged();
    if (safeChanged)
        emit safeDownloadUrlChanged();
}

QString CheckUpdateThread::webAddressIn(const QString& answer)
{
    // The service ends its answer with a line end; inside the address no
    // white space or control character may stand, so the answer names one
    // address and nothing else.
    static const QRegularExpression webAddress(
        QStringLiteral("\\Ahttps?://[^\\s\\x{0}-\\x{1f}\\x{7f}]+\\z"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString address = answer.trimmed();
    return webAddress.match(address).hasMatch() ? address : QString();
}

void CheckUpdateThread::setRequireUpdate(bool require)
{
    if (m_requireUpdate.set(require))
        emit requireUpdateChanged();
}

void CheckUpdateThread::exitApp()
{
    emit exitRequested();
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
    if (m_stopRequested)
        return;
    HttpClient client;
    if (!client.setRequest(checkUrl().toUtf8()))
        return;
    client.setConnectTimeout(kConnectTimeoutSeconds);
    client.setTimeLimit(kTimeLimitSeconds);
    // The progress function is also called about once a second while
    // nothing arrives, so a stop request ends a check whose service has gone
    // quiet as well.
    client.setProgressFunction([this](const HttpClient::Progress&) { return !m_stopRequested; });
    const QByteArray body = client.performToBytes(kMaxAnswerBytes);
    const QString text = QString::fromUtf8(body);
    if (text.contains(QLatin1String("/download/"))) {
        setDownloadUrl(text);
        setRequireUpdate(true);
    }
}

void CheckUpdateThread::stop()
{
    m_stopRequested = true;
    wait();
}
