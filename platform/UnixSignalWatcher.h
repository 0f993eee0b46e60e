#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a
// session logout or a Ctrl+C ends the program through the same orderly exit
// as closing its window (the open project is closed first). The handler only
// writes a byte to a pipe; everything else happens in the event loop.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);

    // Holds the three signals back until a watcher exists. Called first in
    // main(): a logout during start-up then ends the program through the
    // orderly exit instead of killing it half-way (a held signal is
    // delivered when the watcher unblocks it).
    static void holdTerminationSignals();

signals:
    void terminationRequested();

private:
    static void handleSignal(int signum);
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};
