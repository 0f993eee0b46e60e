#pragma once

// What benchmarks measure of a process: memory and CPU time of this process
// and of its children. Memory is measured in child processes of their own,
// so that every measurement starts from a fresh process; a child prints its
// figures as "key value" lines on its standard output.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>

using ChildFigures = std::map<QString, double>;

// Runs this program again with args and the environment, its error output
// passed through; returns the figures it printed, or none when it could not
// start, crashed or exited with a status other than 0.
ChildFigures runChildFigures(const QStringList& args,
                             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Kibibytes of a line of /proc/self/status, key with its colon ("VmHWM:");
// -1 when there is no such line.
long statusKiB(const char* key);

// CPU seconds, user and system, of this process (RUSAGE_SELF) or of its
// children that have ended and been waited for (RUSAGE_CHILDREN).
double cpuSeconds(int who);
