#pragma once

#include "PageOutcome.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

// Progress of a conversion on standard error: on a terminal one bar redrawn
// in place (pages done, failures, an estimate of the time left), otherwise
// one plain line per finished page. Quiet mode prints no progress, but every
// failure, warning and message is printed in either mode.
class ProgressReporter
{
public:
    ProgressReporter(int total, bool quiet, bool terminal, FILE* out = stderr);

    void pageFinished(const PageOutcome& outcome);
    // A line of its own (the bar is redrawn below it).
    void message(const QString& text);
    // Ends the bar's line.
    void finish();

    int done() const { return m_done; }
    int failed() const { return m_failed; }
    // Pages recognised with a warning.
    int warned() const { return m_warned; }

private:
    void drawBar();
    void clearBar();
    QString timeLeft() const;

    int m_total;
    bool m_quiet;
    bool m_terminal;
    FILE* m_out;
    int m_done = 0;
    int m_failed = 0;
    int m_warned = 0;
    bool m_barShown = false;
    QElapsedTimer m_clock;
};
