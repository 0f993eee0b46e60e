// The command-line converter: the window's recognition pipeline (image list,
// recognition runs, project store, export) without a window or QML.

#include "ConvertOptions.h"
#include "ConvertSession.h"
#include "InputGathering.h"
#include "LanguageData.h"

#include "AppFolderMigration.h"
#include "Platform.h"
#include "UnixSignalWatcher.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>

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

// Quiet mode: the engine writes its own remarks and complaints ("Estimating
// resolution as ...", "Failed loading language ...") to standard error
// through one global setting, the file named by "debug_file", which any
// engine object sets for all; its image library has a global severity. A
// page that fails is still reported, by the converter, with its reason.
void silenceEngineMessages()
{
    tesseract::TessBaseAPI engine;
    engine.SetVariable("debug_file", "/dev/null");
    setMsgSeverity(L_SEVERITY_NONE);
    // The pipeline's own remarks for the curious; warnings stay.
    QLoggingCategory::setFilterRules(QStringLiteral("img2text.*.debug=false\nimg2text.*.info=false"));
}

// The languages a run could use: the language data files in the folders the
// converter searches (LanguageData) and the two the program carries.
int listLanguages(const QString& tessdataOption)
{
    QSet<QString> keys{QStringLiteral("eng"), QStringLiteral("osd")};
    for (const QString& folder : LanguageData::searchFolders(tessdataOption)) {
        for (const QFileInfo& file :
             QDir(folder).entryInfoList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable)) {
            keys.insert(file.completeBaseName());
        }
    }
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    for (const QString& key : qAsConst(sorted))
        std::printf("%s\n", key.toLocal8Bit().constData());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Ends the process at once (worker threads may still be busy with abandoned
// pages), after the copies of an image read from standard input are gone.
[[noreturn]] void endNow(int status)
{
    removeStdinImageFiles();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::terminateNow(status);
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
    // "-" is what standard input holds: an image (one input) or a list of
    // paths, read before the options' rules are checked.
    QFile standardInput;
    const auto readStandardInput = [&standardInput](QStringList* inputs, QString* why) {
        if (!inputs->contains(QStringLiteral("-")))
            return true;
        standardInput.open(stdin, QIODevice::ReadOnly);
        if (!expandStandardInput(inputs, &standardInput, why))
            return false;
        if (inputs->isEmpty()) {
            *why = QStringLiteral("no input: standard input held neither an image nor paths");
            return false;
        }
        return true;
    };
    switch (parseConvertOptions(QCoreApplication::arguments(), &options, &error, &text, readStandardInput)) {
    case ParseOutcome::UsageError:
        removeStdinImageFiles();
        return usage(error);
    case ParseOutcome::Help:
    case ParseOutcome::Version:
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseOutcome::ListLangs:
        AppFolderMigration::run();
        return listLanguages(options.tessdata);
    case ParseOutcome::Run:
        break;
    }
    if (options.quiet)
        silenceEngineMessages();
    if (options.project.isEmpty())
        useThrowAwayProjectKey();

    // Earlier versions kept projects and languages in a Windows-style folder
    // below home; whichever program starts first moves it.
    AppFolderMigration::run();
    // What killed runs of either program left: working images, page folders.
    platform::removeStaleWorkingImages();

    UnixSignalWatcher signalWatcher;
    ConvertSession session(options);
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &session,
                     &ConvertSession::interrupt);
    // The project is closed by then: end at once, as the window does.
    QObject::connect(&session, &ConvertSession::finished, &app, [](int status) { endNow(status); });
    const int status = session.start();
    if (status >= 0)
        endNow(status);
    return QCoreApplication::exec();
}
