// "Rotate left" and "Rotate right" of the image row's menu, pressed through
// the real window in every rhythm a person can press them: one press right
// after another while the first re-run is still queued, presses while the
// page is being read, presses after each reading, presses while a whole
// conversion of many pages runs, and presses on a page whose reading
// failed. However they come, the page ends recognised once more at the
// final turn, its text shown in the editor, and no run is left pending.

#include "WindowHarness.h"

#include "ConversionSession.h"

namespace {

const int kRecognitionTimeout = 180000;

const QStringList kLines = {QStringLiteral("The quarterly report was sent to every member"),
                            QStringLiteral("of the board before the meeting in the autumn,"),
                            QStringLiteral("and nobody asked for the figures of the harbour"),
                            QStringLiteral("because the budget had already been published.")};

// A page of the lines above, drawn turned so that it takes quarterTurns
// clockwise quarter turns to read (0: upright).
QImage uprightPage(int quarterTurns = 0)
{
    QImage page(1500, 560, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < kLines.size(); ++i)
        p.drawText(100, 150 + 90 * i, kLines.at(i));
    p.end();
    return page.transformed(QTransform().rotate(-90 * quarterTurns));
}

// A page of a few words, for the other pages of a whole conversion.
QImage otherPage(int n)
{
    QImage page(900, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(80, 150, QStringLiteral("Another page, number %1.").arg(n));
    return page;
}

// When each press comes: right after the one before (the re-run it asked
// for still queued), once the re-run the press before asked for is being
// read, or once it has ended.
enum class Rhythm { AtOnce, WhileRunning, AfterRun };

// What else is going on: nothing, a whole conversion of many pages started
// just before, or the page's reading has failed.
enum class Setting { Alone, WholeConversion, FailedPage };

QQuickItem* visibleNamed(QQuickItem* root, const QString& name)
{
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            return child;
        if (QQuickItem* found = visibleNamed(child, name))
            return found;
    }
    return nullptr;
}

void visibleAllNamed(QQuickItem* root, const QString& name, QList<QQuickItem*>* out)
{
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            out->append(child);
        visibleAllNamed(child, name, out);
    }
}

} // namespace

Q_DECLARE_METATYPE(Rhythm)
Q_DECLARE_METATYPE(Setting)

