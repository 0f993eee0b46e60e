#pragma once

#include "OcrImgItemField.h"

#include "AbsTesseractResult.h"
#include "GuardedValue.h"
#include "PageGeometry.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <vector>

// One image of the list: what to recognise and how, the outcome of its last
// recognition, its results and HTML, and its list-mode fields.
//
// An item read from a project leaves its text, results and page geometry
// (its content) and its languages and turn (its details) in the project
// file and reads them from there when asked for, so that a list of many
// thousand items costs little more than its rows. Content read on the
// item's own thread is kept among the few items used last (the one shown,
// the ones just before it); read on another thread (an export) it is used
// for that call only. Content that is stored as it is may be let go again
// (releaseContent); content that is not stored yet (new results, an edit
// not saved) is always kept.
//
// An item is data: it does not act on its own. The conversion session sets
// its state and applies the results its runs hand back, on the session's
// thread; recognition runs work on copies and never see the item. The
// properties stay guarded values because tests and readers may look at an
// item from other threads.
class OcrImgItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString src READ src WRITE setSrc NOTIFY srcChanged)
    Q_PROPERTY(QString orgSrc READ orgSrc WRITE setOrgSrc NOTIFY orgSrcChanged)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setIsRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isSuc READ isSuc WRITE setIsSuc NOTIFY isSucChanged)
    Q_PROPERTY(QString errStr READ errStr WRITE setErrStr NOTIFY errStrChanged)
    Q_PROPERTY(bool pageDewarp READ pageDewarp WRITE setPageDewarp NOTIFY pageDewarpChanged)
    Q_PROPERTY(bool detectTables READ detectTables WRITE setDetectTables NOTIFY detectTablesChanged)
    Q_PROPERTY(QString htmlResult READ htmlResult WRITE setHtmlResult NOTIFY htmlResultChanged)
    Q_PROPERTY(QString mainlang READ mainlang WRITE setMainlang NOTIFY mainlangChanged)
    Q_PROPERTY(QVariantList otherlangs READ otherlangs WRITE setOtherlangs NOTIFY otherlangsChanged)
    // Why the item's last save into the project failed; empty once it is
    // stored. The item keeps its text in memory either way.
    Q_PROPERTY(QString saveErr READ saveErr NOTIFY saveErrChanged)
    // What the user should know about a recognition that succeeded (a file
    // cut short, a page read at a reduced size); empty when nothing. It
    // lives in memory only.
    Q_PROPERTY(QString warning READ warning NOTIFY warningChanged)
    // Where the item is in its recognition: queued, running, done, failed,
    // or cancelled before it was ever recognised.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isQueued READ isQueued NOTIFY stateChanged)
    // Counts the times the image at src was drawn again under the same name
    // (a document page drawn after its image was gone); a view shows the
    // file anew when it changes. It lives in memory only.
    Q_PROPERTY(int imageRevision READ imageRevision NOTIFY imageRevisionChanged)
    // Clockwise quarter turns (0 to 3) that show the page upright: found by
    // the last recognition, or chosen by the user (turnByUser), in which
    // case recognition keeps it instead of detecting its own. Views show
    // the image turned by it.
    Q_PROPERTY(int turn READ turn NOTIFY turnChanged)
    Q_PROPERTY(bool turnByUser READ turnByUser NOTIFY turnChanged)
    // How many doubtful words (the recognition's pale yellow marks) the
    // item's text still has; follows htmlResult.
    Q_PROPERTY(int doubtfulCount READ doubtfulCount NOTIFY doubtfulCountChanged)
    // The item's own undo and redo of edits in this session (memory only).
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY undoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY undoChanged)

