#pragma once

// Benchmarks measure memory in child processes of their own, so that every
// measurement starts from a fresh process. A child prints its figures as
// "key value" lines on its standard output.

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
