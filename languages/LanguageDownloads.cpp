#include "LanguageDownloads.h"

#include "DownloadFileThread.h"
#include "LanguagesLog.h"

LanguageDownloads::LanguageDownloads(QObject* parent)
    : QObject(parent)
{
}

LanguageDownloads::~LanguageDownloads()
{
    // Whoever listens may be going away as well: nothing is reported from here.
    blockSignals(true);
    stopAll();
}

bool LanguageDownloads::start(const QString& key, const QString& url, const QString& savePath,
                              const QString& name)
{
    if (m_downloads.contains(key))
        return false;
    auto* thread = new DownloadFileThread(this);
    thread->setProperty("key", key);
    thread->setDownloadUrl(url);
    thread->setSavePath(savePath);
    thread->setLanguageName(name);
    // Both signals come from the download's own thread and are queued to this
    // object's thread in the order they were sent, so a download's progress
    // always arrives before its end.
    connect(thread, &DownloadFileThread::progressUpdate, this,
            [this, key](int progress, const QString& status) {
                if (isRunning(key))
                    emit this->progress(key, progress, status);
            });
    connect(thread, &QThread::finished, this, [this, key] { onFinished(key); });
    m_downloads.insert(key, Download{thread, true});
    m_order.append(key);
    ++m_running;
    qCDebug(lcLanguages).noquote() << "download of" << key << "from" << url << "started";
    emit started(key);
    emit threadsChanged();
    emit runningChanged();
    thread->start();
    return true;
}

void LanguageDownloads::cancel(const QString& key)
{
    if (isRunning(key))
        m_downloads.value(key).thread->requestStop();
}

void LanguageDownloads::stopAll()
{
    // Ask every download first, so that they stop side by side, then wait.
    for (const QString& key : qAsConst(m_order)) {
        if (isRunning(key))
            m_downloads.value(key).thread->requestStop();
    }
    for (const QString& key : qAsConst(m_order)) {
        if (isRunning(key)) {
            m_downloads.value(key).thread->wait();
            onFinished(key);
        }
    }
}

QList<QObject*> LanguageDownloads::threads() const
{
    QList<QObject*> out;
    for (const QString& key : m_order)
        out.append(m_downloads.value(key).thread);
    return out;
}

// Reports the end of key's download once: from its thread's finished signal,
// or from stopAll, whichever comes first.
void LanguageDownloads::onFinished(const QString& key)
{
    auto found = m_downloads.find(key);
    if (found == m_downloads.end() || !found->running)
        return;
    found->running = false;
    --m_running;
    const DownloadFileThread* thread = found->thread;
    const bool failed = thread->hasErr();
    const QString error = thread->lastErr();
    qCDebug(lcLanguages).noquote() << "download of" << key << (failed ? "failed:" : "ended") << error;
    emit runningChanged();
    emit ended(key, failed, error);
}
