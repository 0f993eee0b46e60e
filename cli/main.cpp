// The command-line converter: the window's recognition pipeline (image list,
// recognition runs, project store, export) without a window or QML.

#include "ConvertOptions.h"
#include "ConvertSession.h"

#include "Platform.h"
#include "UnixSignalWatcher.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Tesseract's OpenMP threads would fight over the cores with the pool's
// workers; libgomp reads OMP_THREAD_LIMIT when it loads, so the program sets
// it and starts itself once more, as the window does. A value the user set
// is left alone.
void limitOpenMpThreads(char* argv[])
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
}

// Without --project the project file is thrown away at the end, so it is
// encrypted with a key of its own instead of making the user's key file.
void useThrowAwayProjectKey()
{
    if (!qEnvironmentVariableIsEmpty("IMG2TEXT_PROJECT_KEY"))
        return;
    QByteArray key(24, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 24 / 4);
    qputenv("IMG2TEXT_PROJECT_KEY", key.toBase64());
}

int usage(const QString& error)
{
    std::fprintf(stderr, "img2text-convert: %s\nTry 'img2text-convert --help' for more information.\n",
                 error.toLocal8Bit().constData());
    return ExitUsage;
}

} // namespace

int main(int argc, char* argv[])
{
    limitOpenMpThreads(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("img2text-convert"));
    // The pipeline's debug lines are for developers; QT_LOGGING_RULES still
    // turns them on.
    QLoggingCategory::setFilterRules(QStringLiteral("img2text.*.debug=false"));

    ConvertOptions options;
    QString error;
    QString text;
    switch (parseConvertOptions(QCoreApplication::arguments(), &options, &error, &text)) {
    case ParseOutcome::UsageError:
        return usage(error);
    case ParseOutcome::Help:
    case ParseOutcome::Version:
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseOutcome::Run:
        break;
    }
    if (options.project.isEmpty())
        useThrowAwayProjectKey();

    // What killed runs of either program left: working images, page folders.
    platform::removeStaleWorkingImages();

    UnixSignalWatcher signalWatcher;
    ConvertSession session(options);
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &session,
                     &ConvertSession::interrupt);
    QObject::connect(&session, &ConvertSession::finished, &app, [](int status) {
        // Worker threads may still be busy with abandoned pages and the
        // project is closed: end at once, as the window does.
        std::fflush(stdout);
        std::fflush(stderr);
        platform::terminateNow(status);
    });
    const int status = session.start();
    if (status >= 0) {
        std::fflush(stdout);
        std::fflush(stderr);
        platform::terminateNow(status);
    }
    return QCoreApplication::exec();
}
