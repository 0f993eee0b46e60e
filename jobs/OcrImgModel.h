#pragma once

#include "ImgUrlInputItem.h"
#include "OcrImgItemField.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariantList>

#include <memory>

class ConversionSession;
class MemoryAdmission;
class OcrImgItem;
class QThread;
class QThreadPool;

// The one image list of the window (published to QML as "imgmodel"): a
// list model over the conversion session, which owns the items, their runs
// and every project write. It passes the window's operations on to the
// session, announces the session's changes as rows, and keeps the window's
// own concerns: the language choice in "lang.qt" and the widest list-mode
// line.
class OcrImgModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    Q_PROPERTY(int totalFinished READ totalFinished NOTIFY totalFinishedChanged)
    Q_PROPERTY(int totalErr READ totalErr NOTIFY totalErrChanged)
    // Items whose text could not be written into the project, and the
    // store's reason; the settings row counts for the reason.
    Q_PROPERTY(int totalUnsaved READ totalUnsaved NOTIFY totalUnsavedChanged)
    Q_PROPERTY(QString saveErr READ saveErr NOTIFY saveErrChanged)
    // Some image is queued or being recognised.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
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
    // The doubtful words of all images together (each item's doubtfulCount).
    Q_PROPERTY(int totalDoubtful READ totalDoubtful NOTIFY totalDoubtfulChanged)

