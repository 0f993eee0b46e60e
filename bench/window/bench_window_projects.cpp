// How long the main thread stalls while the window works on saved projects
// of different sizes. Projects of 100, 1,000 and (with --large) 5,000
// recognised items are built through the program's own store: each item a
// page of 300 words in 40 lines with 20 list-mode fields. For each project:
//
//   load        loading it until the image list is drawn (time and stall)
//   switch      switching the current image ten times in files mode
//   image list  scrolling the image list
//   list step   scrolling list mode one line at a time
//   list page   scrolling list mode one page at a time
//   recents     opening the Recent Projects form
//
// A 1 ms timer on the main thread records the longest gap between its ticks.
// Every figure is printed beside the same figure of the 100-item project.
//
//   usable      from Load until the window is usable (and the longest stall
//               until then): the load mask gone,
//               the list showing its first rows (the rest may still be
//               coming in), the first image shown with its
//               text in the editor
//   memory      resident memory once the list is drawn, the peak while this
//               project was loaded and used (the high-water mark is reset
//               before each project), and memory once the details are in
//
// Each size is measured in a window process of its own (the program runs
// itself with --window), after a load of a small project that compiles and
// caches the window's parts, so that what one project leaves in memory does
// not count against the next.
//
// bench_window_projects [--large] [--sizes 1000,5000,20000] [--keep DIR]

#include "AppIdentity.h"
#include "DrawnPages.h"
#include "FindNamed.h"
#include "StallMeter.h"

#include "AppContext.h"
#include "AppFolders.h"
#include "HeapUpkeep.h"
#include "ItemStore.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "QmlTypes.h"
#include "Sqlite3DB.h"
#include "Sqlite3Record.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const QStringList kWords = {"invoice", "total", "amount", "paid", "order", "number", "customer",
                            "address", "date", "price", "tax", "sum", "delivery", "account"};

// 300 words in 40 lines, with a wide gap in every second line.
TesseractResults pageResults(int seed)
{
    std::vector<TesseractWord> words;
    int n = 0;
    for (int line = 0; line < 40; ++line) {
        const int count = line < 20 ? 8 : 7;
        int x = 100;
        for (int w = 0; w < count; ++w, ++n) {
            TesseractWord word;
            word.text = kWords[(n * 7 + seed) % kWords.size()].toStdString();
            word.left = x;
            word.top = 120 + line * 52;
            word.right = x + 110;
            word.bottom = word.top + 36;
            word.confidence = (n + seed) % 11 == 0 ? 71.5f : 93.25f;
            words.push_back(word);
            x += (line % 2 == 0 && w == 3) ? 400 : 130;
        }
    }
    TesseractResults results;
    results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
    return results;
}

// Eight A5 pages at 200 dpi of 40 lines of 8 words, as colour JPEGs.
QStringList makePageImages(const QString& dir)
{
    drawnpages::PageStyle style;
    style.width = 1654;
    style.height = 2339;
    style.pixelSize = 30;
    style.lineSpacing = 52.0 / 30.0;
    style.dotsPerInch = 200;
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        const QString path = QStringLiteral("%1/page-%2.jpg").arg(dir).arg(i);
        const QImage page = drawnpages::drawPage(drawnpages::randomLines(40, 8, unsigned(i)), style);
        page.convertToFormat(QImage::Format_RGB32).save(path, "JPG", 85);
        paths << path;
    }
    return paths;
}

