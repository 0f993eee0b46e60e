// The window from the keyboard: Ctrl+O adds files, Escape closes every
// form and box as its cancel or close does, Return confirms, the arrow and
// page keys move through the image list, Delete asks to delete the current
// image, the editor keeps its own keys (Ctrl+A, Ctrl+C, arrows), Tab moves
// the focus with a visible frame, and the buttons' tooltips name their keys.

#include "WindowHarness.h"

#include <QClipboard>
#include <QJSValue>
#include <QPointer>

namespace {

const int kRecognitionTimeout = 120000;

} // namespace

class TestWindowKeyboard : public QObject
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

    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(win, Qt::Key(k), m);
    }

    int current() const { return win->property("currentIndex").toInt(); }

    // True once no popup is open and the focus is back where keys reach the
    // window; the focus returns on a later turn of the event loop after a
    // form closes, so a loaded machine needs the wait.
    bool readyForListKeys() const
    {
        QVariant open;
        QMetaObject::invokeMethod(win, "popupOpen", Q_RETURN_ARG(QVariant, open));
        QVariant lost;
        QMetaObject::invokeMethod(win, "focusLost", Q_RETURN_ARG(QVariant, lost));
        return !open.toBool() && !lost.toBool();
    }

    QQuickItem* openFromMenu(const char* entry, const char* part)
    {
        clickOn(findItem(win, "menuButton"));
        QQuickItem* item = findItem(win, entry);
        if (!QTest::qWaitFor([&] { return item->isVisible(); }, 5000))
            return nullptr;
        QTest::qWait(300);
        clickOn(item);
        if (!QTest::qWaitFor([&] { return findItem(win, part) != nullptr; }, 5000))
            return nullptr;
        return findItem(win, part);
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        win->requestActivate();
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void ctrlOOpensTheFileChoice()
    {
        // WHEN Ctrl+O is pressed on the empty window
        key(Qt::Key_O, Qt::ControlModifier);
        // THEN the convert settings form asks for files
        QTRY_VERIFY(form() != nullptr);
        QObject* dialog = nullptr;
        QTRY_VERIFY((dialog = form()->property("fileDialog").value<QObject*>()) != nullptr);
        // AND the dialog lists every type the program reads, in lower and upper
        // case, and offers all files,
        const QStringList filters = dialog->property("nameFilters").toStringList();
        QCOMPARE(filters.size(), 2);
        QCOMPARE(filters.last(), QStringLiteral("All files (*)"));
        const QString inner = filters.first().section(QLatin1Char('('), 1).chopped(1);
        const QStringList patterns = inner.split(QLatin1Char(' '));
        for (const char* name : {"a.PNG", "b.tiff", "c.TIF", "d.jfif", "e.jpe", "f.PDF", "g.JPG", "h.jpeg", "i.bmp", "j.jif", "k.JFI"}) {
            bool taken = false;
            for (const QString& p : patterns)
                taken = taken || QRegExp(p, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(QLatin1String(name));
            QVERIFY2(taken, name);
        }
        for (const QString& p : patterns)
            QVERIFY(!QRegExp(p, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(QLatin1String("notes.txt")));
        // AND opens in the home folder, as the profile has no desktop folder
        QCOMPARE(dialog->property("folder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
        QMetaObject::invokeMethod(form(), "close");
        QTRY_VERIFY(form() == nullptr);
        // WHEN files were chosen from a folder before THEN the dialog opens there
        win->setProperty("lastFileFolder", QUrl::fromLocalFile(h->filesDir()).toString());
        win->requestActivate();
        QTRY_VERIFY(win->isActive());
        key(Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(form() != nullptr);
        QTRY_VERIFY((dialog = form()->property("fileDialog").value<QObject*>()) != nullptr);
        QCOMPARE(dialog->property("folder").toUrl(), QUrl::fromLocalFile(h->filesDir()));
        QMetaObject::invokeMethod(form(), "close");
        QTRY_VERIFY(form() == nullptr);
        // AND the button it stands for says so in its tooltip
        bool named = false;
        for (QObject* child : findItem(win, "addFileButton")->children()) {
            if (child->property("text").toString().contains(QLatin1String("Ctrl+O")))
                named = true;
        }
        QVERIFY(named);
    }

    void escapeAndReturnCloseTheAboutBox_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }

    void escapeAndReturnCloseTheAboutBox()
    {
        QFETCH(int, keyCode);
        QVERIFY(openFromMenu("aboutMenuItem", "aboutForm"));
        key(keyCode);
        QTRY_VERIFY(findItem(win, "aboutForm") == nullptr);
    }

    void escapeClosesRecentProjects()
    {
        QVERIFY(openFromMenu("recentsMenuItem", "projectList"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(findItem(win, "projectList") == nullptr);
    }

    void escapeClosesTheListModeForms_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("part");
        QTest::newRow("list-mode settings") << "qrc:/ListModeSetting.qml" << "spacingBox";
        QTest::newRow("field editor") << "qrc:/ListModeItemEdit.qml" << "fieldList";
    }

    void escapeClosesTheListModeForms()
    {
        QFETCH(QString, url);
        QFETCH(QString, part);
        // GIVEN the form open on the window (as list mode opens it)
        QVariant made;
        QMetaObject::invokeMethod(win, "createForm", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, url), Q_ARG(QVariant, QVariantMap()));
        QPointer<QObject> form = made.value<QObject*>();
        QVERIFY(form);
        QTRY_VERIFY(findNamed(win, part.toLatin1().constData()) != nullptr);
        if (form->metaObject()->indexOfProperty("onClosed") >= 0) {
            // The opener destroys the field editor when it reports closing.
            QJSValue onClosed = h->engine.evaluate(QStringLiteral("(function(f) { return function() { f.destroy() } })"))
                                    .call({h->engine.newQObject(form.data())});
            form->setProperty("onClosed", QVariant::fromValue(onClosed));
        }
        // WHEN Escape is pressed THEN it closes as its Cancel or OK would
        key(Qt::Key_Escape);
        QTRY_VERIFY(form.isNull());
        QTRY_VERIFY(findNamed(win, part.toLatin1().constData()) == nullptr);
    }

    void convertFormAndLanguagesFromTheKeyboard()
    {
        // GIVEN the convert settings form with two images that are no images
        const QStringList urls{h->plainFile("k1.png", "x"), h->plainFile("k2.png", "x")};
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        // WHEN its language dialog is opened and Escape pressed
        clickOn(findItem(form(), "setLanguagesButton"));
        QTRY_VERIFY(findItem(win, "langSetting") != nullptr);
        key(Qt::Key_Escape);
        // THEN only the language dialog closes
        QTRY_VERIFY(findItem(win, "langSetting") == nullptr);
        QVERIFY(form() != nullptr);
        // WHEN Escape is pressed again THEN the form closes as with Cancel
        key(Qt::Key_Escape);
        QTRY_VERIFY(form() == nullptr);
        QCOMPARE(h->model->total(), 0);
        // WHEN it is opened again and Return pressed THEN it starts
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(form() == nullptr, 30000);
        QTRY_COMPARE(h->model->total(), 2);
    }

    void arrowsAndPagesMoveThroughTheList()
    {
        // GIVEN six images in the list
        QStringList more;
        for (int i = 3; i <= 6; ++i)
            more << h->plainFile(QStringLiteral("k%1.png").arg(i), "x");
        call(win, "addImages", more);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(form() == nullptr, 30000);
        QTRY_VERIFY(h->model->total() == 6 && h->model->totalFinished() == 6);
        QTRY_COMPARE(current(), 0);
        QTRY_VERIFY(readyForListKeys());
        // WHEN the keys are pressed THEN the current image follows
        key(Qt::Key_Down);
        QCOMPARE(current(), 1);
        key(Qt::Key_Down);
        QCOMPARE(current(), 2);
        key(Qt::Key_Up);
        QCOMPARE(current(), 1);
        key(Qt::Key_End);
        QCOMPARE(current(), 5);
        key(Qt::Key_Down);
        QCOMPARE(current(), 5);
        key(Qt::Key_PageUp);
        QVERIFY(current() < 5);
        key(Qt::Key_Home);
        QCOMPARE(current(), 0);
        key(Qt::Key_PageDown);
        QVERIFY(current() > 0);
    }

    void deleteAsksAndEscapeOrReturnAnswers()
    {
        // GIVEN the third image current
        win->setProperty("currentIndex", 2);
        const QString src = h->model->item(2)->src();
        // WHEN Delete is pressed and the question answered with Escape
        key(Qt::Key_Delete);
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        key(Qt::Key_Escape);
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") == nullptr);
        QCOMPARE(h->model->total(), 6);
        // WHEN asked again and answered with Return THEN the image goes
        key(Qt::Key_Delete);
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        key(Qt::Key_Return);
        QTRY_COMPARE(h->model->total(), 5);
        for (int i = 0; i < 5; ++i)
            QVERIFY(h->model->item(i)->src() != src);
        // AND the keys go on working
        key(Qt::Key_Down);
        QCOMPARE(current(), 0);
    }

    void tabShowsAFocusFrame()
    {
        // WHEN Tab is pressed a few times THEN the focus visits buttons, each with its frame
        QSet<QQuickItem*> visited;
        for (int i = 0; i < 8; ++i) {
            key(Qt::Key_Tab);
            QQuickItem* f = win->activeFocusItem();
            QVERIFY(f);
            if (QQuickItem* frame = findItem(f, "focusFrame")) {
                QVERIFY(frame->isVisible());
                visited.insert(f);
            }
        }
        QVERIFY2(visited.size() >= 2, "Tab reached fewer than two buttons");
        // WHEN a focused button is pressed with Space THEN it acts
        QQuickItem* files = findItem(win, "filesModeButton");
        QQuickItem* list = findItem(win, "listModeButton");
        files->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(findItem(files, "focusFrame")->isVisible());
        key(Qt::Key_Space);
        QTRY_VERIFY(win->property("listMode").toBool());
        list->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Space);
        QTRY_VERIFY(!win->property("listMode").toBool());
        findItem(win, "keyRoot")->forceActiveFocus();
    }

    void editorKeepsItsKeys()
    {
        // GIVEN a recognised page in the editor
        const QString src = h->textPage("keys.png", {"Keyboard words here"});
        call(win, "addImages", QStringList{src});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(form() == nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(h->model->totalFinished() == h->model->total(), kRecognitionTimeout);
        const int row = h->model->total() - 1;
        win->setProperty("currentIndex", row);
        QQuickItem* editor = nullptr;
        QTRY_VERIFY((editor = findItem(win, "resultEditor")) != nullptr);
        QQuickItem* text = editor->property("textEdit").value<QQuickItem*>();
        clickOn(text);
        QTRY_VERIFY(text->hasActiveFocus());
        // WHEN Ctrl+A and Ctrl+C are pressed THEN all is selected and copied
        key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text->property("selectedText").toString().size(), text->property("length").toInt());
        key(Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY(QGuiApplication::clipboard()->text().contains(QLatin1String("Keyboard")));
        // AND the arrows and Delete stay in the editor
        key(Qt::Key_Up);
        key(Qt::Key_Down);
        key(Qt::Key_Home);
        QCOMPARE(current(), row);
        QVERIFY(findItem(win, "confirmDeleteBox") == nullptr);
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_window_keyboard.moc"
