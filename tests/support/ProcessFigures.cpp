/*
 * Measures the benchmark's process. runChildFigures runs this binary again and parses its standard
 * output into figures. statusKiB reads /proc/self/status and cpuSeconds calls getrusage, both for
 * the calling process.
 */
#include "ProcessFigures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstring>

#include <sys/resource.h>

ChildFigures runChildFigures(const QStringList& args, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    ChildFigures values;
    // Waits without a time limit; any failure returns the empty map.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Only lines with exactly two space-separated fields count. Others, such as the empty one
        // after the final newline, are skipped.
        if (parts.size() == 2)
            values[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return values;
}

long statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
