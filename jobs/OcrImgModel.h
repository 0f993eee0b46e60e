#pragma once

#include "ImgUrlInputItem.h"
#include "OcrImgItemField.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantList>

#include <memory>

class MemoryAdmission;
class OcrImgItem;
class OcrRunTicket;
class QThread;
class QThreadPool;

// The one image list of the program (published to QML as "imgmodel"): owns
// the image items, recognises them on its own bounded thread pool, keeps the
// counters the window shows, holds the settings new images receive and the
// list-mode layout, remembers the language choice in "lang.qt" and loads
// saved projects.
class OcrImgModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(int totalFinished READ totalFinished NOTIFY totalFinishedChanged)
    Q_PROPERTY(int totalErr READ totalErr NOTIFY totalErrChanged)
    // Items whose text could not be written into the project, and the
    // store's reason; the model's own settings row counts for the reason.
    Q_PROPERTY(int totalUnsaved READ totalUnsaved NOTIFY totalUnsavedChanged)
    Q_PROPERTY(QString saveErr READ saveErr NOTIFY saveErrChanged)
    Q_PROPERTY(bool pageDewarp READ pageDewarp WRITE setPageDewarp NOTIFY pageDewarpChanged)
    Q_PROPERTY(bool detectTables READ detectTables WRITE setDetectTables NOTIFY detectTablesChanged)
    Q_PROPERTY(int fieldCspan READ fieldCspan WRITE setFieldCspan NOTIFY fieldCspanChanged)
    Q_PROPERTY(int fieldWidth READ fieldWidth WRITE setFieldWidth NOTIFY fieldWidthChanged)
    Q_PROPERTY(QString mainlang READ mainlang WRITE setMainlang NOTIFY mainlangChanged)
    Q_PROPERTY(QVariantList otherlangs READ otherlangs WRITE setOtherlangs NOTIFY otherlangsChanged)
    // A project is being read on a worker thread; loadedCount items of it
    // are in the list so far.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY loadedCountChanged)
    // The most list-mode fields any item has (list mode sizes its lines by
    // it); measured again once per burst of announced row changes.
    Q_PROPERTY(int maxFieldCount READ maxFieldCount NOTIFY maxFieldCountChanged)

public:
    enum Roles { SidRole = Qt::UserRole + 1, SrcRole, IsRunningRole, IsSucRole };

    explicit OcrImgModel(QObject* parent = nullptr);
    ~OcrImgModel() override;

    // Workers for the pool: 70 % of the processors, at most one per 300 MiB
    // of 60 % of the memory, at least one.
    static int recognitionPoolSize(int processors, quint64 memoryBytes);
    int poolSize() const;
    // The memory recognition runs may take at once: 60 % of the memory.
    static quint64 recognitionMemoryBudget(quint64 memoryBytes);
    MemoryAdmission* memoryAdmission() const { return m_admission.get(); }
    // The recognition pool (a caller may resize it or drop queued runs).
    QThreadPool* threadPool() const { return m_pool; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int total() const { return m_total; }
    int totalFinished() const { return m_totalFinished; }
    int totalErr() const { return m_totalErr; }
    int totalUnsaved() const { return m_totalUnsaved; }
    QString saveErr() const { return m_saveErr; }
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

    // The items in display order (used by the project store and the export).
    const QList<OcrImgItem*>& items() const { return m_items; }
    // Appends items read from a project (announcing the rows) and connects
    // their status to the model.
    void appendLoadedItems(const QList<OcrImgItem*>& items);
    // Queues a new recognition run of item on the pool.
    void queueRun(OcrImgItem* item);

    Q_INVOKABLE OcrImgItem* item(int index) const;
    Q_INVOKABLE void remove(int i);
    Q_INVOKABLE void refreshFields(bool refreshAll);
    Q_INVOKABLE int getFieldsCount(int iitem) const;
    Q_INVOKABLE QVariant getField(int iitem, int ifield) const;
    // All fields of item iitem as maps {text, conf}; empty when out of range.
    Q_INVOKABLE QVariantList getFields(int iitem) const;
    Q_INVOKABLE void invokeDataChanged(int rowstart, int rowend);
    Q_INVOKABLE void saveLangSettings();
    Q_INVOKABLE void save2ProjectDb();
    Q_INVOKABLE QString loadProject(QString fn);
    // Like loadProject, with the reading and decoding on a worker thread:
    // the items join the list in batches and projectLoadFinished tells the
    // outcome (an empty text on success). Returns false, doing nothing,
    // while another load is under way.
    Q_INVOKABLE bool loadProjectInBackground(QString fn);
    bool loading() const { return m_loading; }
    int loadedCount() const { return m_loadedCount; }
    int maxFieldCount() const { return m_maxFieldCount; }
    // Writes again what could not be written (items and the settings row).
    Q_INVOKABLE void retrySaves();

public slots:
    void addItems(QList<ImgUrlInputItem> items);
    void itemUpdated(OcrImgItem* item);

signals:
    void totalChanged();
    void totalFinishedChanged();
    void totalErrChanged();
    void pageDewarpChanged();
    void detectTablesChanged();
    void allFinished();
    void fieldCspanChanged();
    void fieldWidthChanged();
    void mainlangChanged();
    void otherlangsChanged();
    void totalUnsavedChanged();
    void saveErrChanged();
    void loadingChanged();
    void loadedCountChanged();
    void projectLoadFinished(QString error);
    void maxFieldCountChanged();

private:
    void readLangSettings();
    void recount();
    void announceChanged(int first, int last);
    OcrImgItem* createItem(const ImgUrlInputItem& input);
    void clearItems();
    // Stops the runs of an item that has left the list and frees it once
    // no run refers to it any more.
    void withdrawRuns(OcrImgItem* item);
    void retire(OcrImgItem* item);
    void runReleased(OcrImgItem* item);
    void watchItem(OcrImgItem* item);
    void saveModelRow();
    void itemSaveChanged(OcrImgItem* item);
    void recountSaves();
    bool openForLoad(const QString& fn, QString* error);
    void finishBackgroundLoad(bool ok, const QString& error);
    void watchFieldCounts();
    void measureFieldCountsLater();
    void measureFieldCounts();

    QThreadPool* m_pool;
    std::shared_ptr<MemoryAdmission> m_admission;
    QList<OcrImgItem*> m_items;
    int m_total = 0;
    int m_totalFinished = 0;
    int m_totalErr = 0;
    int m_totalUnsaved = 0;
    QString m_saveErr;
    QString m_modelSaveErr;
    bool m_retrying = false;
    bool m_pageDewarp = false;
    bool m_detectTables = false;
    int m_fieldCspan = 3;
    int m_fieldWidth = 100;
    QString m_mainlang;
    QVariantList m_otherlangs;
    QDateTime m_createTime;
    // The queued and running runs of each item (main thread only).
    QHash<OcrImgItem*, QList<std::weak_ptr<OcrRunTicket>>> m_runs;
    // Items out of the list that wait for their runs to end.
    QSet<OcrImgItem*> m_retired;
    // The worker reading a project, while one is read.
    QThread* m_loadThread = nullptr;
    bool m_loading = false;
    int m_loadedCount = 0;
    int m_maxFieldCount = 0;
    bool m_fieldCountsQueued = false;
};
