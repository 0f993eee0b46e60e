// The window's project roads beside Recent Projects: "New project" from the
// menu (after a question, the list empties and the next image starts a new
// project), "Save as…" to a file of the user's choice outside the projects
// folder (the work goes on there) and "Open project…" of that file, which
// brings its images back; "Rename project…" moves the work to a file of
// the new name. The file dialog itself is the toolkit's; the test
// hands the chosen path to the window as the dialog would.

#include "WindowHarness.h"

namespace {

const int kRecognitionTimeout = 120000;

} // namespace

class TestWindowProjects : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;

    QQuickItem* form() const
    {
        auto* layer = findItem(win, "settingsLayer");
        return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
    }

    void addAndRecognise(const QString& name, const QString& words)
    {
        const int before = h->model->total();
        call(win, "addImages", QStringList{h->textPage(name, {words})});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == before + 1 && h->model->totalFinished() == before + 1,
                                 kRecognitionTimeout);
    }

    void chooseFromMenu(const char* entry)
    {
        clickOn(findItem(win, "menuButton"));
        QObject* menu = findNamed(win, "mainMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        auto* item = findItem(win, entry);
        QTRY_VERIFY(item && item->isVisible());
        clickOn(item);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    // Replaces the field's text by typing, as a user does.
    void typeName(QQuickItem* field, const QByteArray& name)
    {
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
        for (const char c : name)
            QTest::keyClick(win, c);
        QCOMPARE(field->property("text").toString(), QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void newSaveAsAndOpenFromTheWindow()
    {
        // GIVEN a recognised page in the window's project
        addAndRecognise(QStringLiteral("first.png"), QStringLiteral("First project words"));
        const QString first = OcrProjectDb::instance(false)->filePath();

        // WHEN it is saved as a file of the user's choice
        const QString folder = h->homePath() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(folder));
        QObject* actions = findNamed(win, "projectActions");
        QVERIFY(actions);
        QMetaObject::invokeMethod(actions, "saveTo", Q_ARG(QVariant, folder + QStringLiteral("/Invoices")));
        // THEN the work goes on in that file, named with the project suffix
        const QString saved = folder + QStringLiteral("/Invoices.brindpro");
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), saved);
        QCOMPARE(h->model->total(), 1);

        // WHEN "New project" is chosen and the question answered Yes
        chooseFromMenu("newProjectMenuItem");
        QTRY_VERIFY(findItem(win, "confirmNewProjectBox") != nullptr);
        QQuickItem* box = findItem(win, "confirmNewProjectBox");
        QCOMPARE(box->property("text").toString(),
                 QStringLiteral("Start a new project? The current one stays in Recent Projects."));
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "yesButton"));
        QTRY_VERIFY(findItem(win, "confirmNewProjectBox") == nullptr);
        // THEN the window is empty, and the next page goes into a new project
        QCOMPARE(h->model->total(), 0);
        QTRY_VERIFY(findItem(win, "dropArea")->isVisible());
        addAndRecognise(QStringLiteral("second.png"), QStringLiteral("Second project words"));
        const QString second = OcrProjectDb::instance(false)->filePath();
        QVERIFY(second != saved && second != first);

        // WHEN the saved file is opened from where it is
        QMetaObject::invokeMethod(actions, "load", Q_ARG(QVariant, saved));
        // THEN its page is back and shown, and it is the open project
        QTRY_VERIFY(h->model->total() == 1 && h->model->item(0)->src().endsWith(QStringLiteral("first.png")));
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), saved);
        QCOMPARE(QmlWarnings::take(), QStringList());
    }

    void renamingTheOpenProject()
    {
        // GIVEN the open project saved as "Invoices" with its page
        const QString folder = h->homePath() + QStringLiteral("/Documents");
        const QString saved = folder + QStringLiteral("/Invoices.brindpro");
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), saved);
        const QString src = h->model->item(0)->src();
        const QString html = WindowHarness::storedHtml(src);
        QVERIFY(!html.isEmpty());

        // WHEN "Rename project…" is chosen THEN the form shows its name
        chooseFromMenu("renameProjectMenuItem");
        QTRY_VERIFY(findItem(win, "projectNameForm") != nullptr);
        QQuickItem* nameForm = findItem(win, "projectNameForm");
        QQuickItem* field = findItem(nameForm, "projectNameField");
        QCOMPARE(field->property("text").toString(), QStringLiteral("Invoices"));

        // WHEN a name taken by another file is typed and confirmed
        QVERIFY(QFile(folder + QStringLiteral("/Taken.brindpro")).open(QIODevice::WriteOnly));
        typeName(field, "Taken");
        clickOn(findItem(nameForm, "okButton"));
        // THEN the form says so and stays, and the project is where it was
        QTRY_VERIFY(findItem(nameForm, "projectNameError")->property("text").toString().contains(
            QStringLiteral("exists already")));
        QVERIFY(nameForm->isVisible());
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), saved);

        // WHEN a free name is given
        typeName(field, "Letters 2026");
        clickOn(findItem(nameForm, "okButton"));
        // THEN the work goes on under it, the old file is gone, and the page and its text are kept
        QTRY_VERIFY(findItem(win, "projectNameForm") == nullptr);
        const QString renamed = folder + QStringLiteral("/Letters 2026.brindpro");
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), renamed);
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(h->model->total(), 1);
        QCOMPARE(WindowHarness::storedHtml(src), html);
        QCOMPARE(h->model->projectName(), QStringLiteral("Letters 2026"));
        QCOMPARE(QmlWarnings::take(), QStringList());
    }
};

QTEST_MAIN(TestWindowProjects)
#include "tst_window_projects.moc"