public:
    enum State { Queued, Running, Done, Failed, Cancelled };
    Q_ENUM(State)

    explicit OcrImgItem(QObject* parent = nullptr);
    ~OcrImgItem() override;

    QString src() const;
    void setSrc(const QString& value);
    QString orgSrc() const;
    void setOrgSrc(const QString& value);
    bool isRunning() const;
    void setIsRunning(bool value);
    bool isSuc() const;
    void setIsSuc(bool value);
    QString errStr() const;
    void setErrStr(const QString& value);
    bool pageDewarp() const;
    void setPageDewarp(bool value);
    bool detectTables() const;
    void setDetectTables(bool value);
    int turn() const;
    bool turnByUser() const;
    // Sets the turn (taken modulo 4) and who chose it.
    void setTurn(int quarterTurns, bool byUser);
    QString htmlResult() const;
    void setHtmlResult(const QString& value);
    QString mainlang() const;
    void setMainlang(const QString& value);
    QVariantList otherlangs() const;
    void setOtherlangs(const QVariantList& value);
    QString saveErr() const;
    void setSaveErr(const QString& value);
    QString warning() const;
    void setWarning(const QString& value);
    // What the intake had to do to make the page (drawn at a lower
    // resolution); it is part of every later warning of the item.
    QString intakeNote() const;
    void setIntakeNote(const QString& value);
    State state() const;
    // Sets the state and the two flags stored with the item: isRunning
    // while queued or running, isSuc from done / failed.
    void setState(State value);
    bool isQueued() const { return state() == Queued; }
    int imageRevision() const { return m_imageRevision.get(); }
    // The file at src was written anew: views reload it.
    void bumpImageRevision();

    int doubtfulCount() const { return m_doubtfulCount.get(); }
    // The doubtful words of an HTML text: runs of text on the pale yellow
    // background, in the recognition's HTML and in the editor's alike.
    static int countDoubtfulWords(const QString& html);

    // Undo and redo of the item's text: states of the editor's HTML. A new
    // edit pushes the state before it and forgets what could be redone;
    // undo and redo trade the current state for the one they give back
    // (an empty text when there is none).
    Q_INVOKABLE void pushUndo(const QString& before);
    Q_INVOKABLE QString takeUndo(const QString& current);
    Q_INVOKABLE QString takeRedo(const QString& current);
    bool canUndo() const;
    bool canRedo() const;

    // The session's identity of the item: unique within the process, never
    // reused, so a late result finds no other item under it.
    quint64 itemId() const { return m_itemId.get(); }
    void setItemId(quint64 id) { m_itemId.set(id); }

    // The results as the "ocrres" blob, and back. A blob that is empty or
    // cut short reads as no results.
    QByteArray serializeResults() const;
    void deserializeResults(const QByteArray& blob);

    // Replaces the results (the old ones are released).
    void setResults(TesseractResults results);

    // The held HTML and results as the "ocrres" blob, for writing the row;
    // false (nothing given) when the content is in the project. Unlike the
    // other readers it does not count as a use of the item.
    bool heldContent(QString* html, QByteArray* ocrres) const;

    // Holds content read from the project for the item (on any thread,
    // before the item is shared): the first image of a list being loaded,
    // read with the list, so that showing it reads nothing on the window's
    // thread. Stored as it is, so it may go again like content read later.
    void holdStoredContent(const QString& html, TesseractResults results, const PageGeometry& geometry);

    // True while the item's content (HTML, results, page geometry) is left
    // in the open project rather than held.
    bool contentInProject() const;
    // The item was read from the open project (row src): its content stays
    // there until asked for.
    void leaveContentInProject();
    // The content the item holds was just written to the project as it is
    // (the caller saved it). When items let their content go after saving
    // (setReleaseAfterSave) and this one is not among the items used last,
    // the content goes at once.
    void contentSaved();
    // Lets the content go when it is stored as it is; true when the item
    // now holds none. Content not stored yet stays.
    bool releaseContent();
    // Whether items let stored content go after each save that is not
    // among the items used last (the window, to keep memory flat); off by
    // default.
    static void setReleaseAfterSave(bool on);
    // How many items keep content read on their own thread (at least 1).
    static void setKeptContentCount(int count);
    // Reads the content of the item src from the open project, on any
    // thread; false when it could not be read (the outputs are then empty).
    static bool readProjectContent(const QString& src, QString* html, TesseractResults* results,
                                   PageGeometry* geometry);
    // The languageString of the item src as stored in the open project, on
    // any thread; "eng" when it cannot be read. turn (optional) receives the
    // stored turn (0 when it cannot be read).
    static QString readProjectLanguages(const QString& src, int* turn = nullptr);

    // True while the item's languages, turn and doubtful count are still
    // in the open project (an item read as a list row). Asking for the
    // languages or the turn reads them; the doubtful count reads 0 until
    // applyDetails brings it.
    bool detailsInProject() const;
    void leaveDetailsInProject();
    // The details read from the project after the list (does nothing once
    // the item knows its own).
    void applyDetails(const QString& mainlang, const QVariantList& otherlangs, int turn, bool turnByUser,
                      int doubtfulCount);
    // How the page relates to the working image the results' boxes are in;
    // unknown for results stored before it was kept. Stored with the results.
    PageGeometry pageGeometry() const;
    void setPageGeometry(const PageGeometry& geometry);
    // Runs f on the results under the item's lock; f must not call back
    // into the item.
    void withResults(const std::function<void(const TesseractResults&)>& f) const;
    int resultCount() const;

    // Column widths in percent of the index-th table among the results;
    // empty when there is no such table.
    std::vector<int32_t> tableColumnPercents(int index) const;

    // List-mode fields.
    QList<OcrImgItemField> fields() const;
    void setFields(const QList<OcrImgItemField>& fields);
    int fieldCount() const;
    // The field at index, or a default field when index is out of range.
    OcrImgItemField field(int index) const;
    // Replaces the fields by the line segments of the results (split at
    // gaps of gapFactor line heights). Storing them is the caller's.
    void rebuildFields(int gapFactor);

    // The "+"-joined recognition language string: the main language, then
    // the others; "eng" when both are empty.
    QString languageString() const;

