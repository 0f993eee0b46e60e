// The window's current image follows the rows the image list announces: rows
// that arrive behind it leave it and its pane alone, a row removed under it
// makes the next image current, and an empty list leaves nothing current.

#include "WindowHarness.h"

#include <QMap>
#include <QSignalSpy>

class TestWindowCurrent : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;

    // An image whose intake already failed: it joins the list finished, so
    // nothing is recognised.
    ImgUrlInputItem failedInput(const QString& name)
    {
        ImgUrlInputItem input;
        input.src = h->textPage(name, {QStringLiteral("Page")}, 400);
        input.orgSrc = input.src;
        input.hasErr = true;
        input.errStr = QStringLiteral("not read");
        return input;
    }

    QObject* currentItem() const { return win->property("currentItem").value<QObject*>(); }

    // The image each row of the image list shows, by row: every delegate
    // that has a "row" and an "item".
    QMap<int, QObject*> rowItems() const
    {
        QMap<int, QObject*> shown;
        auto* list = findItem(win, "imageList");
        auto* content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* row : content->childItems()) {
            const QVariant index = row->property("row");
            if (index.isValid() && row->isVisible())
                shown.insert(index.toInt(), row->property("item").value<QObject*>());
        }
        return shown;
    }

    QMap<int, QObject*> modelItems() const
    {
        QMap<int, QObject*> items;
        for (int row = 0; row < h->model->total(); ++row)
            items.insert(row, h->model->item(row));
        return items;
    }

    QObject* centrePane() const
    {
        return findItem(win, "centerLoader")->property("item").value<QObject*>();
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

    void currentImageFollowsTheRows()
    {
        // GIVEN two images and the first one current, shown in the centre pane
        h->model->addItems({failedInput("a.png"), failedInput("b.png")});
        win->setProperty("currentIndex", 0);
        QCOMPARE(currentItem(), h->model->item(0));
        QTRY_VERIFY(centrePane() != nullptr);
        QPointer<QObject> pane = centrePane();
        QCOMPARE(pane->property("item").value<QObject*>(), h->model->item(0));
        QSignalSpy changed(win, SIGNAL(currentItemChanged()));

        // WHEN another image joins the list behind it
        h->model->addItems({failedInput("c.png")});
        QTest::qWait(50);
        QTRY_COMPARE(rowItems(), modelItems());
        // THEN the same image stays current and its pane is not made again
        QCOMPARE(changed.count(), 0);
        QCOMPARE(currentItem(), h->model->item(0));
        QVERIFY(pane);
        QCOMPARE(centrePane(), pane.data());

        // WHEN its row is removed while the index stays
        OcrImgItem* next = h->model->item(1);
        h->model->remove(0);
        // THEN the image now at that index is current and shown
        QCOMPARE(changed.count(), 1);
        QCOMPARE(currentItem(), next);
        QTRY_VERIFY(centrePane() != nullptr && centrePane()->property("item").value<QObject*>() == next);
        // AND each image row shows the image of its row
        QTRY_COMPARE(rowItems(), modelItems());

        // WHEN every row goes THEN nothing is current and the pane is empty
        h->model->remove(0);
        h->model->remove(0);
        QCOMPARE(currentItem(), nullptr);
        QTRY_VERIFY(centrePane() == nullptr);
        win->setProperty("currentIndex", -1);
    }
};

QTEST_MAIN(TestWindowCurrent)
#include "tst_window_current.moc"
