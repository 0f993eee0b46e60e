// An edit in the files-mode editor is stored in the project on every road
// that takes the editor or its text away, without the editor first losing
// the keyboard focus: another image, the other mode, a form, re-converting,
// closing the window with its close button, a termination signal. The last
// two run in a child process that ends the way the program ends; the
// project it leaves is then opened in the window again, as after a restart.

#include "OrderlyQuit.h"
#include "Platform.h"
#include "UnixSignalWatcher.h"
#include "WindowHarness.h"

#include <QProcess>

#include <csignal>
#include <cstdio>

namespace {

const int kRecognitionTimeout = 120000;

QQuickItem* form(QQuickWindow* win)
{
    auto* layer = findItem(win, "settingsLayer");
    return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
}

// Adds the pages through the convert settings form and waits until they are
// recognised.
bool addAndRecognise(QQuickWindow* win, OcrImgModel* model, const QStringList& urls)
{
    call(win, "addImages", urls);
    if (!QTest::qWaitFor([&] { return form(win) && form(win)->isVisible(); }, 20000))
        return false;
    QMetaObject::invokeMethod(form(win), "start");
    return QTest::qWaitFor([&] { return model->total() == urls.size()
                                        && model->totalFinished() == model->total(); },
                           kRecognitionTimeout);
}

QQuickItem* editorText(QQuickWindow* win)
{
    QQuickItem* e = findItem(win, "resultEditor");
    return e ? e->property("textEdit").value<QQuickItem*>() : nullptr;
}

// Types word at the end of the editor's text as a user does: a click into
// the text, Ctrl+End, the keys.
bool typeAtEnd(QQuickWindow* win, const QByteArray& word)
{
    if (!QTest::qWaitFor([&] { return editorText(win) != nullptr; }, 10000))
        return false;
    QQuickItem* text = editorText(win);
    clickOn(text);
    if (!QTest::qWaitFor([&] { return text->hasActiveFocus(); }, 5000))
        return false;
    QTest::keyClick(win, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(win, Qt::Key_Space);
    for (char c : word)
        QTest::keyClick(win, c);
    return text->property("text").toString().contains(QString::fromLatin1(word));
}

// The list row of the image at index (its thumbnail frame).
QQuickItem* rowFrame(QQuickWindow* win, int index)
{
    QQuickItem* list = findItem(win, "imageList");
    QQuickItem* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return nullptr;
    for (QQuickItem* row : content->childItems()) {
        if (row->property("row").toInt() == index && row->isVisible())
            return findItem(row, "thumbnailFrame");
    }
    return nullptr;
}

// The child: the window as the program sets it up, one page recognised, an
// edit typed, and then the window closed by its close button or the
// process sent a termination signal by the parent.
int childMain(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    setOrganizationNames();
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app,
                     &quitThroughWindows);
    registerQmlTypes();
    QTranslator translator;
    installEnglishTexts(translator);
    QQmlApplicationEngine engine;
    setAppContextProperties(engine.rootContext());
    auto* model = new OcrImgModel;
    engine.rootContext()->setContextProperty(QStringLiteral("imgmodel"), model);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return 3;
    auto* win = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!QTest::qWaitForWindowExposed(win))
        return 4;
    // List mode is the one selected at start; files mode is one press away.
    QTest::qWaitFor([&] { return win->property("listMode").toBool(); }, 5000);
    clickOn(findItem(win, "filesModeButton"));
    if (!QTest::qWaitFor([&] { return !win->property("listMode").toBool(); }, 5000))
        return 4;
    const QString url = QString::fromLocal8Bit(qgetenv("WINDOW_EDITS_URL"));
    if (!addAndRecognise(win, model, {url}))
        return 5;
    if (!typeAtEnd(win, qgetenv("WINDOW_EDITS_WORD"))) {
        QQuickItem* text = editorText(win);
        qWarning("typing failed: list mode %d, current %d, success %d (%s)",
                 win->property("listMode").toBool(), win->property("currentIndex").toInt(),
                 model->item(0)->isSuc(), qPrintable(model->item(0)->errStr()));
        qWarning("typing failed: editor %d, focus %d, text %s", text != nullptr,
                 text && text->hasActiveFocus(),
                 text ? qPrintable(text->property("text").toString().right(200)) : "");
        return 6;
    }
    const QByteArray road = qgetenv("WINDOW_EDITS_ROAD");
    if (road == "close") {
        auto* close = findItem(win, "closeButton");
        QTimer::singleShot(0, win, [win, close] {
            clickOn(close);
        });
    } else if (road == "obsolete") {
        // The service now answers that this version is obsolete (the parent
        // says so with a flag file); the check is asked again and its box's
        // OK pressed.
        std::printf("edited\n");
        std::fflush(stdout);
        const QString flag = QString::fromLocal8Bit(qgetenv("WINDOW_EDITS_FLAG"));
        if (!QTest::qWaitFor([&] { return QFile::exists(flag); }, 60000))
            return 7;
        auto* check = win->findChild<QObject*>(QStringLiteral("updateCheck"));
        if (!check || !QMetaObject::invokeMethod(check, "start"))
            return 8;
        if (!QTest::qWaitFor([&] { return findItem(win, "obsoleteBox") != nullptr; }, 60000))
            return 9;
        QQuickItem* ok = findItem(findItem(win, "obsoleteBox"), "okButton");
        QTimer::singleShot(0, win, [ok] { clickOn(ok); });
    } else {
        std::printf("edited\n");
        std::fflush(stdout);
    }
    QGuiApplication::exec();
    // The program's exit sequence.
    OcrProjectDb::instance(false)->closeProject();
    platform::terminateNow(0);
}

} // namespace

