#include "UnixSignalWatcher.h"

#include "PlatformLog.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
// The process that watches. A child forked by QProcess runs the handler
// until it executes its program and shares the pipe until then, so a signal
// to the whole process group would otherwise be counted twice.
pid_t g_watcherPid = 0;

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signum : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signum);
    return set;
}
} // namespace

void UnixSignalWatcher::holdTerminationSignals()
{
    const sigset_t set = terminationSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

UnixSignalWatcher::UnixSignalWatcher(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcPlatform) << "cannot watch termination signals";
        // The default actions apply then, not a signal held for ever.
        const sigset_t set = terminationSignals();
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    g_watcherPid = ::getpid();
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);

    struct sigaction action {};
    action.sa_handler = &UnixSignalWatcher::handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signum : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signum, &action, nullptr);
    // Signals held back during start-up arrive now, at the handler.
    const sigset_t set = terminationSignals();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void UnixSignalWatcher::handleSignal(int signum)
{
    // Only async-signal-safe calls here.
    if (::getpid() != g_watcherPid) {
        // A forked child that has not yet executed its program: it ends as
        // the signal's default action would end it.
        ::signal(signum, SIG_DFL);
        ::raise(signum);
        return;
    }
    const char byte = static_cast<char>(signum);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

void UnixSignalWatcher::readPipe()
{
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    emit terminationRequested();
}