class TestWindowRotate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    int m_file = 0;

    QQuickItem* form() const
    {
        auto* layer = findItem(win, "settingsLayer");
        return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
    }
    ConversionSession* session() const { return h->model->session(); }
    bool reads(OcrImgItem* item) const
    {
        return item->htmlResult().contains(QStringLiteral("quarterly"))
               && item->htmlResult().contains(QStringLiteral("harbour"));
    }
    QQuickItem* editorText() const
    {
        QQuickItem* e = findItem(win, "resultEditor");
        return e ? e->property("textEdit").value<QQuickItem*>() : nullptr;
    }

    // The thumbnail of the row showing the image at index.
    QQuickItem* thumbnailOf(int index) const
    {
        QList<QQuickItem*> all;
        visibleAllNamed(win->contentItem(), QStringLiteral("thumbnail"), &all);
        for (QQuickItem* thumb : all) {
            for (QQuickItem* up = thumb->parentItem(); up; up = up->parentItem()) {
                const QVariant row = up->property("row");
                if (row.isValid() && up->property("selected").isValid()) {
                    if (row.toInt() == index)
                        return thumb;
                    break;
                }
            }
        }
        return nullptr;
    }

    // Opens the row's menu with a right click on its thumbnail and chooses
    // the entry, as a person does.
    void chooseFromRowMenu(int index, const char* entry)
    {
        // NOTE: the menu of the press before may still be closing; a person
        // can open it again at once, and so does this.
        QQuickItem* thumb = nullptr;
        QTRY_VERIFY((thumb = thumbnailOf(index)) != nullptr);
        const QPointF at = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
        QTest::mouseClick(win, Qt::RightButton, Qt::NoModifier, at.toPoint());
        QQuickItem* item = nullptr;
        QTRY_VERIFY((item = visibleNamed(win->contentItem(), QString::fromLatin1(entry))) != nullptr);
        QTRY_VERIFY(item->isEnabled());
        // Chosen once the menu has opened, as a click lands on an open menu.
        QTRY_VERIFY(item->property("opacity").toDouble() > 0.99);
        clickOn(item);
    }

    QString newFile(const QString& stem)
    {
        return h->filesDir() + QStringLiteral("/%1-%2.png").arg(stem).arg(++m_file);
    }

    void addAndStart(const QStringList& paths)
    {
        QStringList urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p).toString();
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        QVERIFY(TestProfile::installOrientationData());
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
        QVERIFY(QDir().mkpath(h->filesDir()));
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void init()
    {
        // Each case starts from an empty list.
        QCOMPARE(h->model->newProject(), QString());
        QTRY_COMPARE(h->model->total(), 0);
    }

    void pressesEndRecognisedAtTheFinalTurn_data()
    {
        QTest::addColumn<QList<int>>("presses"); // +1 right, -1 left
        QTest::addColumn<Rhythm>("rhythm");
        QTest::addColumn<Setting>("setting");
        QTest::addColumn<int>("drawnTurns"); // the page takes these to read

        QTest::newRow("right twice at once, then left twice at once")
            << QList<int>{1, 1, -1, -1} << Rhythm::AtOnce << Setting::Alone << 0;
        QTest::newRow("right four times at once") << QList<int>{1, 1, 1, 1} << Rhythm::AtOnce << Setting::Alone << 0;
        QTest::newRow("right twice while read, left twice while read")
            << QList<int>{1, 1, -1, -1} << Rhythm::WhileRunning << Setting::Alone << 0;
        QTest::newRow("right twice after each reading, left twice after each reading")
            << QList<int>{1, 1, -1, -1} << Rhythm::AfterRun << Setting::Alone << 0;
        QTest::newRow("left, right while a whole conversion runs")
            << QList<int>{-1, 1} << Rhythm::AtOnce << Setting::WholeConversion << 0;
        QTest::newRow("right, right, left, left while read in a whole conversion")
            << QList<int>{1, 1, -1, -1} << Rhythm::WhileRunning << Setting::WholeConversion << 0;
        QTest::newRow("right, left on a failed page") << QList<int>{1, -1} << Rhythm::AtOnce << Setting::FailedPage << 0;
        QTest::newRow("left twice, right twice after each reading on a failed page")
            << QList<int>{-1, -1, 1, 1} << Rhythm::AfterRun << Setting::FailedPage << 0;
        QTest::newRow("right four times while read, on a page scanned upside down")
            << QList<int>{1, 1, 1, 1} << Rhythm::WhileRunning << Setting::Alone << 2;
    }

    void pressesEndRecognisedAtTheFinalTurn()
    {
        QFETCH(QList<int>, presses);
        QFETCH(Rhythm, rhythm);
        QFETCH(Setting, setting);
        QFETCH(int, drawnTurns);

        // GIVEN a page, recognised and shown upright (or failed: its file
        // held no image when it was read, and holds the page now)
        const QString path = newFile(QStringLiteral("rotate"));
        if (setting == Setting::FailedPage) {
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("this is no image");
        } else {
            QVERIFY(uprightPage(drawnTurns).save(path));
        }
        addAndStart({path});
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 1 && h->model->totalFinished() == 1, kRecognitionTimeout);
        OcrImgItem* item = h->model->item(0);
        if (setting == Setting::FailedPage) {
            QVERIFY(!item->isSuc());
            QVERIFY(uprightPage(drawnTurns).save(path));
        } else {
            QVERIFY2(item->isSuc() && reads(item), qPrintable(item->htmlResult()));
        }
        QCOMPARE(item->turn(), setting == Setting::FailedPage ? 0 : drawnTurns);
        win->setProperty("currentIndex", 0);

        // AND, for a whole conversion, many more pages just started
        if (setting == Setting::WholeConversion) {
            QStringList others;
            for (int i = 0; i < 5; ++i) {
                others << newFile(QStringLiteral("other"));
                QVERIFY(otherPage(i + 1).save(others.last()));
            }
            addAndStart(others);
            QTRY_COMPARE(h->model->total(), 6);
            QVERIFY(session()->pendingRuns() > 0);
        }

        // WHEN the presses come in the row's rhythm
        int expected = item->turn();
        for (int i = 0; i < presses.size(); ++i) {
            chooseFromRowMenu(0, presses.at(i) > 0 ? "rotateRightItem" : "rotateLeftItem");
            expected = (expected + presses.at(i) + 4) % 4;
            // THEN the turn follows each press at once, as the user's
            QTRY_COMPARE(item->turn(), expected);
            QVERIFY(item->turnByUser());
            QVERIFY(item->isRunning());
            if (i + 1 == presses.size())
                break;
            if (rhythm == Rhythm::WhileRunning)
                QTRY_VERIFY_WITH_TIMEOUT(item->state() == OcrImgItem::Running, kRecognitionTimeout);
            else if (rhythm == Rhythm::AfterRun)
                QTRY_VERIFY_WITH_TIMEOUT(!item->isRunning(), kRecognitionTimeout);
        }
        QCOMPARE(expected, drawnTurns);

        // THEN the page is recognised once more, at the final turn, which
        // is upright: its lines are read, and the editor shows them
        QTRY_VERIFY_WITH_TIMEOUT(!item->isRunning(), kRecognitionTimeout);
        QCOMPARE(item->state(), OcrImgItem::Done);
        QCOMPARE(item->turn(), drawnTurns);
        QVERIFY(item->turnByUser());
        QVERIFY(item->pageGeometry().known());
        QCOMPARE(item->pageGeometry().quarterTurns, drawnTurns);
        QVERIFY2(reads(item), qPrintable(item->htmlResult()));
        QTRY_VERIFY(editorText() != nullptr);
        QTRY_VERIFY(editorText()->property("text").toString().contains(QStringLiteral("quarterly")));
        QTRY_COMPARE(findItem(win, "centerImage")->rotation(), 90.0 * drawnTurns);
        // AND, with the others, every page ends, none left pending
        QTRY_VERIFY_WITH_TIMEOUT(h->model->totalFinished() == h->model->total(), kRecognitionTimeout);
        QCOMPARE(session()->pendingRuns(), 0);
        for (int row = 1; row < h->model->total(); ++row) {
            QCOMPARE(h->model->item(row)->state(), OcrImgItem::Done);
            QVERIFY(h->model->item(row)->htmlResult().contains(QStringLiteral("page")));
        }
        // AND the project holds the reading
        QVERIFY(WindowHarness::storedHtml(item->src()).contains(QStringLiteral("quarterly")));
    }

    void cancelBringsBackTheTurnTheTextWasReadAt()
    {
        // GIVEN an upright page, recognised
        const QString path = newFile(QStringLiteral("cancel"));
        QVERIFY(uprightPage().save(path));
        addAndStart({path});
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 1 && h->model->totalFinished() == 1, kRecognitionTimeout);
        OcrImgItem* item = h->model->item(0);
        QVERIFY2(item->isSuc() && reads(item), qPrintable(item->htmlResult()));
        const QString html = item->htmlResult();
        win->setProperty("currentIndex", 0);

        // WHEN "Rotate right" is pressed and the list's "Cancel" at once,
        // before the page is read at the new turn
        chooseFromRowMenu(0, "rotateRightItem");
        QTRY_COMPARE(item->turn(), 1);
        QVERIFY(item->isRunning());
        QQuickItem* cancel = findItem(win, "cancelRunsButton");
        QTRY_VERIFY(cancel->isVisible());
        clickOn(cancel);

        // THEN the page keeps the text it had, shown at the turn it was read
        // at, in the window and the project alike; no run is left
        QTRY_VERIFY(!item->isRunning());
        QCOMPARE(item->state(), OcrImgItem::Done);
        QCOMPARE(item->htmlResult(), html);
        QCOMPARE(item->turn(), 0);
        QVERIFY(!item->turnByUser());
        QCOMPARE(session()->pendingRuns(), 0);
        QTRY_COMPARE(findItem(win, "centerImage")->rotation(), 0.0);
        QTRY_VERIFY(editorText() != nullptr);
        QTRY_VERIFY(editorText()->property("text").toString().contains(QStringLiteral("quarterly")));
        QCOMPARE(h->model->newProject(), QString());
        QTRY_COMPARE(h->model->total(), 0);
    }
};

QTEST_MAIN(TestWindowRotate)
#include "tst_window_rotate.moc"