// A project of count recognised items in the projects folder; returns its
// path. The rows are the ones ItemStore writes, written in transactions of
// 500 items, so that a project of 20,000 items is built in reasonable time.
QString buildProject(int count, const QStringList& pages, const QString& dir)
{
    OcrProjectDb* store = OcrProjectDb::instance(false);
    store->openProject(QString());
    const QString path = store->filePath();
    OcrImgModel settings;
    ItemStore::saveModel(store, &settings);
    const int chunk = 500;
    for (int first = 0; first < count; first += chunk) {
        QList<OcrProjectDb::ItemRow> rows;
        QList<QList<OcrProjectDb::FieldRow>> fieldLists;
        for (int i = first; i < std::min(count, first + chunk); ++i) {
            const QString file =
                QStringLiteral("%1/p%2-%3.jpg").arg(dir).arg(count).arg(i, 5, 10, QLatin1Char('0'));
            ::link(QFile::encodeName(pages[i % pages.size()]).constData(), QFile::encodeName(file).constData());
            OcrImgItem item;
            item.setSrc(QUrl::fromLocalFile(file).toString());
            item.setOrgSrc(item.src());
            TesseractResults results = pageResults(i);
            item.setHtmlResult(QString::fromStdString(tesseract_results2html(results)));
            item.setResults(std::move(results));
            item.setIsRunning(false);
            item.setIsSuc(true);
            OcrProjectDb::ItemRow row;
            row.src = item.src();
            row.orgSrc = item.orgSrc();
            row.isSuc = true;
            row.html = item.htmlResult();
            row.ocrres = item.serializeResults();
            rows << row;
            QList<OcrProjectDb::FieldRow> fields;
            for (int f = 0; f < 20; ++f) {
                OcrProjectDb::FieldRow field;
                field.text = kWords[(i + f) % kWords.size()] + QLatin1Char(' ') + kWords[(i * 3 + f) % kWords.size()];
                field.conf = (f + i) % 9 == 0 ? 80 : 100;
                fields << field;
            }
            fieldLists << fields;
        }
        store->withConnection([&](Sqlite3DB& db) {
            OcrProjectDb::inTransaction(db, [&] {
                for (int k = 0; k < rows.size(); ++k) {
                    const OcrProjectDb::ItemRow& row = rows.at(k);
                    Sqlite3Record record;
                    record.set(QStringLiteral("src"), row.src);
                    record.set(QStringLiteral("org_src"), row.orgSrc);
                    record.set(QStringLiteral("is_running"), false);
                    record.set(QStringLiteral("is_suc"), true);
                    record.set(QStringLiteral("err"), QString());
                    record.set(QStringLiteral("page_dewarp"), false);
                    record.set(QStringLiteral("detect_tables"), false);
                    record.set(QStringLiteral("html"), row.html);
                    record.set(QStringLiteral("mainlang"), QString());
                    record.set(QStringLiteral("otherlangs"), QString());
                    record.set(QStringLiteral("ocrres"), row.ocrres);
                    record.set(QStringLiteral("turn"), 0);
                    record.set(QStringLiteral("turn_by_user"), false);
                    db.execute(buildInsert(record, QStringLiteral("ocritem"), QStringLiteral("insert into")));
                    const int rowid = OcrProjectDb::rowidIn(db, row.src);
                    const QList<OcrProjectDb::FieldRow>& fields = fieldLists.at(k);
                    for (int f = 0; f < fields.size(); ++f)
                        OcrProjectDb::storeField(db, rowid, f, fields.at(f).text, fields.at(f).conf);
                }
            });
        });
    }
    store->closeProject();
    return path;
}

struct Figures
{
    double loadMs = 0, drawnMs = 0, usableMs = 0, usableCpuMs = 0, usableStall = 0, loadStall = 0, switchStall = 0, listStall = 0, stepStall = 0,
           pageStall = 0, recentsStall = 0;
    // The window's resident memory once the list is drawn, and its peak so far (MiB).
    double residentMiB = 0, peakMiB = 0, settledMiB = 0, endPeakMiB = 0;
};

// The process's CPU time so far (all threads, user and system), in ms: on a
// machine shared with other work it tells the work apart from the waiting.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Resets the high-water mark of resident memory (VmHWM) to the present.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The text shown in the result editor, empty when none is.
QString editorText(QQuickWindow* win)
{
    QObject* editor = findNamed(win, "resultEditor");
    if (!editor)
        return QString();
    auto* textEdit = editor->property("textEdit").value<QObject*>();
    return textEdit ? textEdit->property("text").toString() : QString();
}

// A "VmRSS" or "VmHWM" line of /proc/self/status, in MiB.
double statusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Waits until the window has drawn a frame after this call.
void waitForFrame(QQuickWindow* win)
{
    bool swapped = false;
    auto c = QObject::connect(win, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    win->update();
    spinUntil([&] { return swapped; }, 2000);
    QObject::disconnect(c);
}

// Scrolls flickable by step pixels every interval ms for ms milliseconds,
// back to the top when it reaches the end.
double scrollStall(QObject* flickable, double step, int interval, int ms)
{
    StallMeter meter;
    meter.start();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const double maxY = std::max(0.0, flickable->property("contentHeight").toDouble()
                                              - flickable->property("height").toDouble());
        double y = flickable->property("contentY").toDouble() + step;
        if (y > maxY)
            y = 0;
        flickable->setProperty("contentY", y);
        spinFor(interval);
    }
    return meter.stop();
}

