// Closing the main window while images are being recognised and while the
// update check is still waiting for its service: the event loop ends at
// once, the program's exit sequence (close the project, end the process with
// status 0) runs, and the project file keeps every image that was written.
//
// The window runs in a child process (this executable started again with
// WINDOW_CLOSE_CHILD set), which ends the way the program ends.

#include "AppContext.h"
#include "AppFolders.h"
#include "AppIdentity.h"
#include "LoopbackHttpServer.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "Platform.h"
#include "FindNamed.h"
#include "QmlTypes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cstdio>

namespace {

const int kImages = 8;

bool spinUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void say(const char* text, int a = -1, int b = -1)
{
    std::printf("%s %d %d\n", text, a, b);
    std::fflush(stdout);
}

// The child: the window set up as the program sets it up; the images are
// added through the window; the window is closed by its close button while
// some are still being recognised; then the program's exit sequence.
int childMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    setOrganizationNames();
    registerQmlTypes();
    QTranslator translator;
    installEnglishTexts(translator);
    QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")));

    QQmlApplicationEngine engine;
    setAppContextProperties(engine.rootContext());
    auto* model = new OcrImgModel;
    engine.rootContext()->setContextProperty(QStringLiteral("imgmodel"), model);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 3;
    auto* win = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    findNamed(win, "filesModeButton")->setProperty("checked", true);

    const QStringList urls = QString::fromLocal8Bit(qgetenv("WINDOW_CLOSE_URLS")).split(QLatin1Char('\n'));
    QMetaObject::invokeMethod(win, "addImages", Q_ARG(QVariant, QVariant(urls)));
    QObject* layer = findNamed(win, "settingsLayer");
    if (!spinUntil([&] { return layer->property("item").value<QObject*>() != nullptr; }, 20000))
        return 4;
    QMetaObject::invokeMethod(layer->property("item").value<QObject*>(), "start");
    if (!spinUntil([&] { return model->total() == urls.size() && model->totalFinished() >= 1; }, 120000))
        return 5;
    say("finished-before-close", model->totalFinished(), model->total());

    auto* close = qobject_cast<QQuickItem*>(findNamed(win, "closeButton"));
    const QPoint at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
    // Pressed once the event loop runs, which the closing window then ends.
    QTimer::singleShot(0, win, [win, at] { QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, at); });
    QGuiApplication::exec();
    say("loop-ended", model->totalFinished(), model->total());
    // The program's exit sequence.
    OcrProjectDb::instance(false)->closeProject();
    platform::terminateNow(0);
}

QString textPage(const QString& dir, int i)
{
    QImage page(1400, 900, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 16; ++line)
        p.drawText(50, 60 + 50 * line, QStringLiteral("Page %1 line %2 with several words of text").arg(i).arg(line));
    p.end();
    const QString path = QStringLiteral("%1/close-%2.png").arg(dir).arg(i);
    page.save(path);
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

class TestWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void closingWhileRecognisingEndsAtOnceAndKeepsTheProject()
    {
        // GIVEN a profile, pages to recognise and an update service that never answers
        QTemporaryDir home, tmp;
        LoopbackHttpServer server([](const LoopbackHttpServer::Request&, LoopbackHttpServer::Responder& r) {
            r.stall(120000);
        });
        QVERIFY(server.listen());
        QDir().mkpath(home.path() + "/pages");
        QStringList urls;
        for (int i = 0; i < kImages; ++i)
            urls << textPage(home.path() + "/pages", i);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WINDOW_CLOSE_CHILD", "1");
        env.insert("WINDOW_CLOSE_URLS", urls.join('\n'));
        env.insert("HOME", home.path());
        env.insert("TMPDIR", tmp.path());
        env.insert("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
        env.insert("IMG2TEXT_SERVICE_URL", QString::fromLatin1(server.url("")));
        child.setProcessEnvironment(env);

        // WHEN the child closes its window while images are still recognised
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QVERIFY2(child.waitForFinished(300000), "the program did not end after its window closed");
        const QByteArray out = child.readAllStandardOutput();
        server.release();

        // THEN the process ended normally with status 0 after the loop ended
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("finished-before-close"), out.constData());
        QVERIFY2(out.contains("loop-ended"), out.constData());
        const QList<QByteArray> before = out.mid(out.indexOf("finished-before-close")).split('\n').first().split(' ');
        const int finishedBeforeClose = before.value(1).toInt();
        QVERIFY(finishedBeforeClose >= 1);

        // AND the project file opens and holds every image, the finished ones with their text
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
        const QStringList projects = projectsDir().entryList({"*.brindpro"}, QDir::Files);
        QCOMPARE(projects.size(), 1);
        OcrImgModel reopened;
        const QString error = reopened.loadProject(projectsDir().absoluteFilePath(projects.first()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(reopened.total(), kImages);
        int withText = 0;
        for (int i = 0; i < reopened.total(); ++i) {
            if (reopened.item(i)->isSuc() && reopened.item(i)->htmlResult().contains(QLatin1String("line")))
                ++withText;
        }
        QVERIFY2(withText >= finishedBeforeClose, qPrintable(QStringLiteral("%1 < %2").arg(withText).arg(finishedBeforeClose)));
        OcrProjectDb::instance(false)->closeProject();
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("WINDOW_CLOSE_CHILD"))
        return childMain(argc, argv);
    QGuiApplication app(argc, argv);
    TestWindowClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_close.moc"
