#pragma once

#include "ExportPage.h"
#include "GuardedValue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <mutex>

// The export as QML runs it: writes the recognition results of every item
// of the image list through the handler of the chosen type, into one merged
// file or one file per source inside a new export folder (ExportJob).
// QML sets the properties, connects progressUpdate and finished, and calls
// start(); the outcome is in hasErr, lastErr, cancelled, totalFinished,
// openUrl (the folder to show) and result (what was written and what was
// left out, with the closing message).
//
// Setting `model` copies the list's pages (source, HTML, fields) there and
// then, on the setting thread (the main thread); the export works on that
// copy only and never reads the list, so the list may change, lose items or
// load another project while the export runs. The dialog's type text
// becomes a typed request when the export starts.
class ExportThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString saveUrl READ saveUrl WRITE setSaveUrl NOTIFY saveUrlChanged)
    Q_PROPERTY(QString typeInfo READ typeInfo WRITE setTypeInfo NOTIFY typeInfoChanged)
    Q_PROPERTY(bool mergeAll READ mergeAll WRITE setMergeAll NOTIFY mergeAllChanged)
    Q_PROPERTY(bool mergePdf READ mergePdf WRITE setMergePdf NOTIFY mergePdfChanged)
    Q_PROPERTY(QString openUrl READ openUrl WRITE setOpenUrl NOTIFY openUrlChanged)
    Q_PROPERTY(bool hasErr READ hasErr WRITE setHasErr NOTIFY hasErrChanged)
    Q_PROPERTY(QString lastErr READ lastErr WRITE setLastErr NOTIFY lastErrChanged)
    Q_PROPERTY(int totalFinished READ totalFinished WRITE setTotalFinished NOTIFY totalFinishedChanged)
    // Set when the export stopped because cancel() was called; its partial
    // output is gone and hasErr stays false.
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY cancelledChanged)
    // The merged file's name chosen by the user; empty for the dated name.
    Q_PROPERTY(QString mergedName READ mergedName WRITE setMergedName NOTIFY mergedNameChanged)
    // The rows of the list to export, in any order; empty for every row.
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    // What a finished export wrote and left out: {summary (the closing
    // message), filesWritten, pagesWritten, merged, resultPath, skipped:
    // [{name, reason}]}; empty until an export is done.
    Q_PROPERTY(QVariantMap result READ result NOTIFY resultChanged)

public:
    explicit ExportThread(QObject* parent = nullptr);
    ~ExportThread() override;

    QVariant model() const;
    void setModel(const QVariant& value);
    QString saveUrl() const;
    void setSaveUrl(const QString& value);
    QString typeInfo() const;
    void setTypeInfo(const QString& value);
    bool mergeAll() const;
    void setMergeAll(bool value);
    bool mergePdf() const;
    void setMergePdf(bool value);
    QString openUrl() const;
    void setOpenUrl(const QString& value);
    bool hasErr() const;
    void setHasErr(bool value);
    QString lastErr() const;
    void setLastErr(const QString& value);
    int totalFinished() const;
    void setTotalFinished(int value);
    bool cancelled() const;
    QString mergedName() const;
    void setMergedName(const QString& value);
    QVariantList rows() const;
    void setRows(const QVariantList& value);
    QVariantMap result() const;

    // The pages to export, for callers that hold them rather than a list
    // model; replaces the copy setting `model` took.
    void setPages(const QList<ExportPage>& pages);

    // Stops the export that runs (or is about to run) before its next page
    // or file; what it wrote is removed. Any thread.
    Q_INVOKABLE void cancel();

    // The lower-case extension named in a type text such as
    // "Doc Files(*.docx)"; empty when there is none.
    static QString extensionOf(const QString& typeInfo);
    // name in folder, or "base(n).suffix" with the first free n.
    static QString uniqueFileName(const QString& folder, const QString& name);

signals:
    void modelChanged();
    void saveUrlChanged();
    void typeInfoChanged();
    void mergeAllChanged();
    void mergePdfChanged();
    void openUrlChanged();
    void hasErrChanged();
    void lastErrChanged();
    void totalFinishedChanged();
    void cancelledChanged();
    void mergedNameChanged();
    void rowsChanged();
    void resultChanged();
    void progressUpdate(int cur, int total, QString status);

protected:
    void run() override;

private:
    void fail(const QString& text);
    void setCancelled(bool value);
    QList<ExportPage> pages() const;

    // Properties are written by QML on the main thread and by run() on the
    // worker thread. The list is only remembered, weakly and on the main
    // thread, for QML to read the property back; run() sees the pages.
    QPointer<QObject> m_model;
    mutable std::mutex m_pagesLock;
    QList<ExportPage> m_pages;
    std::atomic_bool m_cancel{false};
    GuardedValue<bool> m_cancelled{false};
    GuardedValue<QString> m_saveUrl;
    GuardedValue<QString> m_typeInfo;
    GuardedValue<bool> m_mergeAll{false};
    GuardedValue<bool> m_mergePdf{false};
    GuardedValue<QString> m_openUrl;
    GuardedValue<bool> m_hasErr{false};
    GuardedValue<QString> m_lastErr;
    GuardedValue<int> m_totalFinished{0};
    GuardedValue<QString> m_mergedName;
    GuardedValue<QVariantList> m_rows;
    GuardedValue<QVariantMap> m_result;
};
