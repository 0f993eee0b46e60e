#pragma once

#include "ExportPage.h"
#include "ExportRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// A page the export left out, and why (ExportPage::noTextReason, or "no
// text" for a recognised page without a word).
struct ExportSkip
{
    // The page's file name as the user knows it ("a.png", "doc.pdf-page2.png").
    QString name;
    QString reason;
};

// How an export ended.
struct ExportOutcome
{
    enum class Status {
        Done,
        Failed,
        Cancelled,
    };
    Status status = Status::Done;
    // The failure text (Failed only).
    QString error;
    // Once in place: the merged file or the export folder.
    QString resultPath;
    // The folder that holds the result, the one to show the user.
    QString resultFolder;
    // Pages handed to the handler.
    int started = 0;
    // Files written: the one merged file, or one per source (or per PDF
    // page) in the export folder; 0 when every page was skipped.
    int filesWritten = 0;
    // The pages went into one file (pagesWritten of them).
    bool merged = false;
    int pagesWritten = 0;
    // Pages without text: no file and no section of a merged file.
    QList<ExportSkip> skipped;
    // Files written beside the result that it names (a dewarped page's
    // image named by hOCR or ALTO), where they are once in place.
    QStringList sideFiles;

    // The closing message: "Successfully exported 3 items." and, when pages were left
    // out, "Skipped 1: a.png (recognition failed)." (translatable).
    QString summary() const;
};

// One export: writes page values through the handler of the requested
// format into one merged file ("brindlex_export_<date>-<time>.<ext>") or
// one file per source inside a new export folder of that name.
//
// Everything is written under a hidden staging folder beside the target and
// moved into place only when it is complete, so a failed or cancelled export
// leaves nothing under the final name. The cancel flag is polled before
// every page and before every file is opened or finished; a cancelled
// export removes what it wrote.
//
// A page without text (not recognised, failed, or recognised without a
// word) is left out: it gets no file of its own and no part of a merged
// file, and the outcome names it. An export of only such pages writes
// nothing and ends done with no file. Spreadsheets (CSV, XLSX) keep one row
// per image, an empty one included, so that their rows match the list.
//
// The merged file is named mergedName (the extension added when it lacks
// it) when the request gives one.
//
// The job holds values only; it runs on any thread.
class ExportJob
{
public:
    // Called before each page with the pages already started (0 for the
    // first) and the number of pages.
    using Progress = std::function<void(int cur, int total)>;

    ExportJob(ExportRequest request, QList<ExportPage> pages);

    ExportOutcome run(const std::atomic_bool& cancel, const Progress& progress = {}) const;

    // The file name part of a source (a file URL or a path), with its own
    // extension: what a file per source is named after.
    static QString sourceFileName(const QString& key);
    // True when the page's HTML and fields hold no visible character.
    static bool holdsNoText(const ExportPage& page);
    // name in folder, or "base(n).suffix" with the first free n.
    static QString uniqueFileName(const QString& folder, const QString& name);
    // The export's name for the current local time: "brindlex_export_%1"
    // (translatable) with the date and time as "yyyyMMdd-hhmmss".
    static QString exportName();

private:
    ExportRequest m_request;
    QList<ExportPage> m_pages;
};
