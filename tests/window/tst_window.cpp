// The main window through its real QML, the real image list, Tesseract and
// the project file: drops, the convert settings form, recognition, files
// mode editing, the list pane, deleting, re-converting and the update check.
//
// With IMG2TEXT_ARTIFACTS set (the run under Xvfb) it also saves screenshots
// of the empty window, the convert settings form and the working window.

#include "WindowHarness.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int kRecognitionTimeout = 120000;

QString artifactsDir()
{
    return QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
}

void screenshot(QQuickWindow* window, const QString& name)
{
    const QString dir = artifactsDir();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(500);
    const QImage image = window->grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

} // namespace

class TestWindow : public QObject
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

    void closeFormIfOpen()
    {
        if (QQuickItem* f = form())
            QMetaObject::invokeMethod(f, "close");
        QTRY_VERIFY(form() == nullptr);
    }

    // Adds the files through the convert settings form and waits until the
    // intake has handed them to the list.
    void addThroughForm(const QStringList& urls)
    {
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr);
        QTRY_VERIFY(form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(form() == nullptr, 30000);
    }

    void waitAllFinished()
    {
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() > 0
                                     && h->model->totalFinished() == h->model->total(),
                                 kRecognitionTimeout);
    }

    QQuickItem* editor() const { return findItem(win, "resultEditor"); }
    QQuickItem* editorText() const
    {
        QQuickItem* e = editor();
        return e ? e->property("textEdit").value<QQuickItem*>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        // The list-mode pane comes from the other forms; these tests work
        // in files mode. List mode is the one selected at start.
        auto* filesButton = findItem(win, "filesModeButton");
        auto* listButton = findItem(win, "listModeButton");
        QTRY_VERIFY(listButton->property("checked").toBool());
        QTRY_VERIFY(!filesButton->property("checked").toBool());
        clickOn(filesButton);
        QTRY_VERIFY(filesButton->property("checked").toBool());
        QTRY_VERIFY(!listButton->property("checked").toBool());
        QVERIFY(!win->property("listMode").toBool());
    }

    // No test leaves a QML warning behind, except the decoding failures of
    // the inputs that are no images or cannot be opened (their thumbnails
    // and centre images).
    void cleanup()
    {
        QStringList unexpected;
        for (const QString& w : QmlWarnings::take()) {
            if (!w.contains(QLatin1String("broken.png")) && !w.contains(QLatin1String("album.png"))
                && !w.contains(QLatin1String("/odd/scan")))
                unexpected << w;
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void emptyWindowStates()
    {
        // GIVEN the window without images
        QCOMPARE(h->model->total(), 0);
        // THEN the drop area shows and the working panes do not
        QVERIFY(findItem(win, "dropArea")->isVisible());
        QVERIFY(!findItem(win, "workingState")->isVisible());
        // AND Export is disabled while Recent Projects is enabled
        QVERIFY(!findItem(win, "exportButton")->isEnabled());
        QVERIFY(findNamed(win, "recentsMenuItem")->property("enabled").toBool());
        screenshot(win, QStringLiteral("window-empty.png"));
    }

    void menuOpensBelowItsButton()
    {
        // WHEN the menu button is pressed
        QQuickItem* button = findItem(win, "menuButton");
        clickOn(button);
        QObject* menu = findNamed(win, "mainMenu");
        QTRY_VERIFY(menu->property("opened").toBool());
        // THEN it shows its four entries right below the bar, inside the window
        auto* recents = findItem(win, "recentsMenuItem");
        QTRY_VERIFY(recents->isVisible());
        const QPointF top = recents->mapToScene(QPointF(0, 0));
        QVERIFY(top.y() >= button->mapToScene(QPointF(0, button->height())).y());
        QVERIFY(top.x() >= 0 && top.x() + menu->property("width").toReal() <= win->width());
        QCOMPARE(findItem(win, "versionLink")->property("text").toString(), QStringLiteral("3.1.3"));
        screenshot(win, QStringLiteral("window-menu.png"));
        // WHEN About is chosen THEN the About box opens on the window
        clickOn(findItem(win, "aboutMenuItem"));
        QTRY_VERIFY(findItem(win, "aboutForm") != nullptr);
        QTRY_VERIFY(!menu->property("visible").toBool());
        QQuickItem* about = findItem(win, "aboutForm");
        QTRY_VERIFY(findItem(about, "okButton")->x() > 0);
        screenshot(win, QStringLiteral("about.png"));
        clickOn(findItem(about, "okButton"));
        QTRY_VERIFY(findItem(win, "aboutForm") == nullptr);
    }

    void dropFilter_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("text and png") << QStringList{"notes.txt", "page.png"} << QStringList{"page.png"};
        QTest::newRow("text only") << QStringList{"notes.txt"} << QStringList{};
        QTest::newRow("tif accepted") << QStringList{"scan.tif", "scan2.TIF"} << QStringList{"scan.tif", "scan2.TIF"};
        QTest::newRow("tiff accepted") << QStringList{"scan.tiff"} << QStringList{"scan.tiff"};
        QTest::newRow("upper-case extensions") << QStringList{"A.JPG", "b.Pdf"} << QStringList{"A.JPG", "b.Pdf"};
        QTest::newRow("rarer jpeg names") << QStringList{"a.jpe", "b.jfif", "c.jif", "d.jfi", "e.bmp"}
                                          << QStringList{"a.jpe", "b.jfif", "c.jif", "d.jfi", "e.bmp"};
        QTest::newRow("folder") << QStringList{"folder/"} << QStringList{};
        QTest::newRow("no extension") << QStringList{"README"} << QStringList{};
    }

    void dropFilter()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        // GIVEN the empty window and files of these names
        QList<QUrl> urls;
        for (const QString& name : names) {
            if (name.endsWith(QLatin1Char('/'))) {
                QDir().mkpath(h->filesDir() + QLatin1Char('/') + name);
                urls << QUrl::fromLocalFile(h->filesDir() + QLatin1Char('/') + name);
            } else {
                urls << QUrl(h->plainFile(name, "x"));
            }
        }
        // WHEN they are dropped on the drop area
        dropUrls(win, settledCentreOf(findItem(win, "dropArea")), urls);
        QTest::qWait(100);
        // THEN the form opens with the accepted files only, or nothing opens
        if (expected.isEmpty()) {
            QVERIFY(form() == nullptr);
            QCOMPARE(findItem(win, "settingsLayer")->property("status").toInt(), 0);
            return;
        }
        QTRY_VERIFY(form() != nullptr);
        QStringList shown;
        for (const QVariant& url : form()->property("fileUrls").toList())
            shown << QUrl(url.toString()).fileName();
        QCOMPARE(shown, expected);
        QTRY_VERIFY(form()->isVisible());
        closeFormIfOpen();
    }

    void dropOfHundredsOfFiles()
    {
        // GIVEN 400 dropped images
        QList<QUrl> urls;
        for (int i = 0; i < 400; ++i)
            urls << QUrl::fromLocalFile(QStringLiteral("%1/many-%2.png").arg(h->filesDir()).arg(i));
        dropUrls(win, settledCentreOf(findItem(win, "dropArea")), urls);
        // THEN one form lists them all, and cancelling leaves the window as it was
        QTRY_VERIFY(form() != nullptr);
        QCOMPARE(form()->property("fileUrls").toList().size(), 400);
        auto* imagesRow = findItem(form(), "imagesRow");
        QCOMPARE(imagesRow->property("detail").toString().count(QLatin1Char('\n')), 399);
        clickOn(findItem(form(), "closeButton"));
        QTRY_VERIFY(form() == nullptr);
        QCOMPARE(h->model->total(), 0);
    }

    void recognisesAndStoresEditsOfTheText()
    {
        // GIVEN a page with known words, added through the form
        const QString src = h->textPage("invoice.png", {"Invoice total forty two"});
        call(win, "addImages", QStringList{src});
        QTRY_VERIFY(form() != nullptr);
        QTRY_VERIFY(form()->isVisible());
        screenshot(win, QStringLiteral("convert-settings.png"));
        // Each change of the counters is looked at after the window's
        // bindings have seen it.
        QQuickItem* exportButton = findItem(win, "exportButton");
        QObject* recents = findNamed(win, "recentsMenuItem");
        int runningStates = 0;
        QStringList violations;
        auto sample = [&] {
            if (h->model->total() == h->model->totalFinished())
                return;
            ++runningStates;
            if (exportButton->isEnabled())
                violations << QStringLiteral("Export enabled at %1/%2").arg(h->model->totalFinished()).arg(h->model->total());
            if (recents->property("enabled").toBool())
                violations << QStringLiteral("Recent Projects enabled at %1/%2").arg(h->model->totalFinished()).arg(h->model->total());
        };
        QMetaObject::Connection c1 = connect(h->model, &OcrImgModel::totalChanged, this, sample);
        QMetaObject::Connection c2 = connect(h->model, &OcrImgModel::totalFinishedChanged, this, sample);
        QMetaObject::invokeMethod(form(), "start");

        // WHILE it is recognised: Export and Recent Projects are disabled
        QTRY_VERIFY(h->model->total() == 1);
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(form() == nullptr);
        waitAllFinished();
        disconnect(c1);
        disconnect(c2);
        QVERIFY(runningStates > 0);
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
        QVERIFY(h->model->item(0)->isSuc());
        QVERIFY(findItem(win, "exportButton")->isEnabled());
        QVERIFY(findNamed(win, "recentsMenuItem")->property("enabled").toBool());

        // THEN files mode shows the words in the editor
        QTRY_VERIFY(editorText() != nullptr);
        QVariant shown;
        QMetaObject::invokeMethod(editor(), "plainText", Q_RETURN_ARG(QVariant, shown));
        QVERIFY2(shown.toString().contains(QLatin1String("Invoice")), qPrintable(shown.toString()));
        QVERIFY2(shown.toString().contains(QLatin1String("forty")), qPrintable(shown.toString()));
        screenshot(win, QStringLiteral("window-files-mode.png"));

        // WHEN the user types at the end and leaves the editor
        QQuickItem* text = editorText();
        text->forceActiveFocus();
        QTRY_VERIFY(text->hasActiveFocus());
        text->setProperty("cursorPosition", text->property("length"));
        for (char c : QByteArray(" EDITED"))
            QTest::keyClick(win, c);
        findItem(win, "imageList")->forceActiveFocus();
        // THEN the new HTML is in the item and in the project file at once
        QTRY_VERIFY(WindowHarness::storedHtml(src).contains(QLatin1String("EDITED")));
        const QString storedAfterEdit = WindowHarness::storedHtml(src);
        QCOMPARE(h->model->item(0)->htmlResult(), storedAfterEdit);

        // WHEN only the formatting changes
        QString bold = text->property("text").toString();
        bold.replace(QRegularExpression(QStringLiteral("(<p [^>]*>)")), QStringLiteral("\\1<b>"));
        bold.replace(QLatin1String("</p>"), QLatin1String("</b></p>"));
        text->forceActiveFocus();
        text->setProperty("text", bold);
        QVERIFY2(text->property("text").toString().contains(QLatin1String("font-weight:600")), qPrintable(bold.left(600)));
        findItem(win, "imageList")->forceActiveFocus();
        QTest::qWait(200);
        // THEN nothing is stored
        QCOMPARE(WindowHarness::storedHtml(src), storedAfterEdit);
        QCOMPARE(h->model->item(0)->htmlResult(), storedAfterEdit);
    }

    void zoomSliderAndScaleFollowEachOther()
    {
        // GIVEN the current image in the centre pane
        QTRY_VERIFY(findItem(win, "zoomSlider") != nullptr);
        QQuickItem* slider = findItem(win, "zoomSlider");
        QQuickItem* image = findItem(win, "centerImage");
        QObject* centre = findItem(win, "centerLoader")->property("item").value<QObject*>();
        QCOMPARE(slider->property("value").toDouble(), 0.0);
        // WHEN the wheel turns up once THEN the scale grows by 1/0.9 and the slider shows 11
        QPoint at = settledCentreOf(findItem(win, "imageMouse"));
        QWheelEvent up(at, win->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(win, &up);
        QTRY_COMPARE(slider->property("value").toDouble(), 11.0);
        QVERIFY(qAbs(image->scale() - 1 / 0.9) < 1e-6);
        // WHEN the slider is set to 50 THEN the scale becomes 1.5 after the queue ran
        slider->setProperty("value", 50);
        QTRY_VERIFY(qAbs(image->scale() - 1.5) < 1e-6);
        QCOMPARE(slider->property("value").toDouble(), 50.0);
        // AND turning down below 1 puts the slider at 0, and no further than 0.5
        for (int i = 0; i < 20; ++i)
            QMetaObject::invokeMethod(centre, "zoomByWheel", Q_ARG(QVariant, -120));
        QTRY_COMPARE(slider->property("value").toDouble(), 0.0);
        QVERIFY(image->scale() <= 0.5 && image->scale() > 0.5 * 0.9 - 1e-9);
        QCOMPARE(findItem(win, "zoomText")->property("text").toString(), QStringLiteral("0%"));
    }

    void threeImagesOneFailed()
    {
        // GIVEN a second page and a file that is no image at all
        const QString good = h->textPage("second.png", {"Second page words"});
        const QString broken = h->plainFile("broken.png", "this is not a PNG file");
        addThroughForm({good, broken});
        waitAllFinished();
        // THEN the list pane's header counts three finished images and one error
        QCOMPARE(h->model->total(), 3);
        QTRY_COMPARE(findItem(win, "totalText")->property("text").toString(),
                     QStringLiteral("Total: 3 / 3, Error: 1"));
        // AND the failed image shows its error in files mode
        int failedRow = -1;
        for (int i = 0; i < 3; ++i) {
            if (!h->model->item(i)->isSuc())
                failedRow = i;
        }
        QVERIFY(failedRow >= 0);
        win->setProperty("currentIndex", failedRow);
        QTRY_VERIFY(findItem(win, "errorView") && findItem(win, "errorView")->isVisible());
        QVERIFY(findItem(win, "errorText")->property("text").toString().startsWith(QLatin1String("Error: ")));
        QVERIFY(findItem(win, "exportButton")->isEnabled());
        screenshot(win, QStringLiteral("window-three-images.png"));
    }

    void centrePaneKeepsItsShareWhenTheWindowGrows()
    {
        // GIVEN the working panes
        QQuickItem* split = findItem(win, "workingState");
        QQuickItem* centre = findItem(win, "centerLoader")->parentItem();
        const qreal share = centre->width() / split->width();
        // WHEN the window grows by 300 pixels
        win->setWidth(win->width() + 300);
        // THEN the centre pane keeps its share of the width
        QTRY_VERIFY(qAbs(centre->width() / split->width() - share) < 0.01);
        win->setWidth(win->width() - 300);
        QTRY_VERIFY(qAbs(centre->width() / split->width() - share) < 0.01);
    }

    void recentProjectsOpensFromTheMenuWhenNothingRuns()
    {
        if (!QFile::exists(QStringLiteral(":/RecentProjects.qml")))
            QSKIP("the recent-projects form is not in the resources");
        // GIVEN every image finished
        QCOMPARE(h->model->totalFinished(), h->model->total());
        // WHEN "Recent Projects" is chosen in the menu
        clickOn(findItem(win, "menuButton"));
        QQuickItem* recents = findItem(win, "recentsMenuItem");
        QTRY_VERIFY(recents->isVisible());
        QTest::qWait(300);
        clickOn(recents);
        // THEN the recent-projects form opens on the window
        QTRY_VERIFY(findItem(win, "projectList") != nullptr);
        QQuickItem* list = findItem(win, "projectList");
        QQuickItem* form = list;
        while (form->parentItem() && form->parentItem() != win->contentItem())
            form = form->parentItem();
        QMetaObject::invokeMethod(form, "close");
        QTRY_VERIFY(findItem(win, "projectList") == nullptr);
    }

    void reconvertKeepsTheModelSettings()
    {
        // GIVEN the first image and the model's switches off
        QVERIFY(!h->model->pageDewarp());
        win->setProperty("currentIndex", 0);
        QTRY_VERIFY(findItem(win, "reconvertButton") && findItem(win, "reconvertButton")->isVisible());
        OcrImgItem* item = h->model->item(0);
        // WHEN it is re-converted with dewarping on (its text was edited
        // above, so the question comes first and is answered Yes)
        QVERIFY(h->model->isEdited(0));
        clickOn(findItem(win, "reconvertButton"));
        // The question box is made on demand, which a machine under load
        // can take seconds to do.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(win, "confirmReconvertBox") != nullptr, 20000);
        QQuickItem* box = findItem(win, "confirmReconvertBox");
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "yesButton"));
        QTRY_VERIFY(form() != nullptr);
        QTRY_VERIFY(form()->isVisible());
        QCOMPARE(form()->property("fileUrls").toList().size(), 1);
        QCOMPARE(form()->property("fileUrls").toList().first().toString(), item->src());
        form()->setProperty("bPageDewarp", true);
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY(form() == nullptr);
        // THEN the item runs again with it, and the model's settings stay
        QVERIFY(item->pageDewarp());
        QVERIFY(!h->model->pageDewarp());
        QTRY_VERIFY_WITH_TIMEOUT(!item->isRunning() && h->model->totalFinished() == 3, kRecognitionTimeout);
        QVERIFY(item->isSuc());
    }

    void listModeShowsTheListPane()
    {
        if (!QFile::exists(QStringLiteral(":/MainListMode.qml")))
            QSKIP("the list-mode pane is not in the resources");
        // GIVEN three finished images in files mode
        QCOMPARE(h->model->total(), 3);
        auto* listButton = findItem(win, "listModeButton");
        auto* filesButton = findItem(win, "filesModeButton");
        // WHEN list mode is chosen
        clickOn(listButton);
        QTRY_VERIFY(win->property("listMode").toBool());
        // THEN the list pane replaces the files pane
        QQuickItem* listLoader = findItem(win, "listLoader");
        QTRY_VERIFY(listLoader->property("item").value<QObject*>() != nullptr);
        QVERIFY(listLoader->isVisible());
        QVERIFY(!findItem(win, "filesLoader")->isVisible());
        QObject* pane = listLoader->property("item").value<QObject*>();
        QCOMPARE(pane->property("win").value<QObject*>(), win);
        // AND it follows the current image
        win->setProperty("currentIndex", 2);
        QTRY_COMPARE(pane->property("currentRow").toInt(), 2);
        // WHEN files mode comes back THEN the list pane stays loaded but hidden
        clickOn(filesButton);
        QTRY_VERIFY(!win->property("listMode").toBool());
        QVERIFY(!listLoader->isVisible());
        QCOMPARE(listLoader->property("item").value<QObject*>(), pane);
        win->setProperty("currentIndex", 0);
    }

    void deleteAsksFirst()
    {
        // GIVEN three images, the pointer over the first row
        QCOMPARE(h->model->total(), 3);
        QQuickItem* list = findItem(win, "imageList");
        QQuickItem* firstDelete = findItem(list, "deleteButton");
        QVERIFY(firstDelete);
        QQuickItem* row = firstDelete->parentItem()->parentItem();
        QTest::mouseMove(win, settledCentreOf(row));
        QTRY_VERIFY(firstDelete->isVisible());
        // WHEN its delete button is pressed and the question answered No
        clickOn(firstDelete);
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        QQuickItem* box = findItem(win, "confirmDeleteBox");
        clickOn(findItem(box, "noButton"));
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") == nullptr);
        QCOMPARE(h->model->total(), 3);
        // WHEN asked again and answered Yes THEN the image goes and nothing is current
        QTest::mouseMove(win, settledCentreOf(row));
        QTRY_VERIFY(firstDelete->isVisible());
        clickOn(firstDelete);
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        box = findItem(win, "confirmDeleteBox");
        // The buttons are placed when the box is first laid out.
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "yesButton"));
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") == nullptr);
        QTRY_COMPARE(h->model->total(), 2);
        QCOMPARE(win->property("currentIndex").toInt(), -1);
        QTRY_COMPARE(findItem(win, "totalText")->property("text").toString().left(12),
                     QStringLiteral("Total: 2 / 2"));
    }

    void dropOnTheListAddsImagesAndKeepsTheCurrent()
    {
        // GIVEN images in the list, the second one current
        QVERIFY(h->model->total() > 1);
        waitAllFinished();
        win->setProperty("currentIndex", 1);
        OcrImgItem* current = h->model->item(1);
        const int before = h->model->total();
        // WHEN an image is dropped on the list
        const QString late = h->textPage("late.png", {"late"});
        dropUrls(win, settledCentreOf(findItem(win, "imageList")), {QUrl(late)});
        // THEN the convert settings form opens with it, and its Start adds it
        QTRY_VERIFY(form() != nullptr);
        QCOMPARE(form()->property("fileUrls").toList().size(), 1);
        QCOMPARE(form()->property("fileUrls").toList().first().toString(), late);
        QTRY_VERIFY(form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(form() == nullptr, 30000);
        QCOMPARE(h->model->total(), before + 1);
        QCOMPARE(h->model->item(before)->src(), late);
        // AND the image that was current stays current
        QCOMPARE(win->property("currentIndex").toInt(), 1);
        QCOMPARE(h->model->item(1), current);
        waitAllFinished();
        QCOMPARE(win->property("currentIndex").toInt(), 1);
    }

    void droppedFolderAddsItsImagesInNameOrder()
    {
        // GIVEN a folder of images, a PDF, a text file and a subfolder
        const QString dir = h->filesDir() + QStringLiteral("/scans");
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/inner")));
        for (const char* name : {"p10.png", "p2.png", "Notes.txt", "a.PDF", "B.jpg", "inner/deep.png"}) {
            QFile f(dir + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QVERIFY(h->model->total() > 0);
        // WHEN the folder is dropped on the list
        dropUrls(win, settledCentreOf(findItem(win, "imageList")), {QUrl::fromLocalFile(dir)});
        // THEN the form lists its images and PDF documents in name order
        QTRY_VERIFY(form() != nullptr);
        QStringList shown;
        for (const QVariant& url : form()->property("fileUrls").toList())
            shown << QUrl(url.toString()).fileName();
        QCOMPARE(shown, (QStringList{"a.PDF", "B.jpg", "p2.png", "p10.png"}));
        QTRY_VERIFY(form()->isVisible());
        closeFormIfOpen();
    }

    void droppedFolderListsNamesItCannotOpen()
    {
        // GIVEN a folder holding an image whose name is not valid UTF-8
        const QString dir = h->filesDir() + QStringLiteral("/odd");
        QVERIFY(QDir().mkpath(dir));
        const QByteArray raw = QFile::encodeName(dir) + "/scan\xff\xfe.png";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const int before = h->model->total();
        // WHEN the folder is dropped and added
        const QStringList urls =
            call(win, "filterDropUrls", QStringList{QUrl::fromLocalFile(dir).toString()}).toStringList();
        QCOMPARE(urls.size(), 1);
        addThroughForm(urls);
        waitAllFinished();
        // THEN the file is listed as skipped with the reason, not dropped silently
        QCOMPARE(h->model->total(), before + 1);
        OcrImgItem* item = h->model->item(before);
        QVERIFY(!item->isSuc());
        QVERIFY2(item->errStr().startsWith(QStringLiteral("skipped: the name is not valid in the system's encoding")),
                 qPrintable(item->errStr()));
        QVERIFY2(item->errStr().endsWith(QStringLiteral("/odd/scan\\xff\\xfe.png")), qPrintable(item->errStr()));
    }

    void folderWithAnImageNameFailsVisibly()
    {
        // GIVEN a folder whose name ends in ".png" (a drop leaves it out, as
        // it is no file; the convert form may still be handed it)
        const QString dir = h->filesDir() + QStringLiteral("/album.png");
        QVERIFY(QDir().mkpath(dir));
        const QString url = QUrl::fromLocalFile(dir).toString();
        QCOMPARE(call(win, "filterDropUrls", QStringList{url}).toStringList(), QStringList{});
        const int before = h->model->total();
        // WHEN it is added
        addThroughForm({url});
        waitAllFinished();
        // THEN it is listed as failed with its reason, and the window goes on
        QCOMPARE(h->model->total(), before + 1);
        OcrImgItem* item = h->model->item(before);
        QVERIFY(!item->isSuc());
        QVERIFY(!item->errStr().isEmpty());
        win->setProperty("currentIndex", before);
        QTRY_VERIFY(findItem(win, "errorText") && findItem(win, "errorText")->isVisible());
        QVERIFY(findItem(win, "errorText")->property("text").toString().contains(item->errStr()));
    }

    void obsoleteVersionIsTold()
    {
        // GIVEN a service that asks for an update
        *h->updateAnswer = "https://www.example.org/download/new-version.exe";
        // WHEN another window starts
        QQuickWindow* second = h->loadWindow();
        QVERIFY(second);
        // THEN it tells the user in an information box
        QTRY_VERIFY_WITH_TIMEOUT(findItem(second, "obsoleteBox") != nullptr, 20000);
        QQuickItem* box = findItem(second, "obsoleteBox");
        QCOMPARE(box->property("text").toString(),
                 QStringLiteral("This version of Brindlex software has become obsolete. Please download "
                                "the latest version to install on your computer."));
        QVERIFY(findItem(box, "okButton")->isVisible());
        // (OK closes that window, which ends the program; the window is dropped instead.)
        *h->updateAnswer = QByteArray();
        delete second;
    }

    void cancelUnderTheIntakeMaskKeepsTheList()
    {
        // GIVEN a 100-page document chosen in the convert settings form
        const QString pdf = h->filesDir() + QStringLiteral("/report-100.pdf");
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(96);
            QPainter p(&writer);
            for (int n = 1; n <= 100; ++n) {
                if (n > 1)
                    writer.newPage();
                for (int line = 0; line < 40; ++line)
                    p.drawText(40, 40 + 20 * line, QStringLiteral("Page %1 line %2 of a long report").arg(n).arg(line));
            }
        }
        // (looked into by a stand-in for mutool that takes longer than any
        // test: the intake only reads a document's pages, which the real one
        // does for 100 pages before Cancel could be pressed)
        const QString slow = h->filesDir() + QStringLiteral("/slow-mutool");
        QVERIFY(QDir().mkpath(slow));
        {
            QFile script(slow + QStringLiteral("/mutool"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexec sleep 100000\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(slow) + ':' + oldPath);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
        const int before = h->model->total();
        call(win, "addImages", QStringList{QUrl::fromLocalFile(pdf).toString()});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        // WHEN Start is pressed and then the mask's Cancel
        QMetaObject::invokeMethod(form(), "start");
        QQuickItem* cancel = nullptr;
        QTRY_VERIFY((cancel = findItem(form(), "busyCancelButton")) && cancel->isVisible());
        clickOn(cancel);
        // THEN the intake stops, nothing joins the list and the form stays open with its file
        QTRY_VERIFY_WITH_TIMEOUT(!form()->property("running").toBool(), 30000);
        QCOMPARE(h->model->total(), before);
        QVERIFY(form()->isVisible());
        QCOMPARE(form()->property("fileUrls").toList().size(), 1);
        closeFormIfOpen();
    }

    void cancelStopsTheRecognition()
    {
        // GIVEN long pages being recognised
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("Line %1 of a page that takes a while to read").arg(i);
        const int before = h->model->total();
        addThroughForm({h->textPage("slow-1.png", lines, 2400), h->textPage("slow-2.png", lines, 2400)});
        QQuickItem* cancel = nullptr;
        QTRY_VERIFY((cancel = findItem(win, "cancelRunsButton")) && cancel->isVisible());
        // WHEN the list's Cancel is pressed
        clickOn(cancel);
        // THEN nothing is recognised any more, the new images show as
        // cancelled, and Export is possible again
        QTRY_VERIFY(!h->model->busy());
        QTRY_VERIFY(!cancel->isVisible());
        for (int row = before; row < h->model->total(); ++row)
            QVERIFY(h->model->item(row)->state() == OcrImgItem::Cancelled
                    || h->model->item(row)->state() == OcrImgItem::Done);
        QCOMPARE(h->model->totalFinished(), h->model->total());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
