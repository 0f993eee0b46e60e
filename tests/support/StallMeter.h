#pragma once

// What a user feels of the main thread: the gaps between the ticks of a
// 1 ms timer on it, while the program works. Used by the window
// benchmarks; the main thread must run its event loop (spinFor, spinUntil)
// for the timer to tick.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <vector>

class StallMeter
{
public:
    StallMeter();

    void start();
    // Stops the timer; the gap up to now counts as well. Returns the longest gap.
    double stop();

    // The longest gap in ms, when it ended in ms since start(), and the gap
    // in ms that the share p (0 to 1) of all gaps do not exceed.
    double longest() const { return m_longest; }
    double longestEnd() const { return m_longestEnd; }
    double percentile(double p) const;

private:
    void record(qint64 now);

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
    double m_longestEnd = 0;
    std::vector<double> m_gaps;
};

// Runs the event loop until done() holds or limitMs have passed.
void spinUntil(const std::function<bool()>& done, int limitMs);

// Runs the event loop for ms milliseconds.
void spinFor(int ms);