class TestWindowEdits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    QString src0;

    QString stored() const { return WindowHarness::storedHtml(src0); }

    void selectFirstInFilesMode()
    {
        if (win->property("listMode").toBool())
            clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
        if (win->property("currentIndex").toInt() != 0) {
            QTRY_VERIFY(rowFrame(win, 0) != nullptr);
            clickOn(rowFrame(win, 0));
        }
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(editorText(win) != nullptr);
    }

    // Closes whatever popup form the road opened.
    void closeForms()
    {
        if (QQuickItem* f = form(win))
            QMetaObject::invokeMethod(f, "close");
        QTRY_VERIFY(form(win) == nullptr);
        for (const char* name : {"aboutForm", "projectList"}) {
            QQuickItem* part = findItem(win, name);
            while (part && part->parentItem() != win->contentItem())
                part = part->parentItem();
            if (part)
                QMetaObject::invokeMethod(part, "close");
            QTRY_VERIFY(findItem(win, name) == nullptr);
        }
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
        src0 = h->textPage("edit-first.png", {"First page words"});
        const QString src1 = h->textPage("edit-second.png", {"Second page words"});
        QVERIFY(addAndRecognise(win, h->model, {src0, src1}));
        QVERIFY(h->model->item(0)->isSuc());
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void editIsStoredOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("another image") << "image";
        QTest::newRow("the other mode") << "mode";
        QTest::newRow("the About box") << "about";
        QTest::newRow("Recent Projects") << "recents";
        QTest::newRow("Re-convert") << "reconvert";
        QTest::newRow("the delete question") << "delete";
    }

    void editIsStoredOnEveryRoad()
    {
        QFETCH(QString, road);
        // GIVEN the first image in files mode and a word typed into its editor
        selectFirstInFilesMode();
        const QByteArray word = "Edited" + road.toLatin1();
        QVERIFY(typeAtEnd(win, word));
        QVERIFY(!stored().contains(QLatin1String(word)));
        // WHEN the user goes on without leaving the editor first
        if (road == QLatin1String("image")) {
            clickOn(rowFrame(win, 1));
            QTRY_COMPARE(win->property("currentIndex").toInt(), 1);
        } else if (road == QLatin1String("mode")) {
            clickOn(findItem(win, "listModeButton"));
            QTRY_VERIFY(win->property("listMode").toBool());
        } else if (road == QLatin1String("about") || road == QLatin1String("recents")) {
            clickOn(findItem(win, "menuButton"));
            QQuickItem* entry = findItem(win, road == QLatin1String("about") ? "aboutMenuItem" : "recentsMenuItem");
            QTRY_VERIFY(entry->isVisible());
            QTest::qWait(300);
            clickOn(entry);
            QTRY_VERIFY(findItem(win, road == QLatin1String("about") ? "aboutForm" : "projectList"));
        } else if (road == QLatin1String("reconvert")) {
            QTRY_VERIFY(findItem(win, "reconvertButton") && findItem(win, "reconvertButton")->isVisible());
            clickOn(findItem(win, "reconvertButton"));
            // An edited text is re-converted only after a question.
            QTRY_VERIFY(findItem(win, "confirmReconvertBox") != nullptr);
        } else if (road == QLatin1String("delete")) {
            QQuickItem* other = rowFrame(win, 1);
            QTest::mouseMove(win, settledCentreOf(other));
            QQuickItem* del = findItem(other, "deleteButton");
            QTRY_VERIFY(del->isVisible());
            clickOn(del);
            QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        }
        // THEN the edit is in the item and in the project file at once
        QVERIFY2(stored().contains(QLatin1String(word)), qPrintable(stored().right(300)));
        QCOMPARE(h->model->item(0)->htmlResult(), stored());
        for (const char* name : {"confirmDeleteBox", "confirmReconvertBox"}) {
            if (QQuickItem* box = findItem(win, name))
                clickOn(findItem(box, "noButton"));
            QTRY_VERIFY(findItem(win, name) == nullptr);
        }
        closeForms();
    }

    // Re-convert of an edited text asks first; No keeps the edit, Yes opens
    // the convert settings form, and only its Start replaces the text. An
    // image whose text was not edited goes to the form at once.
    void reconvertAsksBeforeReplacingAnEdit()
    {
        // GIVEN the first image with a word typed into its text
        selectFirstInFilesMode();
        QVERIFY(typeAtEnd(win, "Reconsidered"));
        QQuickItem* button = findItem(win, "reconvertButton");
        QTRY_VERIFY(button && button->isVisible());
        // WHEN Re-convert is pressed THEN a question comes, not the form
        clickOn(button);
        QTRY_VERIFY(findItem(win, "confirmReconvertBox") != nullptr);
        QQuickItem* box = findItem(win, "confirmReconvertBox");
        QTRY_VERIFY(box->isVisible());
        QVERIFY(form(win) == nullptr);
        QVERIFY(stored().contains(QLatin1String("Reconsidered")));
        QVERIFY(h->model->isEdited(0));
        // WHEN the user answers No THEN nothing happens to the edit
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "noButton"));
        QTRY_VERIFY(findItem(win, "confirmReconvertBox") == nullptr);
        QTest::qWait(100);
        QVERIFY(form(win) == nullptr);
        QVERIFY(h->model->item(0)->htmlResult().contains(QLatin1String("Reconsidered")));
        QVERIFY(stored().contains(QLatin1String("Reconsidered")));
        // WHEN Re-convert is pressed again and the user answers Yes
        button = findItem(win, "reconvertButton");
        QTRY_VERIFY(button && button->isVisible());
        clickOn(button);
        QTRY_VERIFY(findItem(win, "confirmReconvertBox") != nullptr);
        box = findItem(win, "confirmReconvertBox");
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "yesButton"));
        // THEN the convert settings form opens, and its Start recognises again
        QTRY_VERIFY(form(win) != nullptr && form(win)->isVisible());
        QVERIFY(h->model->item(0)->htmlResult().contains(QLatin1String("Reconsidered")));
        QMetaObject::invokeMethod(form(win), "start");
        QTRY_VERIFY_WITH_TIMEOUT(!h->model->item(0)->isRunning()
                                     && !h->model->item(0)->htmlResult().contains(QLatin1String("Reconsidered")),
                                 kRecognitionTimeout);
        QVERIFY(h->model->item(0)->isSuc());
        QVERIFY(!h->model->isEdited(0));
        // AND a text that was not edited goes to the form without a question
        QTRY_VERIFY(form(win) == nullptr);
        button = findItem(win, "reconvertButton");
        QTRY_VERIFY(button && button->isVisible());
        clickOn(button);
        QTRY_VERIFY(form(win) != nullptr);
        QVERIFY(findItem(win, "confirmReconvertBox") == nullptr);
        closeForms();
    }

    void editSurvivesTheEndOfTheProgram_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("close button") << "close";
        QTest::newRow("termination signal") << "signal";
        QTest::newRow("obsolete version") << "obsolete";
    }

    void editSurvivesTheEndOfTheProgram()
    {
        QFETCH(QString, road);
        // GIVEN a program (a child process with this profile) that recognised a page
        const QString url = h->textPage("end-" + road + ".png", {"Closing words here"});
        const QString word = "Kept" + road;
        const QStringList before = projectsDir().entryList({"*.brindpro"}, QDir::Files);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WINDOW_EDITS_CHILD", "1");
        env.insert("WINDOW_EDITS_URL", url);
        env.insert("WINDOW_EDITS_WORD", word);
        env.insert("WINDOW_EDITS_ROAD", road);
        const QString flag = h->tmpPath() + QStringLiteral("/obsolete-answer");
        env.insert("WINDOW_EDITS_FLAG", flag);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        // WHEN the user typed a word and the program ends that way
        if (road != QLatin1String("close")) {
            // The child says when the word is typed.
            QByteArray out;
            QVERIFY(QTest::qWaitFor([&] {
                child.waitForReadyRead(100);
                out += child.readAllStandardOutput();
                return out.contains("edited") || child.state() == QProcess::NotRunning;
            }, 180000));
            QVERIFY2(out.contains("edited"), out.constData());
        }
        if (road == QLatin1String("signal")) {
            ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
        } else if (road == QLatin1String("obsolete")) {
            // Not a web address: the box's OK opens nothing, only ends the program.
            *h->updateAnswer = "file:///nowhere/download/new-version.exe";
            QFile flagFile(flag);
            QVERIFY(flagFile.open(QIODevice::WriteOnly));
        }
        QVERIFY(child.waitForFinished(180000));
        *h->updateAnswer = QByteArray();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // THEN its project holds the edit, also when opened again in the window
        QStringList made = projectsDir().entryList({"*.brindpro"}, QDir::Files);
        for (const QString& old : before)
            made.removeAll(old);
        QCOMPARE(made.size(), 1);
        const QString error = h->model->loadProject(projectsDir().absoluteFilePath(made.first()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(h->model->total(), 1);
        QVERIFY2(WindowHarness::storedHtml(url).contains(word), qPrintable(WindowHarness::storedHtml(url)));
        win->setProperty("currentIndex", -1);
        selectFirstInFilesMode();
        QTRY_VERIFY(editorText(win)->property("text").toString().contains(word));
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("WINDOW_EDITS_CHILD"))
        return childMain(argc, argv);
    QGuiApplication app(argc, argv);
    TestWindowEdits test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_edits.moc"
