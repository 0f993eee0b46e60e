#pragma once

#include "GuardedValue.h"

#include <QString>
#include <QThread>

#include <atomic>

class HttpClient;

// Downloads one language data file: GET downloadUrl into a temporary file in
// the private temporary folder, report progress, check the body against the
// length the server announced and the "X-MD5SUM" header when the service
// sends one, check with the engine that the file loads as language data
// (LanguageFileCheck), and copy the file to savePath. A body of another
// length ("The download of <language> was cut short (<n> of <m> bytes).")
// or one the engine does not load ("The downloaded file is not language
// data.") is never installed. A failure sets hasErr, then lastErr, leaves savePath alone and
// removes the temporary file: a part of a file is of no use, and the next
// download of the same address starts afresh anyway.
//
// stop() (and the destructor) cancels a running download through the HTTP
// client's progress function and waits for the thread to end; the thread is
// never terminated from outside.
class DownloadFileThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QString downloadUrl READ downloadUrl WRITE setDownloadUrl NOTIFY downloadUrlChanged)
    Q_PROPERTY(QString savePath READ savePath WRITE setSavePath NOTIFY savePathChanged)
    Q_PROPERTY(bool hasErr READ hasErr WRITE setHasErr NOTIFY hasErrChanged)
    Q_PROPERTY(QString lastErr READ lastErr WRITE setLastErr NOTIFY lastErrChanged)

public:
    explicit DownloadFileThread(QObject* parent = nullptr);
    ~DownloadFileThread() override;

    QString downloadUrl() const { return m_downloadUrl.get(); }
    void setDownloadUrl(const QString& url);
    QString savePath() const { return m_savePath.get(); }
    void setSavePath(const QString& path);
    bool hasErr() const { return m_hasErr.get(); }
    void setHasErr(bool hasErr);
    QString lastErr() const { return m_lastErr.get(); }
    void setLastErr(const QString& text);

    // The language's name in the failure texts (the key, taken from
    // savePath, when not set). Set before start().
    void setLanguageName(const QString& name) { m_languageName.set(name); }

    // The largest file a download accepts (the largest language data files
    // are well below 200 MiB).
    static constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
    // Lowers that limit for this download (set before start()).
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }

    // Cancels a running download and waits until the thread has ended.
    Q_INVOKABLE void stop();
    // Asks a running download to stop and returns at once; the transfer ends
    // as a failure at its next step. Several downloads stop side by side when
    // each is asked first and waited for afterwards.
    Q_INVOKABLE void requestStop() { m_stopRequested = true; }

    // "<n> <unit>": G above 1 GiB, M above 1 MiB, kB above 1 KiB, else B;
    // n is the byte count divided by the unit, remainder dropped.
    static QString sizeText(qint64 bytes);
    // "<speed>/s - <received> of <total>", each a sizeText.
    static QString statusText(qint64 bytesPerSecond, qint64 received, qint64 total);
    // received * 100 / total, 0 while the total is unknown (0).
    static int progressOf(qint64 received, qint64 total);

signals:
    void downloadUrlChanged();
    void savePathChanged();
    void hasErrChanged();
    void lastErrChanged();
    // Emitted from the worker thread during the transfer.
    void progressUpdate(int progress, const QString& status);

protected:
    void run() override;

private:
    void download(const QString& tempPath);
    void install(const QString& tempPath);
    // The key the engine loads the file by: savePath's name without ".traineddata".
    QString languageKey() const;
    QString languageLabel() const;
    QString cutShortText(qint64 received, qint64 announced) const;
    // The answer's Content-Length, -1 when it gave none.
    static qint64 announcedLength(const HttpClient& client);
    void fail(const QString& text);

    // Set by QML on the main thread, read and written by run() on the worker.
    GuardedValue<QString> m_downloadUrl;
    GuardedValue<QString> m_savePath;
    GuardedValue<bool> m_hasErr;
    GuardedValue<QString> m_lastErr;
    GuardedValue<QString> m_languageName;
    qint64 m_maxFileBytes = kMaxFileBytes; // set before start()
    // Set by stop() on any thread; the running transfer reads it from its
    // progress function and ends.
    std::atomic<bool> m_stopRequested{false};
};
