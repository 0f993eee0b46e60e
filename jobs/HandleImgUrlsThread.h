#pragma once

#include "GuardedValue.h"
#include "ImgUrlInputItem.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVariant>

// Turns the files the user chose into image records for the image list: an
// image file is one record, a PDF document one record per page (rendered by
// mutool). The records reach the model's addItems in one queued call.
class HandleImgUrlsThread : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QVariant vfileurls READ vfileurls WRITE setVfileurls NOTIFY vfileurlsChanged)
    Q_PROPERTY(bool pageDewarp READ pageDewarp WRITE setPageDewarp NOTIFY pageDewarpChanged)
    Q_PROPERTY(bool detectTables READ detectTables WRITE setDetectTables NOTIFY detectTablesChanged)
    Q_PROPERTY(QObject* imgmodel READ imgmodel WRITE setImgmodel NOTIFY imgmodelChanged)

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

    // The records for the chosen URLs, sorted by file name, PDFs expanded.
    static QList<ImgUrlInputItem> collectInputs(const QVariant& urls, bool pageDewarp,
                                                bool detectTables);

    // Renders a PDF document into one PNG per page in its page folder and
    // returns the page records in page order, or one failed record.
    static QList<ImgUrlInputItem> pdf2img(const QString& path);

signals:
    void vfileurlsChanged();
    void pageDewarpChanged();
    void detectTablesChanged();
    void imgmodelChanged();

protected:
    void run() override;

private:
    // Set by QML on the main thread, read by run() on the intake thread.
    GuardedValue<QVariant> m_vfileurls;
    GuardedValue<bool> m_pageDewarp{false};
    GuardedValue<bool> m_detectTables{false};
    GuardedValue<QPointer<QObject>> m_imgmodel;
};
