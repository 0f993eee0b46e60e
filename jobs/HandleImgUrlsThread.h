#pragma once

#include "GuardedValue.h"
#include "ImgUrlInputItem.h"
#include "PageRange.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include <atomic>

// Turns the files the user chose into image records for the image list: an
// image file is one record, a PDF document or a TIFF of several pages one
// record per page (of the pages pageRange chooses). The intake only looks
// into a document (DocumentPages::inspect); a page image is drawn when a
// run needs it. The records reach the model's addItems in one queued call.
//
// The intake can be cancelled at any time with cancel(): a running mutool is
// stopped, the page folders this intake made are removed, nothing is handed
// to the model, and the thread finishes with `cancelled` set.
class HandleImgUrlsThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QVariant vfileurls READ vfileurls WRITE setVfileurls NOTIFY vfileurlsChanged)
    Q_PROPERTY(bool pageDewarp READ pageDewarp WRITE setPageDewarp NOTIFY pageDewarpChanged)
    Q_PROPERTY(bool detectTables READ detectTables WRITE setDetectTables NOTIFY detectTablesChanged)
    // The pages of each document to take in, as PageRange reads them
    // ("1-3,7"); empty for every page.
    Q_PROPERTY(QString pageRange READ pageRange WRITE setPageRange NOTIFY pageRangeChanged)
    Q_PROPERTY(QObject* imgmodel READ imgmodel WRITE setImgmodel NOTIFY imgmodelChanged)
    // True once the thread has ended because of cancel(), without handing
    // anything to the model.
    Q_PROPERTY(bool cancelled READ cancelled NOTIFY cancelledChanged)

public:
    explicit HandleImgUrlsThread(QObject* parent = nullptr);
    ~HandleImgUrlsThread() override;

    QVariant vfileurls() const;
    void setVfileurls(const QVariant& value);
    bool pageDewarp() const;
    void setPageDewarp(bool value);
    bool detectTables() const;
    void setDetectTables(bool value);
    QString pageRange() const;
    void setPageRange(const QString& value);
    QObject* imgmodel() const;
    void setImgmodel(QObject* value);
    bool cancelled() const;

    // Asks the running intake to stop; safe from any thread. An intake that
    // has already handed its records over is not affected.
    Q_INVOKABLE void cancel();

    // The records for the chosen URLs, sorted by file name, documents
    // expanded into the pages pageRange chooses. Entries are passed on by
    // name: PDF documents and TIFF files of several pages become page
    // records, anything else an image record that recognition reads or
    // fails on. An unreadable pageRange fails each document with the
    // reason. When *cancel becomes true the work stops, the page folders
    // made so far are removed and the result is empty.
    static QList<ImgUrlInputItem> collectInputs(const QVariant& urls, bool pageDewarp, bool detectTables,
                                                const std::atomic<bool>* cancel = nullptr,
                                                const QString& pageRange = QString());

    // The page records of a PDF document (every page), or one failed record.
    static QList<ImgUrlInputItem> pdf2img(const QString& path, const std::atomic<bool>* cancel = nullptr);

    // The page records of a PDF document or a TIFF of several pages, in page
    // order, for the pages range chooses: each names the page image it will
    // have in a new page folder of its own (made empty here), which
    // DocumentPages::ensurePageImage draws. A page drawn at less than the
    // usual resolution carries the note in errStr (not a failure). Parts of
    // the range past the document's end add one failed record naming them.
    // A document that cannot be read gives one failed record; a TIFF of one
    // page gives an image record. When *cancel becomes true the result is
    // empty.
    static QList<ImgUrlInputItem> documentPages(const QString& path, const PageRange& range,
                                                const std::atomic<bool>* cancel = nullptr);

    // A new page folder name for the document at path, private to this
    // process and this conversion: the temporary folder's name for the
    // document (its digest) followed by "-<pid>-<n>". Two conversions of one
    // document, in one process or in two, never share a folder. Empty when
    // the private temporary folder cannot be used.
    static QString newPageFolder(const QString& path);

    // Removes the page folders that records of PDF pages point into (only
    // folders inside the private temporary folder).
    static void removePageFolders(const QList<ImgUrlInputItem>& records);

signals:
    void vfileurlsChanged();
    void pageDewarpChanged();
    void detectTablesChanged();
    void pageRangeChanged();
    void imgmodelChanged();
    void cancelledChanged();

protected:
    void run() override;

private:
    // Set by QML on the main thread, read by run() on the intake thread.
    GuardedValue<QVariant> m_vfileurls;
    GuardedValue<bool> m_pageDewarp{false};
    GuardedValue<bool> m_detectTables{false};
    GuardedValue<QString> m_pageRange;
    GuardedValue<QPointer<QObject>> m_imgmodel;
    std::atomic<bool> m_cancelRequested{false};
    GuardedValue<bool> m_cancelled{false};
};
