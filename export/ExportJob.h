#pragma once

#include "ExportPage.h"
#include "ExportRequest.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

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
// The job holds values only; it runs on any thread.
class ExportJob
{
public:
    // Called before each page with the pages already started (0 for the
    // first) and the number of pages.
    using Progress = std::function<void(int cur, int total)>;

    ExportJob(ExportRequest request, QList<ExportPage> pages);

    ExportOutcome run(const std::atomic_bool& cancel, const Progress& progress = {}) const;

    // name in folder, or "base(n).suffix" with the first free n.
    static QString uniqueFileName(const QString& folder, const QString& name);
    // The export's name for the current local time: "brindlex_export_%1"
    // (translatable) with the date and time as "yyyyMMdd-hhmmss".
    static QString exportName();

private:
    ExportRequest m_request;
    QList<ExportPage> m_pages;
};