public:
    enum Roles { SidRole = Qt::UserRole + 1, SrcRole, IsRunningRole, IsSucRole, ItemStateRole };

    explicit OcrImgModel(QObject* parent = nullptr);
    ~OcrImgModel() override;

    ConversionSession* session() const { return m_session; }

    static int recognitionPoolSize(int processors, quint64 memoryBytes);
    static quint64 recognitionMemoryBudget(quint64 memoryBytes);
    int poolSize() const;
    MemoryAdmission* memoryAdmission() const;
    QThreadPool* threadPool() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int total() const;
    int totalFinished() const;
    int totalErr() const;
    int totalUnsaved() const;
    QString saveErr() const;
    bool busy() const;
    bool pageDewarp() const;
    void setPageDewarp(bool value);
    bool detectTables() const;
    void setDetectTables(bool value);
    int fieldCspan() const;
    void setFieldCspan(int value);
    int fieldWidth() const;
    void setFieldWidth(int value);
    QString mainlang() const;
    void setMainlang(const QString& value);
    QVariantList otherlangs() const;
    void setOtherlangs(const QVariantList& value);
    QDateTime createTime() const;
    void setCreateTime(const QDateTime& value);

    // The items in display order (read on this thread only).
    const QList<OcrImgItem*>& items() const;
    void appendLoadedItems(const QList<OcrImgItem*>& items);

    Q_INVOKABLE OcrImgItem* item(int index) const;
    // The row of an item the window holds, -1 when it is no longer listed.
    Q_INVOKABLE int rowOf(QObject* item) const;
    Q_INVOKABLE void remove(int i);
    // Recognises image row again with these settings (the list's own
    // settings and the saved language choice stay as they are).
    Q_INVOKABLE void reconvert(int row, bool pageDewarp, bool detectTables, const QString& mainlang,
                               const QVariantList& otherlangs);
    // The user's edit of image row's text, stored at once.
    // Turn the image of row a quarter turn counter-clockwise or clockwise
    // (the user's choice from then on) and recognise it again.
    Q_INVOKABLE void rotateLeft(int row);
    Q_INVOKABLE void rotateRight(int row);
    Q_INVOKABLE void setEditedHtml(int row, const QString& html);
    // True when image row's text is the user's edit rather than the
    // recognition's: an edit is stored as the editor's rich-text document,
    // which the recognition never writes, so this holds after a restart too.
    Q_INVOKABLE bool isEdited(int row) const;
    static bool isEditedHtml(const QString& html);
    // The stored HTML as the files-mode editor shows it: the recognition
    // joins words by non-breaking spaces and starts every line after a
    // break with one; the editor has ordinary spaces, so that long lines
    // wrap between words, and no space at the start of a line.
    Q_INVOKABLE static QString editorHtml(const QString& html);
    int totalDoubtful() const;
    // The next row after from (before it when forward is false) whose item
    // still has doubtful words; -1 when there is none.
    Q_INVOKABLE int nextDoubtfulRow(int from, bool forward) const;
    // How often text occurs in image row's text, and replaces every
    // occurrence by replacement: the item is stored like an edit and its
    // state before goes on its undo stack. Returns the number replaced.
    Q_INVOKABLE int countMatches(int row, const QString& text, bool matchCase, bool wholeWord) const;
    Q_INVOKABLE int replaceAll(int row, const QString& text, const QString& replacement, bool matchCase,
                               bool wholeWord);
    // Stops every queued and running recognition.
    Q_INVOKABLE void cancelRuns();
    Q_INVOKABLE void refreshFields(bool refreshAll);
    Q_INVOKABLE int getFieldsCount(int iitem) const;
    Q_INVOKABLE QVariant getField(int iitem, int ifield) const;
    // All fields of item iitem as maps {text, conf}; empty when out of range.
    Q_INVOKABLE QVariantList getFields(int iitem) const;
    Q_INVOKABLE void invokeDataChanged(int rowstart, int rowend);
    Q_INVOKABLE void saveLangSettings();
    Q_INVOKABLE void save2ProjectDb();
    Q_INVOKABLE QString loadProject(QString fn);
    Q_INVOKABLE bool loadProjectInBackground(QString fn);
    Q_INVOKABLE QString newProject();
    Q_INVOKABLE QString saveProjectAs(QString path);
    bool loading() const;
    int loadedCount() const;
    int maxFieldCount() const { return m_maxFieldCount; }
    Q_INVOKABLE void retrySaves();
    // The files of urls the program takes (images and PDF documents), and
    // the file dialog's filters: one rule for the drop, the dialog and the
    // converter.
    // A folder among urls stands for the images and PDF documents in it
    // (not below it), in name order.
    Q_INVOKABLE QStringList acceptedUrls(const QStringList& urls) const;
    Q_INVOKABLE QStringList fileDialogFilters() const;
    // What is wrong with a page range as the add form's user wrote it
    // ("1-3,7"; empty for every page), in a sentence; empty when it is good.
    Q_INVOKABLE QString pageRangeError(const QString& text) const;

    // The open project's name (empty when the program named it), what is
    // wrong with a name, and renaming the open project: the work goes on in
    // "<name>.brindpro" beside the old file, which goes. Returns the empty
    // text when done, otherwise why not (the project stays as it was).
    Q_INVOKABLE QString projectName() const;
    Q_INVOKABLE QString projectNameError(const QString& name) const;
    Q_INVOKABLE QString renameProject(const QString& name);

public slots:
    void addItems(QList<ImgUrlInputItem> items);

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
    void busyChanged();
    void loadingChanged();
    void loadedCountChanged();
    void projectLoadFinished(QString error);
    void maxFieldCountChanged();
    void totalDoubtfulChanged();

private:
    void readLangSettings();
    void forwardSessionSignals();
    void announceChanged(int first, int last);
    void watchFieldCounts();
    void measureFieldCountsLater();
    void measureFieldCounts();
    void watchDoubtfulCounts();
    void recountDoubtfulLater();
    void recountDoubtful();
    // The items' details (languages, turn, doubtful count) of a project
    // loaded in the background are read on a worker once the list is in,
    // while the user works; a new load or the list's end stops it.
    void startDetailsFill();
    void stopDetailsFill();

    ConversionSession* m_session;
    int m_maxFieldCount = 0;
    bool m_fieldCountsQueued = false;
    int m_totalDoubtful = 0;
    bool m_doubtfulQueued = false;
    // Fills still running (a stopped one ends after its current part).
    QList<QThread*> m_detailsThreads;
    std::shared_ptr<std::atomic_bool> m_detailsCancel;
    // Counts the fills started; a batch of an older one is dropped.
    quint64 m_detailsFill = 0;
    // Where in the list the fill's next batch is looked for first.
    int m_detailsCursor = 0;
};
