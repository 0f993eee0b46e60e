#include "DownloadFileThread.h"

#include "HttpClient.h"
#include "LanguageFileCheck.h"
#include "LanguagesLog.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

const char kDataSuffix[] = ".traineddata";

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
    // A request that cannot be set up fails in perform with
    // "CURL: Failed initialization".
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

    // The body goes into the temporary file, which goes when the download
    // ends, installed or not; nothing is sent when it cannot be made.
    QFile body(tempPath);
    if (!body.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw HttpClient::FileCreateError(body.errorString().toStdString());
    const auto removeTemp = qScopeGuard([&body] { body.remove(); });
    try {
        client.perform(&body);
    } catch (const std::runtime_error&) {
        // A successful answer whose connection ended before the announced
        // length says so in bytes; every other failure keeps its own text.
        body.close();
        const qint64 announced = announcedLength(client);
        if (!m_stopRequested && client.statusCode() >= 200 && client.statusCode() <= 299
            && announced > 0 && announced <= m_maxFileBytes && body.error() == QFileDevice::NoError
            && body.size() < announced)
            throwError(cutShortText(body.size(), announced));
        throw;
    }
    // A full disk shows only when the buffered data is flushed.
    body.close();
    if (body.error() != QFileDevice::NoError)
        throwError(body.errorString());
    // Redirects are not followed, and a 3xx body is not the language file.
    if (client.statusCode() < 200 || client.statusCode() > 299)
        throwError(QStringLiteral("unexpected answer: HTTP %1 %2")
                       .arg(client.statusCode())
                       .arg(client.statusText())
                       .trimmed());
    // The client stops at the announced length, so a body of another length
    // was cut short (or the server miscounted): either way not the file.
    const qint64 announced = announcedLength(client);
    if (announced >= 0 && body.size() != announced)
        throwError(cutShortText(body.size(), announced));

    const QByteArray expected = client.header("X-MD5SUM");
    if (!expected.isEmpty()
        && QString::fromLatin1(md5HexOfFile(tempPath))
                   .compare(QString::fromLatin1(expected), Qt::CaseInsensitive)
               != 0)
        throwError(QStringLiteral("invalid md5sum."));

    install(tempPath);
}

qint64 DownloadFileThread::announcedLength(const HttpClient& client)
{
    const QByteArray text = client.header("Content-Length");
    bool ok = false;
    const qint64 length = text.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QString DownloadFileThread::languageKey() const
{
    QString key = QFileInfo(savePath()).fileName();
    if (key.endsWith(kDataSuffix))
        key.chop(int(qstrlen(kDataSuffix)));
    return key;
}

QString DownloadFileThread::languageLabel() const
{
    const QString name = m_languageName.get();
    return name.isEmpty() ? languageKey() : name;
}

QString DownloadFileThread::cutShortText(qint64 received, qint64 announced) const
{
    if (received > announced)
        return QStringLiteral("The download of %1 is longer than announced (%2 of %3 bytes).")
            .arg(languageLabel())
            .arg(received)
            .arg(announced);
    return QStringLiteral("The download of %1 was cut short (%2 of %3 bytes).")
        .arg(languageLabel())
        .arg(received)
        .arg(announced);
}

void DownloadFileThread::install(const QString& tempPath)
{
    // The engine reads a language by its key from a folder: the file is
    // checked under its own name in a private folder of its own, and only a
    // file that loads is copied into place.
    const QString key = languageKey();
    // The pid in the name lets the next start remove the folder when this
    // process is killed during the check.
    QTemporaryDir staging(QDir(platform::privateTempDir())
                              .filePath(QStringLiteral("langcheck-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    if (!staging.isValid() || key.isEmpty())
        throwError(QStringLiteral("The downloaded file could not be checked (%1).")
                       .arg(key.isEmpty() ? QStringLiteral("no language name") : staging.errorString()));
    const QString staged = staging.filePath(key + QLatin1String(kDataSuffix));
    QFile file(tempPath);
    if (!file.rename(staged))
        throwError(QStringLiteral("The downloaded file could not be checked (%1).").arg(file.errorString()));
    QString detail;
    const auto result = LanguageFileCheck::check(staging.path(), key, [this] { return bool(m_stopRequested); },
                                                 &detail);
    qCDebug(lcLanguages).noquote() << "check of" << key << "from" << downloadUrl() << ":" << int(result) << detail;
    switch (result) {
    case LanguageFileCheck::Result::Loads:
        break;
    case LanguageFileCheck::Result::DoesNotLoad:
        throwError(QStringLiteral("The downloaded file is not language data."));
    case LanguageFileCheck::Result::CannotCheck:
        throwError(QStringLiteral("The downloaded file could not be checked (%1).").arg(detail));
    case LanguageFileCheck::Result::Stopped:
        throwError(QStringLiteral("The download was stopped."));
    }

    // QFile::copy refuses an existing target and writes through a temporary
    // file, so a partly copied language file never appears at savePath. The
    // copy takes the mode of its source: the user's alone, like the base
    // language files.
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
