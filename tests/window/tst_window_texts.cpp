// What the window says and how it fits: failures in a plain sentence above
// the technical text, a loaded project showing its first image, and texts
// in small boxes that fit or end in "…" with a tooltip instead of being cut
// through a line (field editor rows, the "Images:" row, Recent Projects).
//
// With IMG2TEXT_ARTIFACTS set (the run under Xvfb) it saves a screenshot of
// the field editor with long fields into build/artifacts.

#include "WindowHarness.h"

namespace {

const int kRecognitionTimeout = 120000;

void screenshot(QQuickWindow* window, const QString& name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(500);
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

QQuickItem* topLevelOf(QQuickWindow* win, QQuickItem* part)
{
    while (part && part->parentItem() && part->parentItem() != win->contentItem())
        part = part->parentItem();
    return part;
}

} // namespace

class TestWindowTexts : public QObject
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

    // Adds the files through the form (its main language set to mainlang
    // when given) and waits until they are finished.
    void add(const QStringList& urls, const QString& mainlang = QString())
    {
        const int before = h->model->total();
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        if (!mainlang.isEmpty())
            form()->setProperty("mainlang", mainlang);
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(form() == nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == before + urls.size()
                                     && h->model->totalFinished() == h->model->total(),
                                 kRecognitionTimeout);
    }

    int rowOf(const QString& src) const
    {
        for (int i = 0; i < h->model->total(); ++i) {
            if (h->model->item(i)->src() == src)
                return i;
        }
        return -1;
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void failuresSayWhatHappened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("not an image") << "image" << "This file is not an image that can be read.";
        QTest::newRow("damaged PDF") << "pdf" << "The PDF document could not be opened.";
        QTest::newRow("missing language file") << "language" << "A language data file is missing or damaged.";
    }

