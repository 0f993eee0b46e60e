#pragma once

#include "ConvertOptions.h"
#include "ExportPage.h"
#include "ExportRequest.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// The output stage: writes the recognised pages through the window's export
// handlers on a thread of its own while the run goes on, each page as soon
// as it and every page before it are finished, so memory holds a page or
// two whatever the length of the run.
//
// Everything is written under a hidden staging folder beside OUTPUT and
// moved into place (rename, replacing a file of that name) only when it is
// whole: with one file per source, each source's file as soon as its last
// page is written, so a run that is interrupted or killed keeps the files
// it finished (and --skip-existing passes them over the next time); a
// merged file (--merge, list mode, "-" for standard output) when the run
// ends. A file that fails is not put in place, so a failure never replaces
// what is there.
//
// It takes the pages as values (exportPagesOf() of a finished item, with
// its list-mode fields derived first) and never sees the items. Pages
// without text (failed or unreadable inputs) get no file and no part of
// the text; spreadsheets keep a row for every page.
class ConvertOutput : public QObject
{
    Q_OBJECT
public:
    // keys: for each page of the run in output order, the source whose file
    // it goes into with one file per source (the item's orgSrc, or its src
    // with --split-pdf); consecutive pages of the same source share a file.
    ConvertOutput(QStringList keys, const ConvertOptions& options, QObject* parent = nullptr);
    ~ConvertOutput() override;

    // The export format of a --format value ("txt", "html", "docx", "xlsx",
    // "csv", "pdf", "hocr", "alto"; CSV is UTF-8).
    static ExportFormat formatFor(const QString& format);

    // Prepares the staging folder and starts the output thread. False with
    // *error when the output cannot be written at all.
    bool start(QString* error);

    // Page `index` of the run is finished. It is written once every page
    // before it is; removeAfter (a drawn page image the page formats read)
    // is removed once the page is written.
    void addPage(int index, const ExportPage& page, const QString& removeAfter = QString());

    // Every page was added: the merged file is finished and put in place,
    // then finished() follows.
    void finish();
    // Stops: the pages handed over are written (a source's file that is
    // whole with them is put in place), the file not whole yet and the
    // merged file are thrown away; while finish() is at work it stops at
    // once. finished() reports the stop.
    void discard();

    // Files put in place: 0 when no page had text. Read after finished().
    int filesWritten() const { return m_filesWritten; }
    // Dewarped pages written to standard output without naming their page
    // image (there is no folder to write it beside). Read after finished().
    int imagesLeftOut() const { return m_imagesLeftOut; }

signals:
    void finished(bool ok, const QString& error);

private:
    struct State;

    void close(bool complete);
    void post(int index, const ExportPage& page, const QString& removeAfter);
    void done(bool ok, const QString& error, int files);

    QStringList m_keys;
    ConvertOptions m_options;
    std::unique_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr; // lives on m_thread; what runs there is queued on it
    std::atomic_bool m_cancel{false};
    // Pages finished before one of the pages ahead of them: written when
    // the gap closes.
    struct Waiting
    {
        ExportPage page;
        QString removeAfter;
    };
    QMap<int, Waiting> m_waiting;
    int m_next = 0;
    bool m_ending = false;
    int m_filesWritten = 0;
    int m_imagesLeftOut = 0;
    // The output folder start() created, to go again when nothing is put in it.
    QString m_madeFolder;
};
