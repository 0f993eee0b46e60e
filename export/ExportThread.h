#pragma once

#include "ExportPage.h"
#include "GuardedValue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <mutex>

// The export as QML runs it: writes the recognition results of every item
// of the image list through the handler of the chosen type, into one merged
// file or one file per source inside a new export folder (ExportJob).
// QML sets the properties, connects progressUpdate and finished, and calls
// start(); the outcome is in hasErr, lastErr, cancelled, totalFinished and
// openUrl (the folder to show).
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
};
