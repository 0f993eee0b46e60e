#pragma once

#include "GuardedValue.h"
#include "ImgUrlInputItem.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include <atomic>

// Turns the files the user chose into image records for the image list: an
// image file is one record, a PDF document one record per page (rendered by
// mutool). The records reach the model's addItems in one queued call.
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
    QObject* imgmodel() const;
    void setImgmodel(QObject* value);
    bool cancelled() const;

    // Asks the running intake to stop; safe from any thread. An intake that
    // has already handed its records over is not affected.
    Q_INVOKABLE void cancel();

    // The records for the chosen URLs, sorted by file name, PDFs expanded.
    // Entries are passed on by name: PDF documents (ImageFileTypes::isPdf)
    // are rendered, anything else becomes an image record that recognition
    // reads or fails on. When *cancel becomes true the work stops, the page
    // folders made so far are removed and the result is empty.
    static QList<ImgUrlInputItem> collectInputs(const QVariant& urls, bool pageDewarp, bool detectTables,
                                                const std::atomic<bool>* cancel = nullptr);

    // Renders a PDF document into one PNG per page in a page folder of its
    // own and returns the page records in page order, or one failed record.
    // When *cancel becomes true mutool is stopped, the page folder removed
    // and the result is empty.
    static QList<ImgUrlInputItem> pdf2img(const QString& path, const std::atomic<bool>* cancel = nullptr);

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
    void imgmodelChanged();
    void cancelledChanged();

protected:
    void run() override;

private:
    // Set by QML on the main thread, read by run() on the intake thread.
    GuardedValue<QVariant> m_vfileurls;
    GuardedValue<bool> m_pageDewarp{false};
    GuardedValue<bool> m_detectTables{false};
    GuardedValue<QPointer<QObject>> m_imgmodel;
    std::atomic<bool> m_cancelRequested{false};
    GuardedValue<bool> m_cancelled{false};
};
