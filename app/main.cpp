// Entry point: prepares the GUI application and the QML engine, runs the
// event loop and, when the main window closes, closes the open project and
// ends the process at once.

#include "AppContext.h"
#include "AppIdentity.h"
#include "AppFolderMigration.h"
#include "AppFolders.h"
#include "HeapUpkeep.h"
#include "OrderlyQuit.h"
#include "Platform.h"
#include "QmlTypes.h"
#include "UnixSignalWatcher.h"

#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "lexicrate.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTranslator>
#include <QUrl>

#include <cstdlib>
#include <unistd.h>

namespace {

const char kMainQml[] = "qrc:/main.qml";

// Tesseract runs each recognition with OpenMP threads; several recognitions
// run at once on the image list's pool, and their OpenMP threads then fight
// over the cores (measured 2 to 4 times slower than one thread each).
// libgomp reads OMP_THREAD_LIMIT when it is loaded, before main() runs, so
// the program sets it and starts itself again once. A value the user set
// is left alone; if the restart fails the program runs with the default.
void limitOpenMpThreads(char* argv[])
{
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
}

void copyBaseLanguageData()
{
    const QDir tdata = tdataDir();
    for (const char* name : {"eng.traineddata", "osd.traineddata"}) {
        const QString target = tdata.absoluteFilePath(QString::fromLatin1(name));
        // Only existence counts: a damaged file that is present stays as it is.
        if (!QFileInfo::exists(target))
            lexicrate_copy(QStringLiteral(":/") + QString::fromLatin1(name), target);
    }
}

// Publishes the one image list as "imgmodel"; it lives until the process
// ends. Its constructor reads the language choice and sizes its pool.
void publishImageModel(QQmlContext* context)
{
    auto* model = new OcrImgModel;
    // Memory the list and the images freed goes back to the system.
    new HeapUpkeep(model, model);
    context->setContextProperty(QStringLiteral("imgmodel"), model);
}

// Closes the open project (manifest, log checkpoint, close) if there is one,
// without opening a new one. Recognition runs still writing are waited for;
// later ones find the store closed.
void closeOpenProject()
{
    OcrProjectDb::instance(false)->closeProject();
}

} // namespace

int main(int argc, char* argv[])
{
    UnixSignalWatcher::holdTerminationSignals();
    limitOpenMpThreads(argv);
    HeapUpkeep::tuneAllocator();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);
    setOrganizationNames();
    QGuiApplication::setApplicationName(QString::fromLatin1(kAppId));

    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app,
                     &quitThroughWindows);

    registerQmlTypes();
    // Recognised texts go to the project as they come; an image that is not
    // among the ones just used lets its text go then, so a long list keeps
    // memory flat.
    OcrImgItem::setReleaseAfterSave(true);

    QTranslator translator;
    installEnglishTexts(translator);

    // Earlier versions kept everything in a Windows-style folder below home.
    AppFolderMigration::run();
    copyBaseLanguageData();
    // Working images of pages a crash interrupted would otherwise stay.
    platform::removeStaleWorkingImages();
    // Empty project files of killed starts and converter runs' throw-away
    // projects and language folders that no living process holds.
    OcrProjectDb::removeAbandonedFiles();

    QQmlApplicationEngine engine;
    const QUrl mainUrl(QString::fromLatin1(kMainQml));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [mainUrl](QObject* root, const QUrl& url) {
            if (!root && url == mainUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);

    setAppContextProperties(engine.rootContext());
    publishImageModel(engine.rootContext());
    engine.load(mainUrl);

    QGuiApplication::exec();

    // NOTE: the status of the event loop is not used; the process always ends
    // here, at once and with 0, also when the main window failed to load.
    closeOpenProject();
    platform::terminateNow(0);
}
