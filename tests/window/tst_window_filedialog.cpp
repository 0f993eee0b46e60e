// Adding files through the open-file dialog a desktop without a platform
// theme shows (a fresh Debian, the build machines): Qt Quick's own dialog.
// The window's own button opens it; the test then works only with the
// dialog's controls, as a user does: a double click enters a folder, the
// files of the accepted types are listed (a text file beside them is not),
// three are selected with Ctrl and Shift, and "Open" hands them to the
// convert settings form, whose Start adds them to the list. A path typed
// into the dialog's path field opens that file too.
//
// Run under Xvfb with QT_QPA_PLATFORMTHEME empty; with IMG2TEXT_ARTIFACTS
// set it saves a screenshot of the dialog listing the files.

#include "WindowHarness.h"

#include <QDirIterator>

namespace {

const int kRecognitionTimeout = 120000;

QString artifactsDir()
{
    return QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
}

// Every item below root, depth first, root included.
void collectItems(QQuickItem* root, QList<QQuickItem*>& out)
{
    if (!root)
        return;
    out << root;
    for (QQuickItem* child : root->childItems())
        collectItems(child, out);
}

// The visible text item below root that shows exactly text.
QQuickItem* visibleText(QQuickItem* root, const QString& text)
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    for (QQuickItem* item : items) {
        if (!item->isVisible() || qstrcmp(item->metaObject()->className(), "QQuickText") != 0)
            continue;
        if (item->property("text").toString() == text && item->width() > 0)
            return item;
    }
    return nullptr;
}

