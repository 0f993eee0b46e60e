// Loading a saved project with the reading on a worker thread: the SQLCipher
// pages are read and decrypted and the results decoded there, while the
// window's thread only puts the finished items into the list, in batches.

#include "OcrImgModel.h"

#include "JobsLog.h"
#include "OcrImgItem.h"
#include "OcrProjectDb.h"
#include "ProjectReader.h"

#include <QThread>

namespace {

// Items per batch: small enough that putting one batch into the list is a
// short piece of work for the window's thread.
constexpr int kLoadBatch = 100;

} // namespace

bool OcrImgModel::openForLoad(const QString& fn, QString* error)
{
    OcrProjectDb* store = OcrProjectDb::instance(false);
    const QString previous = store->filePath();
    if (store->openProject(fn))
        return true;
    // The store has closed the project it had open; go back to it so the
    // list the user keeps stays tied to its project file.
    *error = store->lastError();
    if (!previous.isEmpty())
        store->openProject(previous);
    return false;
}

bool OcrImgModel::loadProjectInBackground(QString fn)
{
    if (m_loading)
        return false;
    QString error;
    if (!openForLoad(fn, &error)) {
        QMetaObject::invokeMethod(this, [this, error] { emit projectLoadFinished(error); },
                                  Qt::QueuedConnection);
        return true;
    }
    clearItems();
    m_loading = true;
    m_loadedCount = 0;
    emit loadingChanged();
    emit loadedCountChanged();

    QThread* mainThread = thread();
    OcrProjectDb* store = OcrProjectDb::instance(false);
    m_loadThread = QThread::create([this, store, mainThread] {
        const bool ok = ProjectReader::read(
            store, mainThread, kLoadBatch,
            [this](const ProjectReader::Settings& settings) {
                QMetaObject::invokeMethod(
                    this, [this, settings] { ProjectReader::applySettings(settings, this); },
                    Qt::QueuedConnection);
            },
            [this](const QList<OcrImgItem*>& batch) {
                QMetaObject::invokeMethod(
                    this,
                    [this, batch] {
                        appendLoadedItems(batch);
                        m_loadedCount += batch.size();
                        emit loadedCountChanged();
                    },
                    Qt::QueuedConnection);
            });
        const QString error = ok ? QString() : store->lastError();
        QMetaObject::invokeMethod(this, [this, ok, error] { finishBackgroundLoad(ok, error); },
                                  Qt::QueuedConnection);
    });
    m_loadThread->setObjectName(QStringLiteral("project load"));
    m_loadThread->start();
    return true;
}

void OcrImgModel::finishBackgroundLoad(bool ok, const QString& error)
{
    if (m_loadThread) {
        m_loadThread->wait();
        delete m_loadThread;
        m_loadThread = nullptr;
    }
    // Items read before a failure stay listed and are brought to an end:
    // those saved while running are recognised again.
    for (OcrImgItem* item : qAsConst(m_items)) {
        if (item->isRunning())
            queueRun(item);
    }
    recount();
    if (ok)
        announceChanged(0, m_items.size() - 1);
    else
        qCWarning(lcJobs) << "loading the project stopped:" << error;
    m_loading = false;
    emit loadingChanged();
    emit projectLoadFinished(error);
}
