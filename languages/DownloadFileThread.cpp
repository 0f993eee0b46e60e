#include "DownloadFileThread.h"

#include "HttpClient.h"
#include "LanguagesLog.h"
#include "Platform.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>

#include <stdexcept>

namespace {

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

void DownloadFileThread::setDownloadUrl(const QString& url)
{
    if (m_downloadUrl.set(url))
        emit downloadUrlChanged();
}

void DownloadFileThread::setSavePath(const QString& path)
{
    if (m_savePath.set(path))
        emit savePathChanged();
}

void DownloadFileThread::setHasErr(bool hasErr)
{
    if (m_hasErr.set(hasErr))
        emit hasErrChanged();
}

void DownloadFileThread::setLastErr(const QString& text)
{
    if (m_lastErr.set(text))
        emit lastErrChanged();
}

void DownloadFileThread::stop()
{
    requestStop();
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
    } catch (const HttpClient::FileCreateError& e) {
        fail(QStringLiteral("create file failed. %1").arg(QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        fail(QStringLiteral("error: %1").arg(QString::fromUtf8(e.what())));
    }
}

void DownloadFileThread::download(const QString& tempPath)
{
    HttpClient client;
    // A request that cannot be set up fails in performToFile with
    // "CURL: Failed initialization", before any file is made.
    client.setRequest(downloadUrl().toUtf8());
    client.setFailOnHttpError(true);
    // The client calls this also while nothing arrives, so a stop request ends
    // a transfer whose service has gone quiet as well.
    client.setProgressFunction([this](const HttpClient::Progress& p) {
        if (m_stopRequested)
            return false;
        emit progressUpdate(progressOf(p.received, p.total),
                            statusText(p.bytesPerSecond, p.received, p.total));
        return true;
    });
    // The file's size comes from the server's length, and the client stops
    // at it; an answer without a length (or announcing more) may not grow
    // beyond the largest language file there could be.
    client.setMaxBodyBytes(m_maxFileBytes);
    // A server that has gone (almost) quiet ends the download instead of
    // holding it open for ever.
    client.setLowSpeedLimit(512, 120);
    // A stop that came before the transfer ends it at its first step.
    if (m_stopRequested)
        client.setAbort(true);

    // On failure the client removes the temporary file itself; from here on
    // it goes when the download ends, installed or not.
    client.performToFile(tempPath);
    const auto removeTemp = qScopeGuard([&tempPath] { QFile::remove(tempPath); });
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
    QFile file(tempPath);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.copy(savePath()))
        fail(QStringLiteral("copy file failed. %1").arg(file.errorString()));
}

void DownloadFileThread::fail(const QString& text)
{
    qCDebug(lcLanguages).noquote() << "download of" << downloadUrl() << "failed:" << text;
    setHasErr(true);
    setLastErr(text);
}
