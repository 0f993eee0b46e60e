#pragma once

#include "ImgUrlInputItem.h"
#include "OcrImgItem.h"
#include "OcrImgItemField.h"
#include "OcrItemRun.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <vector>

class MemoryAdmission;
class QThread;
class QThreadPool;

// One conversion: the image items, the queue of their recognition runs on
// a bounded pool, memory admission, the settings new images receive, and
// every write of them into the open project. Its public functions are the
// use cases (add, re-run, remove, edit, list-mode fields, load, cancel);
// it reports what changed by signals. It lives on one thread (the
// window's, or the converter's main thread) and never shows anything.
//
// Runs get a copy of what they need and hand back a value; the session
// applies it to the item it was made for, if that item is still listed and
// the run is still the item's latest. Each item has at most one pending
// run: a re-run replaces a queued one and cancels a running one.
class ConversionSession : public QObject
{
    Q_OBJECT
public:
    explicit ConversionSession(QObject* parent = nullptr);
    ~ConversionSession() override;

    // Workers for the pool: 70 % of the processors, at most one per 300 MiB
    // of 60 % of the memory, at least one.
    static int recognitionPoolSize(int processors, quint64 memoryBytes);
    // The memory recognition runs may take at once: 60 % of the memory.
    static quint64 recognitionMemoryBudget(quint64 memoryBytes);
    QThreadPool* threadPool() const { return m_pool; }
    MemoryAdmission* memoryAdmission() const { return m_admission.get(); }
    // Replaces the memory budget of the runs queued from now on (the
    // converter's and the tests' setting; the machine's share by default).
    void setMemoryBudget(quint64 bytes);

    // The time limit of one page's recognition, in seconds: kAutomaticTimeLimit
    // (the default) lets the session choose (ten times the median time of
    // the pages recognised so far, at least kMinTimeLimitSeconds; until a
    // page has been recognised, kFirstPagesTimeLimitSeconds), 0 sets none. A
    // page that runs longer is stopped through the engine's cancel hook and
    // fails with timedOutText.
    static constexpr int kAutomaticTimeLimit = -1;
    static constexpr int kMinTimeLimitSeconds = 60;
    static constexpr int kFirstPagesTimeLimitSeconds = 300;
    void setPageTimeLimit(int seconds) { m_pageTimeLimit = seconds; }
    int pageTimeLimit() const { return m_pageTimeLimit; }
    // The limit a page starting now gets, in seconds; 0 for none.
    int currentPageTimeLimit() const;
    // The automatic limit after pages that took these times (ms).
    static int automaticTimeLimit(std::vector<qint64> pageTimesMs);
    static QString timedOutText(int seconds);

    // The items in display order.
    const QList<OcrImgItem*>& items() const { return m_items; }
    int count() const { return m_items.size(); }
    OcrImgItem* item(int row) const;
    int rowOf(const OcrImgItem* item) const { return m_items.indexOf(const_cast<OcrImgItem*>(item)); }

    // Counters over the list.
    int total() const { return m_items.size(); }
    int totalFinished() const { return m_totalFinished; }
    int totalErr() const { return m_totalErr; }
    int totalUnsaved() const { return m_totalUnsaved; }
    QString saveErr() const { return m_saveErr; }
    // Some item is queued or running.
    bool busy() const { return m_totalFinished != m_items.size(); }

    // The settings new images receive and the list-mode layout.
    bool pageDewarp() const { return m_pageDewarp; }
    void setPageDewarp(bool value);
    bool detectTables() const { return m_detectTables; }
    void setDetectTables(bool value);
    int fieldCspan() const { return m_fieldCspan; }
    void setFieldCspan(int value);
    int fieldWidth() const { return m_fieldWidth; }
    void setFieldWidth(int value);
    QString mainlang() const { return m_mainlang; }
    void setMainlang(const QString& value);
    QVariantList otherlangs() const { return m_otherlangs; }
    void setOtherlangs(const QVariantList& value);
    QDateTime createTime() const { return m_createTime; }
    void setCreateTime(const QDateTime& value) { m_createTime = value; }

