#pragma once

#include "ConvertOptions.h"
#include "ExportJob.h"
#include "ExportPage.h"
#include "ExportRequest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

// The output stage: writes the recognised pages through the window's own
// export (the export job and its handlers) on a thread of its own into a
// staging folder beside OUTPUT and only then puts the result in place, so
// an interrupted or failed run never leaves a half-written file under the
// name asked for.
//
// It takes the pages as values (exportPagesOf() of the recognised items, with
// their list-mode fields derived first in list mode) and never sees the items.
//
// OUTPUT is one file with --merge and in list mode, a folder that gets one
// file per source otherwise (files of the same name are replaced), and "-"
// sends merged text to standard output. Pages without text (failed or
// unreadable inputs) get no file and no part of the text.
class ConvertOutput : public QObject
{
    Q_OBJECT
public:
    ConvertOutput(QList<ExportPage> pages, const ConvertOptions& options, QObject* parent = nullptr);
    ~ConvertOutput() override;

    // The export format of a --format value ("txt", "html", "docx", "xlsx",
    // "csv", "pdf", "hocr", "alto"; CSV is UTF-8).
    static ExportFormat formatFor(const QString& format);

    // Starts the export; finished() follows. False with *error when it could
    // not start.
    bool start(QString* error);
    // Stops the export before its next page; its result is thrown away
    // instead of put in place, and finished() reports the stop.
    void discard();
    // Files the finished export put in place: 0 when no page had text.
    int filesWritten() const { return m_outcome.filesWritten; }

signals:
    void finished(bool ok, const QString& error);

private:
    void exportFinished();
    bool placeResult(QString* error);
    bool placeFiles(const QString& stagedFolder, QString* error);

    QList<ExportPage> m_pages;
    ConvertOptions m_options;
    std::unique_ptr<QTemporaryDir> m_staging;
    std::unique_ptr<QThread> m_worker;
    std::atomic_bool m_cancel{false};
    // Written by the worker, read once it has finished.
    ExportOutcome m_outcome;
    bool m_discard = false;
    // The output folder start() created, to go again when nothing is put in it.
    QString m_madeFolder;
};
