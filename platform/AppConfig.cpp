/*
 * Reads the program's settings from environment variables, each falling back to a build-time
 * default, and supplies the project key. The key comes from IMG2TEXT_PROJECT_KEY when set,
 * otherwise from the key file: a missing file gets fresh random bytes, base64-encoded and written
 * with an exclusive create, so a second process racing to make it reads the winner's key instead.
 * A mutex keeps threads of one process from running the file step at once.
 */
#include "AppConfig.h"

#include "AppFolders.h"
#include "PlatformLog.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace AppConfig {

namespace {

// 24 bytes encode to exactly 32 base64 characters with no padding (24 / 3 × 4 = 32), which
// isValidKeyText relies on.
constexpr int kKeyBytes = 24;

QString setting(const char* env, const char* fallback)
{
    const QByteArray value = qgetenv(env);
    // A variable that is set but empty falls back to the default as well.
    return value.isEmpty() ? QString::fromUtf8(fallback) : QString::fromUtf8(value);
}

bool isValidKeyText(const QByteArray& text)
{
    const QByteArray raw =
        QByteArray::fromBase64(text, QByteArray::AbortOnBase64DecodingErrors);
    // Decoding with abort rejects text that is not base64; the length checks reject padded,
    // shorter or longer keys.
    return text.size() == 32 && raw.size() == kKeyBytes;
}

QByteArray randomKeyText()
{
    char bytes[kKeyBytes];
    std::size_t got = 0;
    // getrandom may fill fewer bytes than asked or be interrupted by a signal, so it loops until
    // all 24 are filled; any other error returns empty.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return QByteArray();
        }
        got += static_cast<std::size_t>(n);
    }
    return QByteArray(bytes, kKeyBytes).toBase64();
}

// Creates the key file exclusively, so two processes starting at once cannot
// both write a key: the loser reads the winner's.
bool writeNewKeyFile(const QString& path, const QByteArray& keyText, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // EEXIST means another process made the file first; *error stays empty so keyFromFile
        // reads that file instead.
        if (errno != EEXIST)
            *error = QStringLiteral("cannot create %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const bool ok = ::write(fd, keyText.constData(), static_cast<size_t>(keyText.size()))
                        == keyText.size()
                    && ::fsync(fd) == 0;
    ::close(fd);
    // A short write or failed fsync removes the file, so no broken key is left for a later read.
    if (!ok) {
        ::unlink(native.constData());
        *error = QStringLiteral("cannot write %1").arg(path);
    }
    return ok;
}

QByteArray readKeyFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return QByteArray();
    }
    // At most 64 bytes are read and a trailing line end is trimmed; anything longer fails
    // validation.
    const QByteArray text = file.read(64).trimmed();
    if (!isValidKeyText(text)) {
        *error = QStringLiteral("%1 does not hold a valid project key").arg(path);
        return QByteArray();
    }
    return text;
}

QByteArray keyFromFile(QString* error)
{
    appDir(true);
    const QString path = projectKeyPath();
    if (!QFile::exists(path)) {
        const QByteArray fresh = randomKeyText();
        if (fresh.isEmpty()) {
            *error = QStringLiteral("the system's random source failed");
            return QByteArray();
        }
        if (writeNewKeyFile(path, fresh, error))
            return fresh;
        // A failed write with no error text is the lost race, which falls through to reading the
        // winner's file.
        if (!error->isEmpty())
            return QByteArray();
    }
    return readKeyFile(path, error);
}

} // namespace

QString serviceBaseUrl() { return setting("IMG2TEXT_SERVICE_URL", IMG2TEXT_DEFAULT_SERVICE_URL); }
QString helpUrl() { return setting("IMG2TEXT_HELP_URL", IMG2TEXT_DEFAULT_HELP_URL); }
QString homeUrl() { return setting("IMG2TEXT_HOME_URL", IMG2TEXT_DEFAULT_HOME_URL); }
QString promotionUrl() { return setting("IMG2TEXT_PROMOTION_URL", IMG2TEXT_DEFAULT_PROMOTION_URL); }
QString promotionText() { return setting("IMG2TEXT_PROMOTION_TEXT", IMG2TEXT_DEFAULT_PROMOTION_TEXT); }

QString projectKeyPath()
{
    return appDir(false).absoluteFilePath(QStringLiteral("project.key"));
}

QByteArray projectKey(QString* error)
{
    QString reason;
    QByteArray key;
    const QByteArray fromEnv = qgetenv("IMG2TEXT_PROJECT_KEY").trimmed();
    if (!fromEnv.isEmpty()) {
        // An invalid environment key fails outright; it never falls back to the key file.
        if (isValidKeyText(fromEnv))
            key = fromEnv;
        else
            reason = QStringLiteral("IMG2TEXT_PROJECT_KEY is not 32 base64 characters of a 24-byte key");
    } else {
        // Guards a step (read the key file, or make it), not a value.
        static QMutex fileLock;
        QMutexLocker locker(&fileLock);
        key = keyFromFile(&reason);
    }
    if (key.isEmpty()) {
        // Logged on every failed call; *error is written only when the caller passed a pointer.
        qCWarning(lcPlatform).noquote() << "no project key:" << reason;
        if (error)
            *error = reason;
    }
    return key;
}

} // namespace AppConfig