// Loads the project at path and measures; with onlyLoad, stops once the
// window is usable.
Figures measure(QQuickWindow* win, OcrImgModel* model, const QString& path, int count, bool onlyLoad = false)
{
    Figures f;
    auto* filesButton = findNamed(win, "filesModeButton");
    filesButton->setProperty("checked", true);
    spinFor(300);

    // Load, the way the Recent Projects form does.
    win->setProperty("currentIndex", -1);
    spinFor(300);
    // Looked up before the clock starts: a search of the window's objects
    // is the benchmark's work, not the window's.
    auto* list = findNamed(win, "imageList");
    auto* mask = findNamed(win, "projectLoadMask");
    resetPeak();
    StallMeter meter;
    meter.start();
    QElapsedTimer t;
    t.start();
    const double cpuAtLoad = cpuMs();
    // Usable: the load mask gone, the list showing rows, the first image
    // shown with its text in the editor. The rest of the list may still be
    // coming in.
    QPointer<QObject> image;
    QPointer<QObject> editor;
    QElapsedTimer searched;
    auto usable = [&] {
        if (mask && mask->property("running").toBool())
            return false;
        if (list->property("count").toInt() <= 0)
            return false;
        if (win->property("currentIndex").toInt() < 0)
            win->setProperty("currentIndex", 0);
        // Looked for again at most every 50 ms until the image is shown: a
        // search of the whole window on every turn of the loop is a stall
        // of the benchmark's own, and it starves the window's incubation of
        // the image pane (which is made anew for every image shown, the old
        // one going later).
        const bool shown = image && editor && image->property("status").toInt() == 1;
        if (!shown && (!searched.isValid() || searched.elapsed() >= 50)) {
            searched.start();
            image = findNamed(win, "centerImage");
            editor = findNamed(win, "resultEditor");
        }
        if (!image || !editor || image->property("status").toInt() != 1)
            return false;
        auto* textEdit = editor->property("textEdit").value<QObject*>();
        return textEdit && !textEdit->property("text").toString().trimmed().isEmpty();
    };
    const bool async = model->metaObject()->indexOfMethod("loadProjectInBackground(QString)") >= 0;
    if (async) {
        QMetaObject::invokeMethod(model, "loadProjectInBackground", Q_ARG(QString, path));
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  load started after %lld ms\n", static_cast<long long>(t.elapsed()));
        spinUntil(usable, 120000);
    } else {
        QString error;
        QMetaObject::invokeMethod(model, "loadProject", Q_RETURN_ARG(QString, error), Q_ARG(QString, path));
        spinUntil(usable, 10000);
    }
    f.usableMs = t.elapsed();
    f.usableCpuMs = cpuMs() - cpuAtLoad;
    f.usableStall = meter.longest();
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        std::printf("  usable after %.0f ms (image status %d, %d characters of text shown, %d rows in)\n",
                    f.usableMs, image ? image->property("status").toInt() : -1, int(editorText(win).size()),
                    list->property("count").toInt());
    }
    // The rest of the list comes in while the window is in use.
    spinUntil([&] { return !model->property("loading").toBool(); }, 120000);
    f.loadMs = t.elapsed();
    spinUntil([&] { return list->property("count").toInt() == count; }, 60000);
    waitForFrame(win);
    f.drawnMs = t.elapsed();
    f.loadStall = meter.stop();
    f.residentMiB = statusMiB("VmRSS:");
    f.peakMiB = statusMiB("VmHWM:");
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        std::printf("  loaded after %.0f ms, drawn after %.0f ms, longest stall %.0f ms ended at %.0f ms\n", f.loadMs,
                    f.drawnMs, meter.longest(), meter.longestEnd());
    if (model->total() != count)
        std::printf("  warning: %d of %d items loaded\n", model->total(), count);
    if (onlyLoad)
        return f;
    spinFor(1000);

    // Ten switches of the current image, each until its page is shown.
    meter.start();
    for (int k = 1; k <= 10; ++k) {
        win->setProperty("currentIndex", (k * 37) % count);
        spinUntil([&] {
            QObject* image = findNamed(win, "centerImage");
            return image && image->property("status").toInt() == 1;
        }, 3000);
        spinFor(100);
    }
    f.switchStall = meter.stop();

    f.listStall = scrollStall(list, 125, 16, 2000);
    list->setProperty("contentY", 0);

    auto* listButton = findNamed(win, "listModeButton");
    listButton->setProperty("checked", true);
    auto* listLoader = findNamed(win, "listLoader");
    spinUntil([&] { return listLoader->property("item").value<QObject*>() != nullptr; }, 10000);
    spinFor(1000);
    QObject* listView = listLoader->property("item").value<QObject*>();
    QObject* lineList = listView->property("lineList").value<QObject*>();
    if (!lineList) {
        std::printf("  list mode shows no list\n");
        return f;
    }
    f.stepStall = scrollStall(lineList, 25, 16, 2000);
    f.pageStall = scrollStall(lineList, lineList->property("height").toDouble(), 50, 2000);
    lineList->setProperty("contentY", 0);
    filesButton->setProperty("checked", true);
    spinFor(500);
    f.settledMiB = statusMiB("VmRSS:");

    meter.start();
    QVariant form;
    QMetaObject::invokeMethod(win, "openRecentProjects", Q_RETURN_ARG(QVariant, form));
    spinFor(500);
    f.recentsStall = meter.stop();
    if (QObject* popup = form.value<QObject*>())
        QMetaObject::invokeMethod(popup, "close");
    spinFor(300);
    f.endPeakMiB = statusMiB("VmHWM:");
    return f;
}

