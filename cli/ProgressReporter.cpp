/*
 * Reports how each page of a conversion ended. pageJsonLine turns one PageOutcome into a compact
 * JSON line, and ProgressReporter counts the finished, failed and warned pages as pageFinished is
 * called. On a terminal it redraws one bar in place; elsewhere it prints one line per page.
 * message clears the bar, prints its own line and redraws the bar below it, so text never lands
 * inside the bar. finish ends the bar's line after the last page.
 */
#include "ProgressReporter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

QByteArray pageJsonLine(const PageOutcome& o)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("path"), o.path);
    obj.insert(QStringLiteral("page"), o.page);
    obj.insert(QStringLiteral("state"), o.stateName());
    obj.insert(QStringLiteral("error"), o.error);
    obj.insert(QStringLiteral("warning"), o.warning);
    // Seconds are rounded to milliseconds (1.23456 becomes 1.235). Confidence is rounded to one
    // decimal, and a negative value is written as null.
    obj.insert(QStringLiteral("seconds"), std::round(o.seconds * 1000) / 1000);
    obj.insert(QStringLiteral("confidence"),
               o.confidence < 0 ? QJsonValue() : QJsonValue(std::round(o.confidence * 10) / 10));
    if (!o.shard.isEmpty())
        obj.insert(QStringLiteral("shard"), o.shard);
    if (o.peakMemoryKiB >= 0)
        obj.insert(QStringLiteral("peakMemoryKiB"), o.peakMemoryKiB);
    // A compact document carries no newline of its own; the added '\n' keeps one object per line.
    return QJsonDocument(obj).toJson(QJsonDocument::Compact) + '\n';
}

namespace {
constexpr int kBarWidth = 30;
}

ProgressReporter::ProgressReporter(int total, bool quiet, bool terminal, FILE* out)
    : m_total(total)
    , m_quiet(quiet)
    , m_terminal(terminal)
    , m_out(out)
{
    m_clock.start();
    if (!m_quiet && m_terminal)
        drawBar();
}

void ProgressReporter::pageFinished(const PageOutcome& o)
{
    ++m_done;
    if (o.state == PageOutcome::Failed)
        ++m_failed;
    // Failures go through message, so they appear even in quiet mode.
    if (o.state == PageOutcome::Failed) {
        message(QStringLiteral("failed: %1: %2").arg(o.label(), o.error));
    } else if (!m_quiet && !m_terminal) {
        std::fprintf(m_out, "[%d/%d] %s %s (%.1f s)\n", m_done, m_total,
                     qPrintable(o.stateName()), qPrintable(o.label()), o.seconds);
        std::fflush(m_out);
    }
    if (o.state == PageOutcome::Recognised && !o.warning.isEmpty()) {
        ++m_warned;
        message(QStringLiteral("warning: %1: %2").arg(o.label(), o.warning));
    }
    if (!m_quiet && m_terminal)
        drawBar();
}

void ProgressReporter::message(const QString& text)
{
    clearBar();
    std::fprintf(m_out, "img2text-convert: %s\n", text.toLocal8Bit().constData());
    std::fflush(m_out);
    if (!m_quiet && m_terminal)
        drawBar();
}

void ProgressReporter::finish()
{
    if (m_barShown) {
        std::fputc('\n', m_out);
        m_barShown = false;
    }
    std::fflush(m_out);
}

QString ProgressReporter::timeLeft() const
{
    if (m_done == 0 || m_done >= m_total)
        return QStringLiteral("--:--");
    // Elapsed time is scaled by the pages left per page done: 20000 ms for 4 of 10 pages gives
    // 20000 * 6 / 4 / 1000 = 30 s, shown as "0:30".
    const qint64 left = m_clock.elapsed() * (m_total - m_done) / m_done / 1000;
    return QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

void ProgressReporter::drawBar()
{
    // A total of 0 draws a full bar instead of dividing by zero; 3 of 10 pages gives 30 * 3 / 10 =
    // 9 filled cells.
    const int filled = m_total > 0 ? kBarWidth * m_done / m_total : kBarWidth;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'));
    // "\r\033[K" moves to the start of the line and erases it, so the bar overwrites itself.
    std::fprintf(m_out, "\r\033[K[%s] %d/%d pages, %d failed, %s left", qPrintable(bar), m_done,
                 m_total, m_failed, qPrintable(timeLeft()));
    std::fflush(m_out);
    m_barShown = true;
}

void ProgressReporter::clearBar()
{
    if (m_barShown) {
        std::fputs("\r\033[K", m_out);
        m_barShown = false;
    }
}
