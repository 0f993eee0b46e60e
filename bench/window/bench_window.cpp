// How long the main thread stalls while the window works: 200 images are
// added through the window and recognised on the pool while a script scrolls
// the image list and switches the current image every 30 ms. A 1 ms timer on
// the main thread records the longest gap between its ticks.
//
// Phases, each measured with the same meter:
//   idle       the window with nothing to do (the meter's own noise)
//   form       the convert settings form opens with the 200 files
//   intake     "Start": the intake thread, addItems, the new rows
//   pool only  the pool recognises while the window is left alone
//   busy       scripted scrolling and switching while the pool recognises
//   finished   the same script once every image has finished (reference)
// Printed: the longest gap and the 99th percentile of each phase, and the
// busy phase against the finished one as a ratio.
//
// bench_window [--images N] [--seconds S]   (defaults 200 images, 20 s of busy phase)

#include "AppIdentity.h"
#include "DrawnPages.h"
#include "FindNamed.h"
#include "StallMeter.h"
#include "TestProfile.h"

#include "AppContext.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "QmlTypes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Small pages of two short lines each, every page with words of its own.
QStringList makePages(const QString& dir, int count)
{
    drawnpages::PageStyle style;
    style.width = 900;
    style.height = 220;
    style.margin = 40;
    style.lineSpacing = 70.0 / 32.0;
    QStringList urls;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/page-%2.png").arg(dir).arg(i, 3, 10, QLatin1Char('0'));
        drawnpages::drawPage(drawnpages::randomLines(2, 3, unsigned(i)), style).save(path);
        urls << QUrl::fromLocalFile(path).toString();
    }
    return urls;
}

void report(const char* phase, const StallMeter& m)
{
    std::printf("%-11s longest stall %7.1f ms   99th percentile gap %6.1f ms\n", phase, m.longest(),
                m.percentile(0.99));
}

} // namespace

int main(int argc, char* argv[])
{
    int images = 200;
    int busySeconds = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--images") == 0)
            images = QByteArray(argv[i + 1]).toInt();
        if (qstrcmp(argv[i], "--seconds") == 0)
            busySeconds = QByteArray(argv[i + 1]).toInt();
    }

    const TestProfile profile(QStringLiteral("bench-window"));
    qputenv("IMG2TEXT_SERVICE_URL", "http://127.0.0.1:9");

    QGuiApplication app(argc, argv);
    setOrganizationNames();
    QTranslator translator;
    installEnglishTexts(translator);
    registerQmlTypes();

    QQmlApplicationEngine engine;
    setAppContextProperties(engine.rootContext());
    auto* model = new OcrImgModel(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("imgmodel"), model);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* win = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    spinFor(500);
    std::printf("window stall benchmark: %d images, pool of %d workers, %s\n", images,
                model->poolSize(), qgetenv("QT_QPA_PLATFORM").constData());

    // Files mode: each switch of the current image loads the editor.
    auto* filesButton = qobject_cast<QQuickItem*>(findNamed(win, "filesModeButton"));
    filesButton->setProperty("checked", true);
    spinFor(200);

    const QString pagesDir = profile.filesDir();
    QDir().mkpath(pagesDir);
    const QStringList urls = makePages(pagesDir, images);

    StallMeter meter;
    meter.start();
    spinFor(2000);
    meter.stop();
    report("idle", meter);
    const double idle = meter.longest();

    // Intake: the form opens; "Start", the intake thread, addItems.
    meter.start();
    QMetaObject::invokeMethod(win, "addImages", Q_ARG(QVariant, QVariant(urls)));
    auto* layer = findNamed(win, "settingsLayer");
    spinUntil([&] { return layer->property("item").value<QObject*>() != nullptr; }, 10000);
    spinFor(300);
    meter.stop();
    report("form", meter);
    QObject* form = layer->property("item").value<QObject*>();
    meter.start();
    QElapsedTimer intake;
    intake.start();
    QMetaObject::invokeMethod(form, "start");
    spinUntil([&] { return model->total() == images; }, 60000);
    meter.stop();
    report("intake", meter);
    std::printf("           %d rows after %lld ms\n", model->total(), static_cast<long long>(intake.elapsed()));

    auto* list = findNamed(win, "imageList");
    int step = 0;
    bool scrolling = true;
    bool switching = true;
    QTimer script;
    script.setInterval(30);
    QObject::connect(&script, &QTimer::timeout, [&] {
        ++step;
        // Scroll down and up through the whole list, and switch the image.
        const double maxY = std::max(0.0, list->property("contentHeight").toDouble()
                                              - list->property("height").toDouble());
        const int period = 200;
        const double phase = double(step % period) / period;
        const double y = (phase < 0.5 ? phase * 2 : (1 - phase) * 2) * maxY;
        if (scrolling)
            list->setProperty("contentY", y);
        if (switching && step % 3 == 0)
            win->setProperty("currentIndex", (step * 7) % images);
    });

    // The pool recognises while nobody touches the window.
    meter.start();
    spinFor(5000);
    meter.stop();
    report("pool only", meter);

    meter.start();
    script.start();
    QElapsedTimer busy;
    busy.start();
    spinUntil([&] { return model->totalFinished() == model->total(); }, busySeconds * 1000);
    script.stop();
    meter.stop();
    const int finishedDuringBusy = model->totalFinished();
    report("busy", meter);
    const double busyStall = meter.longest();
    std::printf("           %d of %d images recognised in %.1f s while scrolling\n",
                finishedDuringBusy, images, busy.elapsed() / 1000.0);

    // Let the rest finish, then the same script on an idle pool.
    spinUntil([&] { return model->totalFinished() == model->total(); }, 600000);
    meter.start();
    script.start();
    spinFor(5000);
    script.stop();
    meter.stop();
    report("finished", meter);
    const double finished = meter.longest();

    // Which of the two costs more: scrolling alone, switching alone.
    switching = false;
    meter.start();
    script.start();
    spinFor(5000);
    script.stop();
    meter.stop();
    report("scroll", meter);
    switching = true;
    scrolling = false;
    meter.start();
    script.start();
    spinFor(5000);
    script.stop();
    meter.stop();
    report("switch", meter);

    std::printf("ratio busy/finished longest stall: %.2f   busy/idle: %.2f\n",
                finished > 0 ? busyStall / finished : 0.0, idle > 0 ? busyStall / idle : 0.0);
    std::fflush(stdout);
    OcrProjectDb::instance(false)->closeProject();
    return 0;
}
