// Pages of PDF documents in the window: the add form's "Pages:" field
// chooses which pages of a document are added (a range that cannot be read
// is said under the field and "Start" waits for a good one), and a loaded
// project whose page images were gone shows each page once it is drawn
// again, in the list and in the large view.

#include "WindowHarness.h"

#include "DocumentPages.h"

#include <QPageSize>
#include <QPdfWriter>
#include <QStandardPaths>

namespace {

const int kRecognitionTimeout = 120000;

void drawPdf(const QString& path, const QStringList& pageTexts)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    p.setFont(font);
    for (int n = 0; n < pageTexts.size(); ++n) {
        if (n > 0)
            writer.newPage();
        p.drawText(40, 120, pageTexts.at(n));
    }
}

// Puts a folder first on PATH for the life of the object.
class PathOverride
{
public:
    explicit PathOverride(const QString& folder)
        : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~PathOverride() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name && child->isVisible())
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

// Image.status values.
enum ImageStatus { Null, Ready, Loading, Error };

int statusOf(QQuickItem* image)
{
    return image ? image->property("status").toInt() : -1;
}

// Loaded, with a picture of its own size (the requested sourceSize says
// nothing about that).
// With IMG2TEXT_ARTIFACTS set (the run under Xvfb), saves the window there.
void screenshot(QQuickWindow* window, const QString& name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(500);
    const QImage image = window->grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

// Types text into the window's focused item, one key after the other.
void typeText(QQuickWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The QML warnings of the run, less the Image element's own note on a page
// image asked for before it was drawn (what the test waits through).
QStringList warningsBesidesUndrawnPages()
{
    QStringList kept;
    for (const QString& warning : QmlWarnings::take()) {
        if (!(warning.contains(QLatin1String("QML Image: Cannot open:"))
              && warning.contains(QLatin1String(".pdf-page"))))
            kept << warning;
    }
    return kept;
}

bool shown(QQuickItem* image)
{
    return statusOf(image) == Ready && image->implicitWidth() > 0 && image->implicitHeight() > 0;
}

} // namespace

class TestWindowPages : public QObject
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

    void pageRangeOfTheAddFormChoosesThePages()
    {
        // GIVEN images only in the add form THEN it asks for no pages
        call(win, "addImages", QStringList{h->textPage(QStringLiteral("plain.png"), {QStringLiteral("Plain")})});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QVERIFY(!findItem(form(), "pageRangeRow")->isVisible());
        clickOn(findItem(form(), "closeButton"));
        QTRY_VERIFY(form() == nullptr || !form()->isVisible());
        QCOMPARE(h->model->total(), 0);

        // GIVEN a PDF of three pages in the add form
        const QString pdf = h->filesDir() + QStringLiteral("/three.pdf");
        QVERIFY(QDir().mkpath(h->filesDir()));
        drawPdf(pdf, {QStringLiteral("Page one"), QStringLiteral("Page two"), QStringLiteral("Page three")});
        call(win, "addImages", QStringList{QUrl::fromLocalFile(pdf).toString()});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QVERIFY(findItem(form(), "pageRangeRow")->isVisible());
        QQuickItem* field = findItem(form(), "pageRangeField");
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("all"));
        QQuickItem* ok = findItem(form(), "okButton");
        QVERIFY(ok->isEnabled());

        // WHEN a range that cannot be read is typed
        field->forceActiveFocus();
        typeText(win, QStringLiteral("2-x"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("2-x"));
        // THEN it is said under the field and "Start" waits
        QQuickItem* error = findItem(form(), "pageRangeError");
        QTRY_VERIFY(error->isVisible());
        QVERIFY(!error->property("text").toString().isEmpty());
        QVERIFY(!ok->isEnabled());
        screenshot(win, QStringLiteral("convert-settings-page-range.png"));
        QMetaObject::invokeMethod(form(), "start");
        QVERIFY(!form()->property("running").toBool());

        // WHEN it is mended to pages 2 to 3 and the form started
        QTest::keyClick(win, Qt::Key_Backspace);
        typeText(win, QStringLiteral("3"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("2-3"));
        QTRY_VERIFY(ok->isEnabled());
        QVERIFY(!error->isVisible());
        clickOn(ok);

        // THEN the two pages arrive, and only they
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 2 && h->model->totalFinished() == 2, kRecognitionTimeout);
        QCOMPARE(DocumentPages::pageNumberOf(h->model->item(0)->src()), 2);
        QCOMPARE(DocumentPages::pageNumberOf(h->model->item(1)->src()), 3);
        QVERIFY2(h->model->item(1)->htmlResult().contains(QStringLiteral("three")),
                 qPrintable(h->model->item(1)->htmlResult()));
        QCOMPARE(warningsBesidesUndrawnPages(), QStringList());
    }

    void pageDrawnAgainIsShown()
    {
        // GIVEN a renderer that draws only when the test lets it
        const QString realMutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
        QVERIFY(!realMutool.isEmpty());
        const QString gate = h->tmpPath() + QStringLiteral("/draw-now");
        const QString folder = h->tmpPath() + QStringLiteral("/gated-mutool");
        QVERIFY(QDir().mkpath(folder));
        {
            QFile script(folder + QStringLiteral("/mutool"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\nexec '%2' \"$@\"\n")
                             .arg(gate, realMutool)
                             .toUtf8());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        PathOverride path(folder);
        QFile(gate).open(QIODevice::WriteOnly);

        // AND a new project with the two recognised pages of a PDF
        QCOMPARE(h->model->newProject(), QString());
        const QString pdf = h->filesDir() + QStringLiteral("/letter.pdf");
        drawPdf(pdf, {QStringLiteral("First page words"), QStringLiteral("Second page words")});
        call(win, "addImages", QStringList{QUrl::fromLocalFile(pdf).toString()});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 2 && h->model->totalFinished() == 2, kRecognitionTimeout);
        const QString projectFile = OcrProjectDb::instance(false)->filePath();
        const QString page1 = QUrl(h->model->item(0)->src()).toLocalFile();
        QVERIFY(QFileInfo::exists(page1));

        // AND the page images gone, as after a reboot, and the renderer held
        QCOMPARE(h->model->newProject(), QString());
        QTRY_COMPARE(h->model->total(), 0);
        QVERIFY(QDir(QFileInfo(page1).absolutePath()).removeRecursively());
        QVERIFY(QFile::remove(gate));

        // WHEN the project is opened, its pages are shown without their images
        QMetaObject::invokeMethod(findNamed(win, "projectActions"), "load", Q_ARG(QVariant, projectFile));
        QTRY_COMPARE(h->model->total(), 2);
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        // The large view is made anew, asynchronously, for every current
        // image, so it is looked up afresh each time.
        const auto center = [this] { return findItem(win, "centerImage"); };
        QTRY_COMPARE(statusOf(center()), int(Error));
        QTRY_COMPARE(itemsNamed(win->contentItem(), QStringLiteral("thumbnail")).size(), 2);
        for (QQuickItem* thumb : itemsNamed(win->contentItem(), QStringLiteral("thumbnail")))
            QTRY_COMPARE(statusOf(thumb), int(Error));

        // AND the renderer draws them again
        QVERIFY(QFile(gate).open(QIODevice::WriteOnly));

        // THEN the large view and both thumbnails show the drawn pages
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(page1), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(shown(center()), 60000);
        for (QQuickItem* thumb : itemsNamed(win->contentItem(), QStringLiteral("thumbnail")))
            QTRY_VERIFY_WITH_TIMEOUT(shown(thumb), 60000);
        screenshot(win, QStringLiteral("window-pages-drawn-again.png"));
        QVERIFY(h->model->item(0)->imageRevision() > 0);
        QVERIFY(h->model->item(0)->errStr().isEmpty());
        QCOMPARE(warningsBesidesUndrawnPages(), QStringList());
    }
};

QTEST_MAIN(TestWindowPages)
#include "tst_window_pages.moc"
