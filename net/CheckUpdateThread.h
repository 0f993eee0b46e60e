#pragma once

#include "GuardedValue.h"

#include <QString>
#include <QThread>

#include <atomic>

// Asks the maker's update service, once, whether this version is still
// supported. When the answer contains "/download/", the whole answer is the
// address of the new version: downloadUrl is set to it and requireUpdate
// becomes true. Any failure is silent and leaves both as they were.
//
// The answer comes from the network and is meant for the system's opener,
// which would also start local files and other schemes: safeDownloadUrl is
// the answer only when it is one web address, and what the window opens.
class CheckUpdateThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QString downloadUrl READ downloadUrl WRITE setDownloadUrl NOTIFY downloadUrlChanged)
    Q_PROPERTY(QString safeDownloadUrl READ safeDownloadUrl NOTIFY safeDownloadUrlChanged)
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

    QString downloadUrl() const { return m_downloadUrl.get(); }
    void setDownloadUrl(const QString& url);
    // downloadUrl without the white space around it when that is an http or
    // https address (either scheme in any letter case) with no white space or
    // control character in it; else empty.
    QString safeDownloadUrl() const { return m_safeDownloadUrl.get(); }
    static QString webAddressIn(const QString& answer);
    bool requireUpdate() const { return m_requireUpdate.get(); }
    void setRequireUpdate(bool require);

    // Asks the program to end (exitRequested) after the obsolete-version
    // answer. The network layer does not end the process itself: the
    // program's one way out stores the open edit and closes the project.
    Q_INVOKABLE void exitApp();

signals:
    void downloadUrlChanged();
    void safeDownloadUrlChanged();
    // The user has been told that this version is obsolete; the program should end.
    void exitRequested();
    void requireUpdateChanged();

protected:
    void run() override;

private:
    void check();
    void stop();

    // Written on the check's thread, read by QML on the main thread.
    GuardedValue<QString> m_downloadUrl;
    GuardedValue<QString> m_safeDownloadUrl;
    GuardedValue<bool> m_requireUpdate;
    // Set by stop() on any thread; the running transfer reads it from its
    // progress function and ends.
    std::atomic<bool> m_stopRequested{false};
};
