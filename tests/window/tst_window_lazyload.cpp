// A project of a few hundred images loaded into the window: the images hold
// their texts in the project, not in memory; the one shown brings its text
// into the editor and its words onto the page (the proofreading outline),
// and the export writes every image's text without the window holding them.

#include "WindowHarness.h"

#include "ExportThread.h"
#include "ItemStore.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"

#include <QSignalSpy>

namespace {

const int kRecognitionTimeout = 120000;
const int kItems = 300;

QQuickItem* settingsForm(QQuickWindow* win)
{
    auto* layer = findItem(win, "settingsLayer");
    return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
}

QQuickItem* editorText(QQuickWindow* win)
{
    QQuickItem* e = findItem(win, "resultEditor");
    return e ? e->property("textEdit").value<QQuickItem*>() : nullptr;
}

QString shownText(QQuickWindow* win)
{
    QQuickItem* text = editorText(win);
    return text ? text->property("text").toString() : QString();
}

int heldCount(OcrImgModel* model)
{
    int held = 0;
    for (const OcrImgItem* item : model->items())
        held += item->contentInProject() ? 0 : 1;
    return held;
}

// Words of the made-up page n, in two lines.
TesseractResults madeUpResults(int n)
{
    std::vector<TesseractWord> words;
    for (int w = 0; w < 6; ++w) {
        TesseractWord word;
        word.text = "made" + std::to_string(n) + "x" + std::to_string(w);
        word.left = 40 + (w % 3) * 200;
        word.top = 40 + (w / 3) * 60;
        word.right = word.left + 180;
        word.bottom = word.top + 40;
        word.confidence = 90.0f;
        words.push_back(word);
    }
    TesseractResults results;
    results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
    return results;
}

} // namespace

class TestWindowLazyLoad : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    QString m_project;

    void show(int index)
    {
        win->setProperty("currentIndex", index);
        QTRY_COMPARE(win->property("currentIndex").toInt(), index);
    }

private slots:
    void initTestCase()
    {
        OcrImgItem::setReleaseAfterSave(true);
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());

        // GIVEN a page recognised through the window
        const QString page = h->textPage("lazy-first.png", {"Lazy Window Alpha", "Proof Bravo Charlie"});
        call(win, "addImages", QStringList{page});
        QTRY_VERIFY_WITH_TIMEOUT(settingsForm(win) && settingsForm(win)->isVisible(), 20000);
        QMetaObject::invokeMethod(settingsForm(win), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 1 && h->model->totalFinished() == 1, kRecognitionTimeout);
        QVERIFY(h->model->item(0)->isSuc());
        OcrProjectDb* store = OcrProjectDb::instance(false);
        m_project = store->filePath();
        QVERIFY(!m_project.isEmpty());

        // AND a few hundred more images with texts in the same project
        const QString blank = h->filesDir() + QStringLiteral("/blank.png");
        QImage image(700, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(blank));
        for (int n = 1; n < kItems; ++n) {
            const QString file = h->filesDir() + QStringLiteral("/made-%1.png").arg(n);
            QVERIFY(QFile::copy(blank, file));
            OcrImgItem item;
            item.setSrc(QUrl::fromLocalFile(file).toString());
            item.setOrgSrc(item.src());
            item.setIsRunning(false);
            item.setIsSuc(true);
            item.setMainlang(QStringLiteral("eng"));
            TesseractResults results = madeUpResults(n);
            item.setHtmlResult(QString::fromStdString(tesseract_results2html(results)));
            item.setResults(std::move(results));
            QVERIFY(ItemStore::saveItem(store, &item));
        }
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
        OcrImgItem::setReleaseAfterSave(false);
    }

    void loadedProjectShowsAndExportsWhatIsAsked()
    {
        // WHEN the project is loaded the way Recent Projects loads it
        QSignalSpy finished(h->model, &OcrImgModel::projectLoadFinished);
        QVERIFY(h->model->loadProjectInBackground(m_project));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toString(), QString());
        QCOMPARE(h->model->total(), kItems);
        // THEN only the images just shown hold their texts
        QVERIFY2(heldCount(h->model) <= 4, qPrintable(QString::number(heldCount(h->model))));

        // WHEN the recognised image is shown
        show(0);
        // THEN its text is in the editor and its words are outlined on the page
        QTRY_VERIFY_WITH_TIMEOUT(shownText(win).contains(QStringLiteral("Bravo")), 20000);
        QQuickItem* text = editorText(win);
        clickOn(text);
        QTRY_VERIFY(text->hasActiveFocus());
        QTest::keyClick(win, Qt::Key_Home, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(win, "wordOutline") != nullptr && findItem(win, "wordOutline")->isVisible(),
                                 20000);
        QVERIFY(findItem(win, "wordOutline")->width() > 0);

        // WHEN a made-up image far down the list is shown
        show(200);
        // THEN its text is read from the project into the editor
        QTRY_VERIFY_WITH_TIMEOUT(shownText(win).contains(QStringLiteral("made200x4")), 20000);
        QVERIFY(heldCount(h->model) <= 4);

        // WHEN the whole list is exported to one text file
        const QString out = h->tmpPath() + QStringLiteral("/lazy-export");
        QDir().mkpath(out);
        ExportThread thread;
        thread.setModel(QVariant::fromValue<QObject*>(h->model));
        thread.setSaveUrl(QUrl::fromLocalFile(out).toString());
        thread.setTypeInfo(QStringLiteral("Text Files(*.txt)"));
        thread.setMergeAll(true);
        thread.setMergedName(QStringLiteral("all"));
        thread.start();
        QVERIFY(thread.wait(120000));
        QVERIFY2(!thread.hasErr(), qPrintable(thread.lastErr()));
        // THEN every image's text is in it, and the list still holds no more texts
        QFile file(QDir(out).filePath(QStringLiteral("all.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString exported = QString::fromUtf8(file.readAll());
        QVERIFY(exported.contains(QStringLiteral("Bravo")));
        for (int n = 1; n < kItems; ++n)
            QVERIFY2(exported.contains(QStringLiteral("made%1x5").arg(n)), qPrintable(QString::number(n)));
        QVERIFY(heldCount(h->model) <= 4);
        const QStringList warnings = QmlWarnings::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }
};

QTEST_MAIN(TestWindowLazyLoad)
#include "tst_window_lazyload.moc"