// The figures in the order of the "figures" line a window process prints
// for its parent, with the table's names.
struct FigureName
{
    const char* name;
    double Figures::*field;
};
const FigureName kFigureNames[] = {
    {"load time", &Figures::loadMs},
    {"list drawn after", &Figures::drawnMs},
    {"usable after", &Figures::usableMs},
    {"CPU ms until usable", &Figures::usableCpuMs},
    {"stall: until usable", &Figures::usableStall},
    {"stall: loading", &Figures::loadStall},
    {"stall: switch x10", &Figures::switchStall},
    {"stall: image list", &Figures::listStall},
    {"stall: list step", &Figures::stepStall},
    {"stall: list page", &Figures::pageStall},
    {"stall: recents open", &Figures::recentsStall},
    {"resident MiB, loaded", &Figures::residentMiB},
    {"peak MiB at load", &Figures::peakMiB},
    {"resident MiB, used", &Figures::settledMiB},
    {"peak MiB, whole use", &Figures::endPeakMiB},
};

void printTable(const std::vector<int>& sizes, std::map<int, Figures>& figures)
{
    const Figures& ref = figures[sizes.front()];
    std::printf("\nwindow on saved projects (ms; ratio to the %d-item project)\n%-22s", sizes.front(), "items");
    for (int size : sizes)
        std::printf(" %17d", size);
    std::printf("\n");
    for (const FigureName& figure : kFigureNames) {
        std::printf("%-22s", figure.name);
        for (int size : sizes) {
            const double v = figures[size].*figure.field;
            std::printf(" %9.1f (x%4.1f)", v, ref.*figure.field > 0 ? v / ref.*figure.field : 0.0);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

// Runs this program once per size, each in a window process of its own
// (--window), so that what one project leaves in memory does not count
// against the next; reads their figures back and prints the table.
int runEachInOwnProcess(const char* self, const std::vector<int>& sizes, const QString& keep)
{
    std::map<int, Figures> figures;
    for (int size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(self),
                    {QStringLiteral("--window"), QStringLiteral("--sizes"), QString::number(size),
                     QStringLiteral("--keep"), keep});
        if (!child.waitForStarted(10000)) {
            std::printf("the window process for %d items did not start\n", size);
            return 1;
        }
        child.waitForFinished(-1);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("figures ")) {
                if (!line.isEmpty())
                    std::printf("%s\n", line.constData());
                continue;
            }
            const QList<QByteArray> values = line.mid(8).split(' ');
            Figures f;
            int k = 0;
            for (const FigureName& figure : kFigureNames)
                f.*figure.field = values.value(++k).toDouble();
            figures[values.value(0).toInt()] = f;
        }
        std::fflush(stdout);
        if (!figures.count(size)) {
            std::printf("the window process for %d items gave no figures (exit %d)\n", size, child.exitCode());
            return 1;
        }
    }
    printTable(sizes, figures);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<int> sizes = {100, 1000};
    // --window: measure in this process (the parent runs one per size).
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--large") == 0)
            sizes.push_back(5000);
        if (qstrcmp(argv[i], "--window") == 0)
            window = true;
        if (qstrcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            sizes.clear();
            for (const QByteArray& s : QByteArray(argv[i + 1]).split(','))
                sizes.push_back(s.toInt());
        }
    }

    // --keep DIR keeps the profile with its projects in DIR for the next run.
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--keep") == 0)
            keep = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir tempHome, tmp;
    QDir home(keep.isEmpty() ? tempHome.path() : keep);
    QDir().mkpath(home.path());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
    qputenv("IMG2TEXT_SERVICE_URL", "http://127.0.0.1:9");

    HeapUpkeep::tuneAllocator();
    QGuiApplication app(argc, argv);
    setOrganizationNames();
    QTranslator translator;
    installEnglishTexts(translator);
    registerQmlTypes();
    OcrImgItem::setReleaseAfterSave(true);

    const QString pagesDir = home.path() + QStringLiteral("/pages");
    QDir().mkpath(pagesDir);
    QStringList pages;
    for (int i = 0; i < 8; ++i)
        pages << QStringLiteral("%1/page-%2.jpg").arg(pagesDir).arg(i);
    if (!window || !QFile::exists(pages.last()))
        pages = makePageImages(pagesDir);
    std::map<int, QString> projects;
    QString warmup;
    {
        QFile kept(home.filePath(QStringLiteral("project-warmup.txt")));
        if (kept.open(QIODevice::ReadOnly)) {
            warmup = QString::fromUtf8(kept.readAll());
        } else {
            warmup = buildProject(100, pages, pagesDir);
            if (kept.open(QIODevice::WriteOnly))
                kept.write(warmup.toUtf8());
        }
    }
    for (int size : sizes) {
        QElapsedTimer t;
        t.start();
        QFile kept(home.filePath(QStringLiteral("project-%1.txt").arg(size)));
        if (kept.open(QIODevice::ReadOnly)) {
            projects[size] = QString::fromUtf8(kept.readAll());
            continue;
        }
        projects[size] = buildProject(size, pages, pagesDir);
        if (kept.open(QIODevice::WriteOnly))
            kept.write(projects[size].toUtf8());
        std::printf("built a project of %d items in %.1f s\n", size, t.elapsed() / 1000.0);
    }
    if (!window) {
        std::fflush(stdout);
        return runEachInOwnProcess(argv[0], sizes, home.path());
    }

    QQmlApplicationEngine engine;
    setAppContextProperties(engine.rootContext());
    auto* model = new OcrImgModel(&engine);
    // As the program does.
    new HeapUpkeep(model, model);
    engine.rootContext()->setContextProperty(QStringLiteral("imgmodel"), model);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* win = qobject_cast<QQuickWindow*>(engine.rootObjects().first());

    // The measuring runs inside the application's event loop, as the user's
    // input does: objects the window lets go of (deleteLater) are deleted
    // by the loop turns in between, which a loop driven from main() alone
    // never does for objects let go at its own level.
    QTimer::singleShot(0, &app, [&] {
        spinFor(500);
        std::printf("the window before any project: %.1f MiB resident\n", statusMiB("VmRSS:"));

        // Once through a small project first, so that the window's parts
        // are compiled and cached before anything is measured (a small one,
        // so that what it leaves in memory does not count against the
        // first size).
        measure(win, model, warmup, 100, true);

        std::map<int, Figures> figures;
        for (int size : sizes) {
            figures[size] = measure(win, model, projects[size], size);
            std::printf("figures %d", size);
            for (const FigureName& figure : kFigureNames)
                std::printf(" %.1f", figures[size].*figure.field);
            std::printf("\n");
            std::fflush(stdout);
        }
        app.quit();
    });
    app.exec();
    OcrProjectDb::instance(false)->closeProject();
    return 0;
}
