#pragma once

#include "GuardedValue.h"

#include <QString>
#include <QThread>
#include <QVariant>

#include <memory>

class AbsExportHandler;
class OcrImgItem;

// Writes the recognition results of every item of the image list through
// the handler of the chosen type: into one merged file, or into one file
// per source inside a new export folder. QML sets the properties, connects
// progressUpdate and finished, and calls start(); the outcome is in hasErr,
// lastErr, totalFinished and openUrl (the folder to show).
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
    void progressUpdate(int cur, int total, QString status);

protected:
    void run() override;

private:
    // The export itself; returns the failure text, empty on success.
    QString exportAll();
    QString writeItems(const QList<OcrImgItem*>& items, const QString& extension,
                       const QString& typeInfo, const QString& exportDir, bool merged,
                       bool mergePdf, std::unique_ptr<AbsExportHandler> handler);
    void fail(const QString& text);

    // Properties are written by QML on the main thread and by run() on the
    // worker thread.
    GuardedValue<QVariant> m_model;
    GuardedValue<QString> m_saveUrl;
    GuardedValue<QString> m_typeInfo;
    GuardedValue<bool> m_mergeAll{false};
    GuardedValue<bool> m_mergePdf{false};
    GuardedValue<QString> m_openUrl;
    GuardedValue<bool> m_hasErr{false};
    GuardedValue<QString> m_lastErr;
    GuardedValue<int> m_totalFinished{0};
};
