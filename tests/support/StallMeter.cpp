/*
 * Measures event-loop stalls. A precise 1 ms timer calls record() on each tick, and record()
 * stores the time since the previous tick, so a long gap means the loop did not run. start()
 * resets the state and the clock; stop() closes the last gap.
 */
#include "StallMeter.h"

#include <QCoreApplication>

#include <algorithm>

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { record(m_clock.nsecsElapsed()); });
}

void StallMeter::start()
{
    m_gaps.clear();
    m_longest = 0;
    m_longestEnd = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

double StallMeter::stop()
{
    record(m_clock.nsecsElapsed());
    m_timer.stop();
    return m_longest;
}

double StallMeter::percentile(double p) const
{
    if (m_gaps.empty())
        return 0;
    std::vector<double> sorted = m_gaps;
    std::sort(sorted.begin(), sorted.end());
    // The index is p times the last index, rounded down: 11 gaps with p 0.9 give sorted index 9. A
    // p above 1 is clamped to the largest gap.
    return sorted[std::min(sorted.size() - 1, size_t(p * (sorted.size() - 1)))];
}

void StallMeter::record(qint64 now)
{
    const double gap = (now - m_last) / 1e6;
    m_gaps.push_back(gap);
    if (gap > m_longest) {
        m_longest = gap;
        // Kept in ms since start(), and it marks the end of the gap, not its beginning.
        m_longestEnd = now / 1e6;
    }
    m_last = now;
}

void spinUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}