signals:
    void srcChanged();
    void isRunningChanged();
    void isSucChanged();
    void errStrChanged();
    void pageDewarpChanged();
    void detectTablesChanged();
    void htmlResultChanged();
    void statusUpdated(OcrImgItem* item);
    void mainlangChanged();
    void otherlangsChanged();
    void orgSrcChanged();
    void saveErrChanged();
    void warningChanged();
    void stateChanged();
    void imageRevisionChanged();
    void turnChanged();
    void doubtfulCountChanged();
    void undoChanged();

private:
    void setStateOnly(State value);
    // Emits doubtfulCountChanged here and for the whole list
    // (OcrImgItemEvents).
    void announceDoubtfulCount();
    // The content read from the project (m_lock held). Returns false when
    // it could not be read (the item then shows none).
    bool readStoredContent(QString* html, TesseractResults* results, PageGeometry* geometry) const;
    // Makes the content held (reads it when it is in the project); m_lock
    // held. Used before the content is changed.
    void holdContentLocked();
    // Runs f on the content: the held one, or, when it is in the project,
    // the one read for this call (kept when on the item's own thread).
    void withContent(const std::function<void(const QString& html, const TesseractResults& results,
                                              const PageGeometry& geometry)>& f) const;
    void noteUsed() const;
    void ensureDetails() const;

    GuardedValue<QString> m_src;
    GuardedValue<QString> m_orgSrc;
    GuardedValue<State> m_state{Queued};
    GuardedValue<quint64> m_itemId{0};
    GuardedValue<int> m_imageRevision{0};
    GuardedValue<bool> m_isRunning{true};
    GuardedValue<bool> m_isSuc{false};
    GuardedValue<QString> m_errStr;
    GuardedValue<bool> m_pageDewarp{false};
    GuardedValue<bool> m_detectTables{false};
    GuardedValue<int> m_turn{0};
    GuardedValue<bool> m_turnByUser{false};
    GuardedValue<QString> m_htmlResult;
    GuardedValue<QString> m_mainlang;
    GuardedValue<QVariantList> m_otherlangs;
    GuardedValue<QString> m_saveErr;
    GuardedValue<QString> m_warning;
    GuardedValue<QString> m_intakeNote;
    GuardedValue<QList<OcrImgItemField>> m_fields;
    GuardedValue<int> m_doubtfulCount{0};
    // Touched on the GUI thread only.
    QStringList m_undo;
    QStringList m_redo;
    // The results are not one value but a structure that callers walk in
    // place (withResults, tableColumnPercents, the blob writer) and that is
    // replaced as a whole; m_lock guards it for the whole of such a walk.
    // m_lock also guards the content's state: m_contentInProject (the
    // content is not held) and m_contentStored (the held content is the
    // stored one, so it may go).
    mutable QMutex m_lock;
    TesseractResults m_results;
    PageGeometry m_geometry;
    mutable bool m_contentInProject = false;
    mutable bool m_contentStored = false;
    // Details not read yet; m_detailsLock is held while they are read.
    mutable std::atomic<bool> m_detailsInProject{false};
    mutable QMutex m_detailsLock;
};
