// A page scanned upside down, through the real window: it is shown upright
// with its text read, "Rotate right" in the row's menu turns it and reads it
// again (the user's turn from then on, not the detected one), and the
// project keeps the turn when it is opened again.

#include "WindowHarness.h"

namespace {

const int kRecognitionTimeout = 180000;

const QStringList kLines = {QStringLiteral("The quarterly report was sent to every member"),
                            QStringLiteral("of the board before the meeting in the autumn,"),
                            QStringLiteral("and nobody asked for the figures of the harbour"),
                            QStringLiteral("because the budget had already been published."),
                            QStringLiteral("Dinner was served at the long table by the window.")};

// The lines drawn on a page that is then turned upside down, as a page laid
// the wrong way round on a scanner gives it.
QString upsideDownPage(const QString& path)
{
    QImage page(1600, 1200, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int i = 0; i < kLines.size(); ++i)
            p.drawText(100, 150 + 90 * i, kLines.at(i));
    }
    page.transformed(QTransform().rotate(180)).save(path);
    return QUrl::fromLocalFile(path).toString();
}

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

} // namespace

class TestWindowTurn : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    QString m_project;

    QQuickItem* form() const
    {
        auto* layer = findItem(win, "settingsLayer");
        return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
    }
    OcrImgItem* first() const { return h->model->total() > 0 ? h->model->item(0) : nullptr; }
    QQuickItem* center() const { return findItem(win, "centerImage"); }
    QQuickItem* thumbnail() const { return visibleNamed(win->contentItem(), QStringLiteral("thumbnail")); }
    bool readsTheLines() const
    {
        return first() && first()->htmlResult().contains(QStringLiteral("quarterly"))
               && first()->htmlResult().contains(QStringLiteral("harbour"));
    }

    // Opens the row's menu with a right click on its thumbnail and chooses
    // the entry.
    void chooseFromRowMenu(const char* entry)
    {
        QQuickItem* thumb = thumbnail();
        QVERIFY(thumb);
        const QPointF at = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2));
        QTest::mouseClick(win, Qt::RightButton, Qt::NoModifier, at.toPoint());
        QQuickItem* item = nullptr;
        QTRY_VERIFY((item = visibleNamed(win->contentItem(), QString::fromLatin1(entry))) != nullptr
                    || (item = qobject_cast<QQuickItem*>(findNamed(win, entry))) != nullptr);
        QTRY_VERIFY(item->isVisible() && item->isEnabled());
        clickOn(item);
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        QVERIFY(TestProfile::installOrientationData());
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void upsideDownPageIsShownUprightWithItsText()
    {
        // GIVEN a page drawn upside down
        QVERIFY(QDir().mkpath(h->filesDir()));
        const QString url = upsideDownPage(h->filesDir() + QStringLiteral("/upside-down.png"));

        // WHEN it is added and recognised
        call(win, "addImages", QStringList{url});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 1 && h->model->totalFinished() == 1, kRecognitionTimeout);

        // THEN it was read upright, and both views show it turned upright
        QVERIFY2(readsTheLines(), qPrintable(first()->htmlResult()));
        QCOMPARE(first()->turn(), 2);
        QVERIFY(!first()->turnByUser());
        QTRY_VERIFY(center() != nullptr);
        QTRY_COMPARE(center()->rotation(), 180.0);
        QTRY_VERIFY(thumbnail() != nullptr);
        QTRY_COMPARE(thumbnail()->rotation(), 180.0);
        m_project = OcrProjectDb::instance(false)->filePath();
        QVERIFY(!m_project.isEmpty());
    }

    void rotateRightTurnsAndReadsAgain()
    {
        QVERIFY(first());
        // WHEN the user chooses "Rotate right"
        chooseFromRowMenu("rotateRightItem");
        // THEN the page is turned a quarter further, as the user's turn, and
        // read again that way (sideways: the lines are no longer read)
        QTRY_COMPARE(first()->turn(), 3);
        QVERIFY(first()->turnByUser());
        QTRY_VERIFY_WITH_TIMEOUT(!first()->isRunning() && !readsTheLines(), kRecognitionTimeout);
        QTRY_COMPARE(center()->rotation(), 270.0);

        // WHEN "Rotate left" turns it back
        chooseFromRowMenu("rotateLeftItem");
        // THEN it is read upright again
        QTRY_COMPARE(first()->turn(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!first()->isRunning() && readsTheLines(), kRecognitionTimeout);
        QVERIFY(first()->turnByUser());
        QTRY_COMPARE(center()->rotation(), 180.0);
    }

    void projectKeepsTheTurn()
    {
        // GIVEN another project open
        QCOMPARE(h->model->newProject(), QString());
        QTRY_COMPARE(h->model->total(), 0);

        // WHEN the project with the turned page is opened again
        QMetaObject::invokeMethod(findNamed(win, "projectActions"), "load", Q_ARG(QVariant, m_project));
        QTRY_COMPARE(h->model->total(), 1);

        // THEN the page keeps its turn, chosen by the user, and is shown so
        QCOMPARE(first()->turn(), 2);
        QVERIFY(first()->turnByUser());
        QVERIFY(readsTheLines());
        QTRY_VERIFY(center() != nullptr);
        QTRY_COMPARE(center()->rotation(), 180.0);
    }
};

QTEST_MAIN(TestWindowTurn)
#include "tst_window_turn.moc"
