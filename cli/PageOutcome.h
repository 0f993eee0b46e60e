#pragma once

#include <QString>

// How one page of a conversion ended, as the progress and the JSON lines
// report it.
struct PageOutcome
{
    enum State { Recognised, Failed, Stopped, Skipped };

    QString path;             // the file the user gave (the PDF for a page of one)
    int page = 1;             // page number within a PDF document; 1 for an image
    bool pdfPage = false;     // the page was rendered from a PDF document
    State state = Stopped;
    QString error;            // the failure text, empty otherwise
    QString warning;          // what to know about a recognised page, empty when nothing
    double seconds = 0;       // from the start of its recognition to its end
    double confidence = -1;   // mean word confidence, -1 when no word was found
    qint64 peakMemoryKiB = -1; // the process's peak resident memory so far, -1 when unknown
    QString shard;            // "K/N" of a process taking a share of the pages, else empty

    QString stateName() const
    {
        switch (state) {
        case Recognised:
            return QStringLiteral("ok");
        case Failed:
            return QStringLiteral("failed");
        case Skipped:
            return QStringLiteral("skipped");
        case Stopped:
            break;
        }
        return QStringLiteral("stopped");
    }
    QString label() const
    {
        return pdfPage ? QStringLiteral("%1 page %2").arg(path).arg(page) : path;
    }
};

// One JSON object on one line: path, page, state, error, warning, seconds,
// confidence, and peakMemoryKiB and shard when known.
QByteArray pageJsonLine(const PageOutcome& outcome);