    // Adds the intake's records (sources already listed are skipped), with
    // the session's languages, stores them and queues their runs.
    void addFiles(const QList<ImgUrlInputItem>& records);
    // Recognises the item again with the given settings.
    void rerun(int row, bool pageDewarp, bool detectTables, const QString& mainlang,
               const QVariantList& otherlangs);
    void rerun(int row);
    // Turns the item's page by quarterTurns clockwise (negative:
    // counter-clockwise) from how it is shown, keeps that turn as the
    // user's (recognition no longer detects one) and recognises it again.
    // Presses may come at any pace: each replaces the run the one before
    // asked for, and a cancel brings back the turn the text was read at.
    void rotate(int row, int quarterTurns);
    // Pages are turned upright when their orientation is detected (on by
    // default; the converter's --no-rotate switches it off). A turn the
    // user chose is applied either way.
    bool turnPages() const { return m_turnPages; }
    void setTurnPages(bool value) { m_turnPages = value; }
    // Takes the item out of the list and the project; its runs are cancelled.
    void remove(int row);
    // The user's edit of the item's text, stored at once.
    void setEditedHtml(int row, const QString& html);
    // Stores the settings row.
    bool saveSettings();
    // Writes again what could not be written (items and the settings row).
    void retrySaves();

    // List-mode fields, derived from the results when the item has none.
    QList<OcrImgItemField> fieldsOf(int row);
    void refreshFields(bool refreshAll);

    // Cancels every queued and running run; each item goes back to what it
    // was before (an item never recognised shows as cancelled).
    void cancelAll();
    // Drops the runs that have not started and leaves their items queued
    // (stored as running, so they are recognised when the project is opened
    // again). Running ones go on.
    void dropQueued();
    // Drops every run, running ones too, without touching their items or
    // their stored rows (a converter abandoning its pages).
    void dropAll();
    // Runs queued or running.
    int pendingRuns() const { return m_pending.size(); }

    // Reads a project into the list on this thread; returns the failure
    // text, empty on success. The runs of the old list are cancelled before
    // the new project is opened.
    QString loadProject(const QString& fn);
    // The same with the reading on a worker thread; projectLoadFinished
    // tells the outcome. False, doing nothing, while a load is under way.
    bool loadProjectInBackground(const QString& fn);
    // "New project": the list is emptied and the open project closed (its
    // manifest written); the next image added starts a new project. Returns
    // the reason when it cannot be done now (a project is being loaded).
    QString newProject();
    // "Save as…": the project (a new one when none is open yet) is copied to
    // path and the work goes on there. Returns the failure sentence, empty
    // on success.
    QString saveProjectAs(const QString& path);
    bool loading() const { return m_loading; }
    int loadedCount() const { return m_loadedCount; }
    // Appends items read from a project and queues the ones saved running.
    void appendLoadedItems(const QList<OcrImgItem*>& items);
    // Draws again, in the background and a few at a time, the page images
    // of document pages that are gone (an emptied temporary folder), and
    // announces each row when its image is back; a page whose document is
    // gone too keeps its text and says so in its errStr. Called when a
    // project has been loaded.
    void redrawMissingPages();

signals:
    void aboutToInsert(int first, int last);
    void inserted();
    void aboutToRemove(int first, int last);
    void removed();
    // Rows first..last show something new.
    void rowsChanged(int first, int last);
    void totalChanged();
    void totalFinishedChanged();
    void totalErrChanged();
    void totalUnsavedChanged();
    void saveErrChanged();
    void busyChanged();
    void allFinished();
    void pageDewarpChanged();
    void detectTablesChanged();
    void fieldCspanChanged();
    void fieldWidthChanged();
    void mainlangChanged();
    void otherlangsChanged();
    void loadingChanged();
    void loadedCountChanged();
    void projectLoadFinished(QString error);
    // A run of the item has started, and one has ended (applied).
    void itemStarted(OcrImgItem* item);
    void itemFinished(OcrImgItem* item);

private:
    struct PendingRun
    {
        quint64 runId = 0;
        std::shared_ptr<OcrRunTicket> ticket;
        // What the item was before this run was queued, for a cancel: its
        // state, and the turn its text was read at (a turn the user asked
        // for is taken back with the run that would have read it).
        OcrImgItem::State before = OcrImgItem::Cancelled;
        int turnBefore = 0;
        bool turnByUserBefore = false;
        bool started = false;
        // When it started, in ms on m_clock.
        qint64 startedAt = 0;
    };