// The visible button below root labelled text (the dialog's "Open").
QQuickItem* button(QQuickItem* root, const QString& text)
{
    QList<QQuickItem*> items;
    collectItems(root, items);
    for (QQuickItem* item : items) {
        if (item->isVisible() && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("Button"))
            && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// The text is inside the dialog's visible area (its table may scroll).
bool shownIn(QQuickItem* content, QQuickItem* item)
{
    if (!item)
        return false;
    const QPointF centre = item->mapToItem(content, QPointF(item->width() / 2, item->height() / 2));
    return content->contains(centre);
}

} // namespace

class TestWindowFileDialog : public QObject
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

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the dialog opens a window of its own: this test runs on a display (Xvfb)");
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

    void addsThreeFilesThroughTheDialog()
    {
        // GIVEN a folder in the home folder with three drawn pages, a text
        // file and a page in upper case
        const QString folder = h->homePath() + QStringLiteral("/Scans");
        QVERIFY(QDir().mkpath(folder));
        const QStringList pages = {QStringLiteral("page1.png"), QStringLiteral("page2.PNG"),
                                   QStringLiteral("page3.png")};
        for (int i = 0; i < pages.size(); ++i) {
            const QString drawn = h->textPagePath(QStringLiteral("drawn%1.png").arg(i),
                                                  {QStringLiteral("Dialog page %1").arg(i + 1)});
            QVERIFY(QFile::rename(drawn, folder + QLatin1Char('/') + pages[i]));
        }
        QFile notes(folder + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not an image\n");
        notes.close();

        // WHEN the empty window's own panel is pressed
        clickOn(findItem(win, "mainInit"));
        // THEN the convert settings form asks for files in Qt Quick's own dialog
        QTRY_VERIFY(form() != nullptr);
        QObject* dialog = nullptr;
        QTRY_VERIFY((dialog = form()->property("fileDialog").value<QObject*>()) != nullptr);
        QVERIFY2(QString::fromLatin1(dialog->metaObject()->className()).startsWith(QLatin1String("DefaultFileDialog")),
                 dialog->metaObject()->className());
        QVERIFY(dialog->property("selectMultiple").toBool());
        QQuickItem* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        QTRY_VERIFY(content->window() != nullptr && content->window()->isExposed());
        QQuickWindow* dialogWindow = content->window();
        QVERIFY(dialogWindow != win);
        // AND it starts in the home folder, where the folder is listed
        QTRY_VERIFY(shownIn(content, visibleText(content, QStringLiteral("Scans"))));

        // WHEN the folder is entered by a double click on its row
        QTest::mouseDClick(dialogWindow, Qt::LeftButton, Qt::NoModifier,
                           settledCentreOf(visibleText(content, QStringLiteral("Scans"))));
        // THEN its pages are listed and the text file is not
        for (const QString& page : pages)
            QTRY_VERIFY2(shownIn(content, visibleText(content, page)), qPrintable(page));
        QCOMPARE(QUrl(dialog->property("folder").toUrl()).toLocalFile(), folder);
        QVERIFY(visibleText(content, QStringLiteral("notes.txt")) == nullptr);

        // WHEN the first is clicked, the third Shift-clicked, the second
        // Ctrl-clicked away and again into the selection
        QTest::mouseClick(dialogWindow, Qt::LeftButton, Qt::NoModifier,
                          settledCentreOf(visibleText(content, pages[0])));
        QTest::mouseClick(dialogWindow, Qt::LeftButton, Qt::ShiftModifier,
                          settledCentreOf(visibleText(content, pages[2])));
        QTest::mouseClick(dialogWindow, Qt::LeftButton, Qt::ControlModifier,
                          settledCentreOf(visibleText(content, pages[1])));
        QTest::mouseClick(dialogWindow, Qt::LeftButton, Qt::ControlModifier,
                          settledCentreOf(visibleText(content, pages[1])));
        const QString artifacts = artifactsDir();
        if (!artifacts.isEmpty()) {
            QDir().mkpath(artifacts);
            waitForFrame(dialogWindow);
            QTest::qWait(300);
            const QImage shot = dialogWindow->grabWindow();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(artifacts + QStringLiteral("/file-dialog.png")));
        }
        // AND presses "Open"
        QQuickItem* open = button(content, QStringLiteral("Open"));
        QVERIFY(open);
        clickOn(open);

        // THEN the form shows the three files, in the folder's order
        QTRY_VERIFY(form() && form()->isVisible());
        QStringList chosen;
        for (const QVariant& url : form()->property("fileUrls").toList())
            chosen << QUrl(url.toString()).toLocalFile();
        std::sort(chosen.begin(), chosen.end());
        QStringList expected;
        for (const QString& page : pages)
            expected << folder + QLatin1Char('/') + page;
        QCOMPARE(chosen, expected);
        // AND its Start brings three images into the list
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 3 && h->model->totalFinished() == 3, kRecognitionTimeout);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(h->model->item(i)->isSuc(), qPrintable(h->model->item(i)->errStr()));
        // AND the window keeps the folder for the next dialog
        QCOMPARE(QUrl(win->property("lastFileFolder").toString()).toLocalFile(), folder);
    }

    // A path typed into the dialog's path field and Return open that file.
    void opensATypedPath()
    {
        // GIVEN a drawn page and the dialog opened by "+ Add File"
        const QString page = h->textPagePath(QStringLiteral("typed.png"), {QStringLiteral("Typed path page")});
        const int before = h->model->total();
        QVERIFY(before > 0);
        clickOn(findItem(win, "addFileButton"));
        QTRY_VERIFY(form() != nullptr);
        QObject* dialog = nullptr;
        QTRY_VERIFY((dialog = form()->property("fileDialog").value<QObject*>()) != nullptr);
        QQuickItem* content = dialog->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        QTRY_VERIFY(content->window() != nullptr && content->window()->isExposed());
        QQuickWindow* dialogWindow = content->window();
        // AND it opens in the folder of the files chosen last
        QTRY_COMPARE(QUrl(dialog->property("folder").toUrl()).toLocalFile(), h->homePath() + QStringLiteral("/Scans"));
        // WHEN the path field (the text field showing the folder) gets the page's path and Return
        QList<QQuickItem*> items;
        collectItems(content, items);
        QQuickItem* pathField = nullptr;
        for (QQuickItem* item : items) {
            if (item->isVisible() && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("TextField"))
                && item->property("text").toString() == h->homePath() + QStringLiteral("/Scans"))
                pathField = item;
        }
        QVERIFY(pathField);
        clickOn(pathField);
        QTest::keyClick(dialogWindow, Qt::Key_A, Qt::ControlModifier);
        for (const char c : page.toLocal8Bit())
            QTest::keyClick(dialogWindow, c);
        QCOMPARE(pathField->property("text").toString(), page);
        // The press accepts the dialog, whose window goes with it: a release
        // sent to that window would reach a deleted object.
        QTest::keyPress(dialogWindow, Qt::Key_Return);
        // THEN the form shows that file, and its Start adds it
        QTRY_VERIFY(form() && form()->isVisible());
        const QVariantList urls = form()->property("fileUrls").toList();
        QCOMPARE(urls.size(), 1);
        QCOMPARE(QUrl(urls.first().toString()).toLocalFile(), page);
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == before + 1 && h->model->totalFinished() == before + 1,
                                 kRecognitionTimeout);
        QVERIFY(h->model->item(before)->isSuc());
    }
};

QTEST_MAIN(TestWindowFileDialog)
#include "tst_window_filedialog.moc"
