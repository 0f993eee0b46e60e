#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

class HttpClient;

// Asks the maker's update service, once, whether this version is still
// supported. When the answer contains "/download/", the whole answer is the
// address of the new version: downloadUrl is set to it and requireUpdate
// becomes true. Any failure is silent and leaves both as they were.
class CheckUpdateThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QString downloadUrl READ downloadUrl WRITE setDownloadUrl NOTIFY downloadUrlChanged)
    Q_PROPERTY(bool requireUpdate READ requireUpdate WRITE setRequireUpdate NOTIFY requireUpdateChanged)

public:
    // Connect time-out of the check, in seconds.
    static constexpr int kConnectTimeoutSeconds = 5;
    // The whole check ends after this many seconds, and the answer, a short
    // address, is read up to this many bytes; a longer one is no answer.
    static constexpr int kTimeLimitSeconds = 30;
    static constexpr qint64 kMaxAnswerBytes = 4096;

    explicit CheckUpdateThread(QObject* parent = nullptr);
    // Stops a check still running and waits for the thread to end.
    ~CheckUpdateThread() override;

    // The address asked: service base + "/check_update.php?pid=<app id>&ver=<version id>&q=1".
    static QString checkUrl();

    QString downloadUrl() const;
    void setDownloadUrl(const QString& url);
    bool requireUpdate() const;
    void setRequireUpdate(bool require);

    // Ends the process at once with status 0: no destructors, no clean-up.
    Q_INVOKABLE void exitApp();

signals:
    void downloadUrlChanged();
    void requireUpdateChanged();

protected:
    void run() override;

private:
    void check();
    void stop();

    mutable QMutex m_mutex; // guards the properties and m_client
    QString m_downloadUrl;
    bool m_requireUpdate = false;
    HttpClient* m_client = nullptr;
    bool m_stopRequested = false;
};
