#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class DownloadFileThread;

// The language file downloads started from one language list: at most one
// per language key, each on its own DownloadFileThread, reported by key on
// the owner's thread. The set owns its threads; they end with it.
//
// A download is started once per key: after it has ended, failed or not, the
// key is not downloaded again by this set (a failed row offers the manual
// download instead).
class LanguageDownloads : public QObject
{
    Q_OBJECT
    // Every thread started here, each with a "key" property naming its language.
    Q_PROPERTY(QList<QObject*> threads READ threads NOTIFY threadsChanged)
    // How many downloads are still running.
    Q_PROPERTY(int running READ running NOTIFY runningChanged)

public:
    explicit LanguageDownloads(QObject* parent = nullptr);
    // Stops every running download and waits for its thread.
    ~LanguageDownloads() override;

    // Starts the download of key's data file from url into savePath; name is
    // the language's name in failure texts (the key when empty). False (and
    // nothing happens) when this set already started one for key.
    bool start(const QString& key, const QString& url, const QString& savePath,
               const QString& name = QString());
    // Asks key's running download to stop; it ends as a failure ("ended")
    // once its transfer has noticed. Does not wait.
    Q_INVOKABLE void cancel(const QString& key);
    // Stops every running download and waits until all threads have ended.
    // Their "ended" reports are not delivered any more.
    Q_INVOKABLE void stopAll();

    Q_INVOKABLE bool isStarted(const QString& key) const { return m_downloads.contains(key); }
    // Started and its end not reported yet.
    Q_INVOKABLE bool isRunning(const QString& key) const { return m_downloads.value(key).running; }
    int running() const { return m_running; }
    QList<QObject*> threads() const;

signals:
    // The download of key was started (progress 0).
    void started(const QString& key);
    // The running download of key reports its progress (0..100) and its
    // speed and size text.
    void progress(const QString& key, int progress, const QString& status);
    // The download of key has ended, with error text when it failed.
    void ended(const QString& key, bool failed, const QString& error);
    void threadsChanged();
    void runningChanged();

private:
    void onFinished(const QString& key);

    struct Download {
        DownloadFileThread* thread = nullptr; // a child of this object
        bool running = false;
    };
    QHash<QString, Download> m_downloads;
    QList<QString> m_order; // keys in the order started
    int m_running = 0;
};