    OcrImgItem* byId(quint64 id) const;
    OcrImgItem* createItem(const ImgUrlInputItem& input);
    void queueRun(OcrImgItem* item);
    void cancelRun(OcrImgItem* item, bool restore);
    void runStarted(quint64 itemId, quint64 runId);
    void applyOutcome(OcrRunOutcome outcome);
    void applyToItem(OcrImgItem* item, const OcrRunOutcome& outcome, OcrImgItem::State before);
    void runTimedOut(quint64 itemId, quint64 runId, int seconds);
    void clearItems();
    bool openForLoad(const QString& fn, QString* error);
    void finishBackgroundLoad(bool ok, const QString& error);
    void dropOldList();
    void finishFailedOpen(const QString& error);
    void takeLoadedBatch();
    void closeFailedLoad();
    void recount();
    void recountSaves();
    void itemSaveChanged(OcrImgItem* item);
    bool removeStoredItems();
    void changed(int row);
    void stopRedraws();
    void drawAhead();

    QThreadPool* m_pool;
    // Draws missing page images of a loaded project; m_redrawCancel stops
    // the drawings of the list they were started for.
    QThreadPool* m_redrawPool;
    std::shared_ptr<std::atomic<bool>> m_redrawCancel;
    // Document pages whose images are drawn ahead of their runs (item ids),
    // and the row the look for the next ones goes on from.
    QSet<quint64> m_drawnAhead;
    int m_drawAheadRow = 0;
    std::shared_ptr<MemoryAdmission> m_admission;
    QList<OcrImgItem*> m_items;
    QHash<quint64, PendingRun> m_pending;
    quint64 m_nextItemId = 1;
    quint64 m_nextRunId = 1;
    int m_total = 0;
    int m_totalFinished = 0;
    int m_totalErr = 0;
    int m_totalUnsaved = 0;
    bool m_busy = false;
    QString m_saveErr;
    QString m_settingsSaveErr;
    // Removed images whose rows could not be deleted from the project yet,
    // and the store's reason; they count as not saved until a retry.
    QStringList m_pendingRemovals;
    QString m_removalSaveErr;
    bool m_retrying = false;
    bool m_pageDewarp = false;
    bool m_detectTables = false;
    bool m_turnPages = true;
    int m_fieldCspan = 3;
    int m_fieldWidth = 100;
    QString m_mainlang = QStringLiteral("eng");
    QVariantList m_otherlangs;
    QDateTime m_createTime;
    int m_pageTimeLimit = kAutomaticTimeLimit;
    // How long each recognised page took, in ms, for the automatic limit.
    std::vector<qint64> m_pageTimes;
    QElapsedTimer m_clock;
    QThread* m_loadThread = nullptr;
    // The old list's items while a background load opens the new project.
    QList<OcrImgItem*> m_itemsAside;
    // Batches the load thread has read and the session has not put in the
    // list yet, and the reader's end; guarded by m_loadQueueLock.
    QMutex m_loadQueueLock;
    QList<QList<OcrImgItem*>> m_loadQueue;
    bool m_loadDraining = false;
    bool m_loadRead = false;
    bool m_loadOk = false;
    QString m_loadFailure;
    bool m_loading = false;
    int m_loadedCount = 0;
    // Images added while a load fills the list in: the last rows of the
    // list, which the load's later batches go before.
    int m_addedWhileLoading = 0;
};