    void failuresSayWhatHappened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        // GIVEN an input that fails that way
        QString src;
        QString lang;
        if (kind == QLatin1String("image"))
            src = h->plainFile("notes.png", "these are notes, not a picture");
        else if (kind == QLatin1String("pdf"))
            src = h->plainFile("damaged.pdf", "%PDF-1.4 this is not really a PDF");
        else {
            src = h->textPage("french.png", {"Bonjour tout le monde"});
            lang = QStringLiteral("fra");
        }
        // WHEN it is added and shown in files mode
        add({src}, lang);
        int row = rowOf(src);
        if (row < 0) {   // a PDF's pages are listed under their page images
            for (int i = 0; i < h->model->total(); ++i) {
                if (h->model->item(i)->orgSrc() == src)
                    row = i;
            }
        }
        QVERIFY(row >= 0);
        OcrImgItem* item = h->model->item(row);
        QVERIFY(!item->isSuc());
        win->setProperty("currentIndex", row);
        // THEN a plain sentence comes first and the stored error text below it, smaller
        QTRY_VERIFY(findItem(win, "errorSummary") && findItem(win, "errorSummary")->isVisible());
        QQuickItem* summary = findItem(win, "errorSummary");
        QQuickItem* technical = findItem(win, "errorText");
        QVERIFY2(summary->property("text").toString().startsWith(sentence),
                 qPrintable(summary->property("text").toString() + " / " + item->errStr()));
        QCOMPARE(technical->property("text").toString(), QStringLiteral("Error: ") + item->errStr());
        QVERIFY(technical->y() > summary->y());
        QVERIFY(technical->property("font").value<QFont>().pixelSize()
                < summary->property("font").value<QFont>().pixelSize());
    }

    void loadedProjectShowsItsFirstImage()
    {
        // GIVEN the window's project, and no image current
        const QString project = OcrProjectDb::instance(false)->filePath();
        QVERIFY(!project.isEmpty());
        win->setProperty("currentIndex", -1);
        QTRY_VERIFY(findItem(win, "centerLoader")->property("item").value<QObject*>() == nullptr);
        // WHEN it is loaded from Recent Projects
        QMetaObject::invokeMethod(win, "openRecentProjects");
        QTRY_VERIFY(findItem(win, "projectList") != nullptr);
        QQuickItem* recents = topLevelOf(win, findItem(win, "projectList"));
        QMetaObject::invokeMethod(recents, "askLoad", Q_ARG(QVariant, project));
        QQuickItem* box = nullptr;
        QTRY_VERIFY((box = findItem(win, "yesButton")) != nullptr);
        QTRY_VERIFY(box->isVisible() && box->width() > 0);
        QTest::qWait(200);
        clickOn(box);
        QTRY_VERIFY(findItem(win, "projectList") == nullptr);
        // THEN the first image is current and shown, as after adding files
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(findItem(win, "centerLoader")->property("item").value<QObject*>() != nullptr);
        QTRY_VERIFY(findItem(win, "filesLoader")->property("item").value<QObject*>() != nullptr);
    }

    void imagesRowEndsInAnEllipsis()
    {
        // GIVEN the convert settings form with five files
        QStringList urls;
        for (int i = 0; i < 5; ++i)
            urls << QUrl::fromLocalFile(h->filesDir() + QStringLiteral("/a-rather-long-file-name-%1.png").arg(i)).toString();
        call(win, "addImages", urls);
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QQuickItem* detail = findItem(form(), "settingDetail")->childItems().value(0);
        QVERIFY(detail);
        // THEN the row shows whole lines only, ending in "…", with all files in its tooltip
        QTRY_VERIFY(detail->property("truncated").toBool());
        const int lines = detail->property("lineCount").toInt();
        QVERIFY(lines >= 1);
        QVERIFY(detail->property("contentHeight").toReal() <= detail->height() + 0.5);
        bool tip = false;
        for (QObject* child : detail->children())
            tip = tip || child->property("text").toString() == urls.join('\n');
        QVERIFY(tip);
        QMetaObject::invokeMethod(form(), "close");
        QTRY_VERIFY(form() == nullptr);
    }

    void recentProjectsShowWholeDates()
    {
        QMetaObject::invokeMethod(win, "openRecentProjects");
        QTRY_VERIFY(findItem(win, "projectList") != nullptr);
        QQuickItem* list = findItem(win, "projectList");
        QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY(content && !content->childItems().isEmpty());
        int dates = 0;
        for (QQuickItem* row : content->childItems()) {
            for (const char* name : {"createdText", "modifiedText"}) {
                QQuickItem* date = findItem(row, name);
                if (!date || date->property("text").toString().isEmpty())
                    continue;
                ++dates;
                QVERIFY2(!date->property("truncated").toBool(), qPrintable(date->property("text").toString()));
            }
        }
        QVERIFY(dates >= 2);
        QMetaObject::invokeMethod(topLevelOf(win, list), "close");
        QTRY_VERIFY(findItem(win, "projectList") == nullptr);
    }

    void fieldEditorRowsHoldTheirWholeText()
    {
        // GIVEN an image with long fields
        OcrImgItem* item = h->model->item(0);
        QList<OcrImgItemField> fields;
        for (const QString& text : {QStringLiteral("short"),
                                    QStringLiteral("Die Intention dieser Anwendung ist die Umwandlung von Kommandozeilen in Text ohne Fehler und ohne Umwege"),
                                    QStringLiteral("Rechnungsnummer 2026-0042 vom fünfzehnten Dezember für Beratung, Entwicklung und Prüfung der Anwendung")}) {
            OcrImgItemField f;
            f.text = text;
            f.conf = 80;
            fields << f;
        }
        item->setFields(fields);
        // WHEN its field editor opens
        QObject* editor = nullptr;
        QVariant made;
        QVariantMap props;
        props.insert(QStringLiteral("curitem"), QVariant::fromValue<QObject*>(item));
        QMetaObject::invokeMethod(win, "createForm", Q_RETURN_ARG(QVariant, made),
                                  Q_ARG(QVariant, QStringLiteral("qrc:/ListModeItemEdit.qml")),
                                  Q_ARG(QVariant, props));
        QTRY_VERIFY((editor = findNamed(win, "fieldList")) != nullptr);
        // THEN every row is as high as its wrapped text
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = nullptr;
            QTRY_VERIFY((row = findItem(win, QByteArray("fieldRow" + QByteArray::number(i)).constData())) != nullptr);
            QQuickItem* text = findItem(row, "fieldEditor")->property("textEdit").value<QQuickItem*>();
            QTRY_VERIFY(text->property("contentHeight").toReal() > 0);
            QVERIFY2(text->property("contentHeight").toReal() <= findItem(row, "fieldEditor")->height() + 0.5,
                     qPrintable(QStringLiteral("row %1: %2 > %3").arg(i)
                                    .arg(text->property("contentHeight").toReal())
                                    .arg(findItem(row, "fieldEditor")->height())));
            if (i > 0)
                QVERIFY(text->property("lineCount").toInt() >= 2);
        }
        screenshot(win, QStringLiteral("field-editor-long-fields.png"));
        QQuickItem* form = topLevelOf(win, qobject_cast<QQuickItem*>(editor));
        QMetaObject::invokeMethod(form, "close");
        form->deleteLater();
        QTRY_VERIFY(findNamed(win, "fieldList") == nullptr);
    }
};

QTEST_MAIN(TestWindowTexts)
#include "tst_window_texts.moc"
