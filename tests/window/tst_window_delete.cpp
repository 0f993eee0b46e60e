// Deleting an image through the window while a recognition run of it waits
// in the image list's pool (a pool of one worker, kept busy) or runs: the
// image leaves the list and the project at once, the run never touches a
// freed item (the test is also run under AddressSanitizer), and the run does
// not write the deleted image back into the project.

#include "WindowHarness.h"

#include <QSemaphore>
#include <QThreadPool>

namespace {

const int kRecognitionTimeout = 120000;

// Holds the pool's only worker until it is let go.
class Gate : public QRunnable
{
public:
    QSemaphore entered;
    QSemaphore open;
    void run() override
    {
        entered.release();
        open.acquire();
    }
};

int storedRows()
{
    int rows = -1;
    OcrProjectDb::instance(false)->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt("select count(*) from ocritem"));
        if (row.next())
            rows = row.getInt(0);
    });
    return rows;
}

} // namespace

class TestWindowDelete : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    QThreadPool* pool = nullptr;

    QQuickItem* form() const
    {
        auto* layer = findItem(win, "settingsLayer");
        return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
    }

    QQuickItem* rowFrame(int index) const
    {
        QQuickItem* content = findItem(win, "imageList")->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* row : content->childItems()) {
            if (row->property("row").toInt() == index && row->isVisible())
                return findItem(row, "thumbnailFrame");
        }
        return nullptr;
    }

    void reconvertThroughTheWindow(int index)
    {
        win->setProperty("currentIndex", index);
        QTRY_VERIFY(findItem(win, "reconvertButton") && findItem(win, "reconvertButton")->isVisible());
        clickOn(findItem(win, "reconvertButton"));
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        clickOn(findItem(form(), "okButton"));
        QTRY_VERIFY(form() == nullptr);
    }

    void deleteThroughTheWindow(int index)
    {
        QQuickItem* frame = rowFrame(index);
        QVERIFY(frame);
        QTest::mouseMove(win, settledCentreOf(frame));
        QQuickItem* del = findItem(frame, "deleteButton");
        QTRY_VERIFY(del->isVisible());
        clickOn(del);
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        QQuickItem* box = findItem(win, "confirmDeleteBox");
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "yesButton"));
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") == nullptr);
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        pool = h->model->findChild<QThreadPool*>();
        QVERIFY(pool);
        pool->setMaxThreadCount(1);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QStringList urls;
        for (int i = 0; i < 3; ++i)
            urls << h->textPage(QStringLiteral("delete-%1.png").arg(i), {QStringLiteral("Page %1 words").arg(i)});
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 3 && h->model->totalFinished() == 3, kRecognitionTimeout);
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void deletingAnImageWhoseRunWaitsInThePool()
    {
        // GIVEN the pool's one worker busy and a re-run of the first image queued behind it
        Gate* gate = new Gate;
        pool->start(gate);
        gate->entered.acquire();
        const QString src = h->model->item(0)->src();
        reconvertThroughTheWindow(0);
        // queued, not running: the row says so, and its delete button shows
        QVERIFY(h->model->item(0)->isQueued());
        QCOMPARE(h->model->totalFinished(), 2);
        // WHEN it is deleted through the window and the worker is let go
        deleteThroughTheWindow(0);
        QCOMPARE(h->model->total(), 2);
        QCOMPARE(storedRows(), 2);
        gate->open.release();
        pool->waitForDone();
        QTest::qWait(200);   // the queued status reports and deferred deletions
        // THEN the list and the project keep the other two images only
        QCOMPARE(h->model->total(), 2);
        QCOMPARE(h->model->totalFinished(), 2);
        QCOMPARE(storedRows(), 2);
        QVERIFY(WindowHarness::storedHtml(src).isEmpty());
    }

    void deletingAnImageWhoseRunIsRunning()
    {
        // GIVEN a long page added through the window and being recognised
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("Line %1 of a long page with many words on it").arg(i);
        const QString src = h->textPage(QStringLiteral("delete-long.png"), lines);
        call(win, "addImages", QStringList{src});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY(form() == nullptr);
        QCOMPARE(h->model->total(), 3);
        OcrImgItem* item = h->model->item(2);
        QCOMPARE(item->src(), src);
        QTRY_VERIFY_WITH_TIMEOUT(item->isRunning() && h->model->totalFinished() == 2, 30000);
        // WHEN it is deleted (the model's remove, as the window's Yes calls it)
        QMetaObject::invokeMethod(win, "confirmRemove", Q_ARG(QVariant, 2));
        QTRY_VERIFY(findItem(win, "confirmDeleteBox") != nullptr);
        QQuickItem* box = findItem(win, "confirmDeleteBox");
        QTRY_VERIFY(findItem(box, "yesButton")->x() != findItem(box, "noButton")->x());
        clickOn(findItem(box, "yesButton"));
        QTRY_COMPARE(h->model->total(), 2);
        QVERIFY(pool->activeThreadCount() > 0);   // still recognising
        pool->waitForDone();
        QTest::qWait(200);
        // THEN the run ended without writing the deleted image back
        QCOMPARE(h->model->totalFinished(), 2);
        QCOMPARE(storedRows(), 2);
        QVERIFY(WindowHarness::storedHtml(src).isEmpty());
    }
};

QTEST_MAIN(TestWindowDelete)
#include "tst_window_delete.moc"
