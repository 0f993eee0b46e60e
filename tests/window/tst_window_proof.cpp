// Proofreading from the keyboard through the real window: F3 and Shift+F3
// walk the doubtful (pale yellow) words in reading order and on to the next
// image that has any, typing replaces the selected word, Ctrl+Enter accepts
// one, the counts of the image row and the bottom line follow, Ctrl+Z and
// Ctrl+Y undo and redo per image (also after switching images), find and
// replace works in one image or all, and the project holds the result when
// it is read again. A scripted session counts the keystrokes per fixed word.
//
// The pages are drawn here: ordinary words in black, some of them blurred so
// much that the engine doubts them.

#include "WindowHarness.h"

#include "OcrResultsBlob.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

const int kRecognitionTimeout = 180000;

const QStringList kWords = {
    "garden", "window", "river",   "market",  "letter", "summer", "paper",  "number",
    "morning", "silver", "table",  "orange",  "yellow", "family", "picture", "station",
    "animal", "winter", "forest",  "pocket",  "bridge", "dinner", "mother", "flower",
    "castle", "button", "candle",  "finger",  "ladder", "mirror", "rocket", "saddle",
    "temple", "velvet", "wallet",  "harbor",  "jacket", "kitten", "lemon",  "meadow"};

// A white page of count words, 40-pixel letters in lines 90 pixels apart;
// every word whose index is in blurred is drawn grey and blurred (drawn at
// 1/blur of its size and scaled up), which the engine reads with doubt.
struct DrawnWord
{
    QString text;
    QRect box;
    int line = 0;
    int indexInLine = 0;
};

QImage proofPage(int count, const QSet<int>& blurred, QStringList* words, QVector<DrawnWord>* drawn = nullptr,
                 int blur = 5)
{
    QImage page(1400, 160 + 90 * (count / 6 + 1), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    int x = 80;
    int y = 110;
    int line = 0;
    int inLine = 0;
    for (int i = 0; i < count; ++i) {
        const QString w = kWords.at(i % kWords.size());
        words->append(w);
        const int advance = p.fontMetrics().horizontalAdvance(w);
        if (x + advance > 1320) {
            x = 80;
            y += 90;
            ++line;
            inLine = 0;
        }
        if (drawn)
            drawn->append({w, p.fontMetrics().tightBoundingRect(w).translated(x, y), line, inLine++});
        if (blurred.contains(i)) {
            QImage tile(advance + 20, 60, QImage::Format_RGB32);
            tile.fill(Qt::white);
            QPainter tp(&tile);
            tp.setFont(font);
            tp.setPen(QColor(40, 40, 40));
            tp.drawText(10, 45, w);
            tp.end();
            const QImage small = tile.scaled(tile.width() / blur, tile.height() / blur, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
            p.drawImage(x - 10, y - 45,
                        small.scaled(tile.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        } else {
            p.setPen(Qt::black);
            p.drawText(x, y, w);
        }
        x += advance + 30;
    }
    return page;
}

QQuickItem* form(QQuickWindow* win)
{
    auto* layer = findItem(win, "settingsLayer");
    return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
}

bool addAndRecognise(QQuickWindow* win, OcrImgModel* model, const QStringList& urls)
{
    call(win, "addImages", urls);
    if (!QTest::qWaitFor([&] { return form(win) && form(win)->isVisible(); }, 20000))
        return false;
    QMetaObject::invokeMethod(form(win), "start");
    return QTest::qWaitFor([&] { return model->total() == urls.size()
                                        && model->totalFinished() == model->total(); },
                           kRecognitionTimeout);
}

QQuickItem* editor(QQuickWindow* win)
{
    return findItem(win, "resultEditor");
}

QQuickItem* editorText(QQuickWindow* win)
{
    QQuickItem* e = editor(win);
    return e ? e->property("textEdit").value<QQuickItem*>() : nullptr;
}

QObject* proof(QQuickWindow* win)
{
    QQuickItem* e = editor(win);
    return e ? e->property("proof").value<QObject*>() : nullptr;
}

QList<QPair<int, int>> rangesOf(QObject* doc)
{
    QVariantList list;
    QMetaObject::invokeMethod(doc, "doubtfulRanges", Q_RETURN_ARG(QVariantList, list));
    QList<QPair<int, int>> out;
    for (const QVariant& v : list) {
        const QVariantMap m = v.toMap();
        out << qMakePair(m.value("start").toInt(), m.value("end").toInt());
    }
    return out;
}

QPair<int, int> selection(QQuickWindow* win)
{
    QQuickItem* t = editorText(win);
    return qMakePair(t->property("selectionStart").toInt(), t->property("selectionEnd").toInt());
}

QString selectedText(QQuickWindow* win)
{
    return editorText(win)->property("selectedText").toString();
}

// Types text key by key, as the user does.
void typeText(QQuickWindow* win, const QByteArray& text)
{
    for (char c : text)
        QTest::keyClick(win, c);
}

// The stored results blob of the image src.
QByteArray storedResults(const QString& src)
{
    QByteArray blob;
    OcrProjectDb::instance(false)->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt("select ocrres from ocritem where src=?").bindText(src));
        if (row.next())
            blob = row.getBlob(0);
    });
    return blob;
}

int marksIn(const QString& html)
{
    return OcrImgItem::countDoubtfulWords(html);
}

} // namespace

class TestWindowProof : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    QString src0;
    QString src1;
    QStringList words0;
    QStringList words1;
    QVector<DrawnWord> drawn0;

    // The outline on the image in page pixels.
    QRectF outlineOnPage()
    {
        QQuickItem* image = findItem(win, "centerImage");
        QQuickItem* outline = findItem(win, "wordOutline");
        const double zoom = image->property("pageZoom").toDouble();
        const double pad = outline->property("pad").toDouble();
        return QRectF((outline->x() + pad - image->property("paintedX").toDouble()) / zoom,
                      (outline->y() + pad - image->property("paintedY").toDouble()) / zoom,
                      (outline->width() - 2 * pad) / zoom, (outline->height() - 2 * pad) / zoom);
    }

    // The drawn word the editor's cursor is in (by line and place in it).
    const DrawnWord* drawnAtCursor() { return drawnAtCursor(drawn0); }

    const DrawnWord* drawnAtCursor(const QVector<DrawnWord>& drawn)
    {
        QQuickItem* text = editorText(win);
        const int pos = text->property("selectionEnd").toInt() > text->property("selectionStart").toInt()
                            ? text->property("selectionStart").toInt()
                            : text->property("cursorPosition").toInt();
        QVariantMap at;
        QMetaObject::invokeMethod(proof(win), "wordAt", Q_RETURN_ARG(QVariantMap, at), Q_ARG(int, pos));
        for (const DrawnWord& d : drawn) {
            if (d.line == at.value("line").toInt() && d.indexInLine == at.value("word").toInt())
                return &d;
        }
        return nullptr;
    }

    static bool matches(const QRectF& outline, const QRect& drawn)
    {
        // Tesseract's box and the font's tight box differ by a few pixels.
        const QRectF common = outline.intersected(QRectF(drawn));
        return common.width() * common.height() >= 0.6 * drawn.width() * drawn.height()
               && outline.width() < drawn.width() * 1.5 && outline.height() < drawn.height() * 2.0;
    }

    void saveScreenshot(const QString& name)
    {
        const QString dir = QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(waitForFrame(win));
        const QImage image = win->grabWindow();
        QVERIFY(image.save(dir + QLatin1Char('/') + name));
    }

    void showImage(int index)
    {
        if (win->property("currentIndex").toInt() != index)
            win->setProperty("currentIndex", index);
        QTRY_COMPARE(win->property("currentIndex").toInt(), index);
        QTRY_VERIFY(editorText(win) != nullptr);
        QTRY_VERIFY(editor(win)->property("proof").value<QObject*>() != nullptr);
        QQuickItem* text = editorText(win);
        clickOn(text);
        QTRY_VERIFY(text->hasActiveFocus());
        QTest::keyClick(win, Qt::Key_Home, Qt::ControlModifier);
    }

    OcrImgItem* current() const
    {
        return h->model->item(win->property("currentIndex").toInt());
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        // The window's shortcuts work in the active window (a display
        // without a window manager activates none by itself).
        win->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(win));
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
        QDir().mkpath(h->filesDir());
        src0 = h->filesDir() + QStringLiteral("/proof-first.png");
        src1 = h->filesDir() + QStringLiteral("/proof-second.png");
        QVERIFY(proofPage(12, {1, 4, 7, 10}, &words0, &drawn0).save(src0));
        QVERIFY(proofPage(12, {2, 8}, &words1).save(src1));
        QVERIFY(addAndRecognise(win, h->model, {QUrl::fromLocalFile(src0).toString(),
                                                QUrl::fromLocalFile(src1).toString()}));
        QVERIFY(h->model->item(0)->isSuc());
        QVERIFY(h->model->item(1)->isSuc());
        // The project knows the images by the names they were added under.
        src0 = h->model->item(0)->src();
        src1 = h->model->item(1)->src();
        QVERIFY(!WindowHarness::storedHtml(src0).isEmpty());
        std::printf("doubtful words: %d and %d\n", h->model->item(0)->doubtfulCount(),
                    h->model->item(1)->doubtfulCount());
        QVERIFY2(h->model->item(0)->doubtfulCount() >= 2, qPrintable(h->model->item(0)->htmlResult()));
        QVERIFY2(h->model->item(1)->doubtfulCount() >= 1, qPrintable(h->model->item(1)->htmlResult()));
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void f3SelectsEachDoubtfulWordInReadingOrder()
    {
        // GIVEN the first image, the cursor at the start of its text
        showImage(0);
        const QString storedBefore = WindowHarness::storedHtml(src0);
        const QList<QPair<int, int>> ranges = rangesOf(proof(win));
        // THEN the editor shows as many marked words as the image row counts
        QCOMPARE(ranges.size(), h->model->item(0)->doubtfulCount());
        QCOMPARE(h->model->totalDoubtful(),
                 h->model->item(0)->doubtfulCount() + h->model->item(1)->doubtfulCount());
        QTRY_COMPARE(findItem(win, "totalDoubtfulText")->property("text").toString(),
                     QStringLiteral("Doubtful words: %1").arg(h->model->totalDoubtful()));
        // WHEN F3 is pressed once per marked word
        int previousStart = -1;
        for (const auto& range : ranges) {
            QTest::keyClick(win, Qt::Key_F3);
            // THEN each is selected in turn, in reading order
            QTRY_COMPARE(selection(win), range);
            QVERIFY(range.first > previousStart);
            previousStart = range.first;
        }
        // AND past the last one F3 goes on to the first of the next image
        QTest::keyClick(win, Qt::Key_F3);
        QTRY_COMPARE(win->property("currentIndex").toInt(), 1);
        QTRY_VERIFY(editorText(win) != nullptr && proof(win) != nullptr);
        QTRY_COMPARE(selection(win), rangesOf(proof(win)).first());
        // AND Shift+F3 comes back to the last of the first image
        QTest::keyClick(win, Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(editorText(win) != nullptr && proof(win) != nullptr);
        QTRY_COMPARE(selection(win), ranges.last());
        // AND walking stored nothing
        QCOMPARE(WindowHarness::storedHtml(src0), storedBefore);
    }

    void theCursorWordIsOutlinedOnThePageAndAClickMovesTheCursor()
    {
        // GIVEN the first image, the cursor in its first word
        showImage(0);
        QTRY_VERIFY(findItem(win, "wordOutline") != nullptr && findItem(win, "wordOutline")->isVisible());
        const DrawnWord* first = drawnAtCursor();
        QVERIFY(first);
        QCOMPARE(first->text, words0.first());
        // THEN the image outlines the word where it was drawn
        QTRY_VERIFY2(matches(outlineOnPage(), first->box),
                     qPrintable(QStringLiteral("outline %1,%2 %3x%4").arg(outlineOnPage().x()).arg(outlineOnPage().y())
                                    .arg(outlineOnPage().width()).arg(outlineOnPage().height())));
        // WHEN F3 selects a doubtful word
        QTest::keyClick(win, Qt::Key_F3);
        QTRY_VERIFY(!selectedText(win).isEmpty());
        const DrawnWord* doubtful = drawnAtCursor();
        QVERIFY(doubtful);
        // THEN the outline moves to it
        QTRY_VERIFY(matches(outlineOnPage(), doubtful->box));
        // AND the magnified line shows right below or above the cursor's line
        QQuickItem* strip = findItem(win, "wordStrip");
        QTRY_VERIFY(strip->isVisible());
        QTRY_VERIFY(findItem(strip, "wordStripImage")->property("status").toInt() == 1);
        const QRectF cursor = editorText(win)->property("cursorRectangle").toRectF();
        QVERIFY(qAbs(strip->y() - (cursor.bottom() + 4)) < 1 || qAbs(strip->y() + strip->height() - (cursor.top() - 4)) < 1);
        QVERIFY(strip->height() >= 48);
        saveScreenshot(QStringLiteral("proof-outline-and-strip.png"));
        // WHEN the user clicks a word in black on the second line of the image
        const DrawnWord* target = nullptr;
        for (const DrawnWord& d : drawn0) {
            if (d.line == 1 && d.indexInLine == 1)
                target = &d;
        }
        QVERIFY(target);
        QQuickItem* image = findItem(win, "centerImage");
        const double zoom = image->property("pageZoom").toDouble();
        const QPointF inImage(image->property("paintedX").toDouble() + target->box.center().x() * zoom,
                              image->property("paintedY").toDouble() + target->box.center().y() * zoom);
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, image->mapToScene(inImage).toPoint());
        // THEN the cursor is on that word in the text, and the outline on its box
        QTRY_VERIFY(editorText(win)->hasActiveFocus());
        QTRY_VERIFY(drawnAtCursor() == target);
        QTRY_VERIFY(matches(outlineOnPage(), target->box));
        saveScreenshot(QStringLiteral("proof-click-on-page.png"));
    }

    void anOldProjectLoadsAndShowsUnchanged()
    {
        // GIVEN the project as a version before the word boxes' page
        // geometry was kept wrote it: the second image's results without it
        OcrImgItem* second = h->model->item(1);
        QByteArray oldBlob;
        second->withResults([&](const TesseractResults& results) { oldBlob = OcrResultsBlob::write(results); });
        QVERIFY(oldBlob != storedResults(src1));
        QVERIFY(OcrProjectDb::instance(false)->withConnection([&](Sqlite3DB& db) {
            db.execute(Sqlite3Stmt("update ocritem set ocrres=? where src=?").bindBlob(oldBlob).bindText(src1));
        }));
        const QString html = WindowHarness::storedHtml(src1);
        win->setProperty("currentIndex", -1);
        QCOMPARE(h->model->loadProject(OcrProjectDb::instance(false)->filePath()), QString());
        QTRY_COMPARE(h->model->total(), 2);
        QVERIFY(!h->model->item(1)->pageGeometry().known());
        // WHEN it is shown, walked with F3 and the cursor put into a word
        showImage(1);
        QCOMPARE(h->model->item(1)->htmlResult(), html);
        QTest::keyClick(win, Qt::Key_F3);
        QTRY_VERIFY(!selectedText(win).isEmpty());
        // THEN the words are found on the page all the same
        QTRY_VERIFY(findItem(win, "wordOutline")->isVisible());
        // AND after going to another image nothing of it was stored: the
        // text and results an export reads are byte for byte as they were
        showImage(0);
        QCOMPARE(WindowHarness::storedHtml(src1), html);
        QCOMPARE(storedResults(src1), oldBlob);
        QCOMPARE(h->model->item(1)->htmlResult(), html);
    }

    void typingReplacesAcceptRemovesMarkAndUndoBringsThemBack()
    {
        // GIVEN the first doubtful word of the first image selected by F3
        showImage(0);
        OcrImgItem* item = h->model->item(0);
        const int before = item->doubtfulCount();
        const int totalBefore = h->model->totalDoubtful();
        QTest::keyClick(win, Qt::Key_F3);
        QTRY_VERIFY(!selectedText(win).isEmpty());
        const QString original = selectedText(win);
        const int start = selection(win).first;
        // WHEN a word is typed over it
        typeText(win, "Fixedword");
        // THEN it replaced the word and lost the mark
        QTRY_VERIFY(editorText(win)->property("text").toString().contains("Fixedword"));
        QCOMPARE(editorText(win)->property("cursorPosition").toInt(), start + 9);
        QCOMPARE(proof(win)->property("doubtfulCount").toInt(), before - 1);
        // AND the next F3 stores it: the counts go down
        QTest::keyClick(win, Qt::Key_F3);
        QTRY_COMPARE(item->doubtfulCount(), before - 1);
        QTRY_COMPARE(h->model->totalDoubtful(), totalBefore - 1);
        QVERIFY(WindowHarness::storedHtml(src0).contains("Fixedword"));
        QTRY_COMPARE(findItem(win, "totalDoubtfulText")->property("text").toString(),
                     QStringLiteral("Doubtful words: %1").arg(totalBefore - 1));
        QVERIFY(!selectedText(win).isEmpty());
        const QString accepted = selectedText(win);
        // WHEN Ctrl+Enter accepts the word now selected
        QTest::keyClick(win, Qt::Key_Return, Qt::ControlModifier);
        // THEN its mark goes, in the editor, the item and the project
        QTRY_COMPARE(item->doubtfulCount(), before - 2);
        QCOMPARE(marksIn(WindowHarness::storedHtml(src0)), before - 2);
        QVERIFY(editorText(win)->property("text").toString().contains(accepted));
        // WHEN Ctrl+Z is pressed
        QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
        // THEN the accepted word is doubtful again
        QTRY_COMPARE(item->doubtfulCount(), before - 1);
        // AND after switching to the other image and back, the next Ctrl+Z
        // brings the replaced word back with its mark
        showImage(1);
        showImage(0);
        QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(item->doubtfulCount(), before);
        QVERIFY(!WindowHarness::storedHtml(src0).contains("Fixedword"));
        QVERIFY(editorText(win)->property("text").toString().contains(original));
        QCOMPARE(rangesOf(proof(win)).first().first, start);
        // AND Ctrl+Y (and Ctrl+Shift+Z) redo both
        QTest::keyClick(win, Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE(item->doubtfulCount(), before - 1);
        QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(item->doubtfulCount(), before - 2);
        QVERIFY(WindowHarness::storedHtml(src0).contains("Fixedword"));
    }

    void findAndReplaceAcrossImagesUndoesPerImage()
    {
        // GIVEN a word in black on both pages ("garden" is the first word)
        showImage(0);
        QVERIFY(WindowHarness::storedHtml(src0).contains("garden"));
        QVERIFY(WindowHarness::storedHtml(src1).contains("garden"));
        // WHEN Ctrl+H opens the bar and every "Garden" of all images is
        // replaced, case ignored, whole words only
        QTest::keyClick(win, Qt::Key_H, Qt::ControlModifier);
        QQuickItem* bar = findItem(win, "findBar");
        QTRY_VERIFY(bar->isVisible());
        QTRY_VERIFY(findItem(win, "findField")->hasActiveFocus());
        typeText(win, "Garden");
        findItem(win, "replaceField")->setProperty("text", "meadowland");
        findItem(win, "allImagesBox")->setProperty("checked", true);
        findItem(win, "wholeWordBox")->setProperty("checked", true);
        clickOn(findItem(win, "replaceAllButton"));
        // THEN both images hold the replacement, in the project too
        QTRY_COMPARE(findItem(win, "findStatus")->property("text").toString(), QStringLiteral("Replaced: 2"));
        QTRY_VERIFY(WindowHarness::storedHtml(src0).contains("meadowland"));
        QVERIFY(WindowHarness::storedHtml(src1).contains("meadowland"));
        QVERIFY(editorText(win)->property("text").toString().contains("meadowland"));
        // WHEN Ctrl+Z is pressed in the first image
        clickOn(editorText(win));
        QTest::keyClick(win, Qt::Key_Z, Qt::ControlModifier);
        // THEN the first image has its word back; the second keeps the change
        QTRY_VERIFY(!WindowHarness::storedHtml(src0).contains("meadowland"));
        QVERIFY(WindowHarness::storedHtml(src0).contains("garden"));
        QVERIFY(WindowHarness::storedHtml(src1).contains("meadowland"));
        // AND with match case "Garden" matches nothing
        QCOMPARE(h->model->countMatches(0, "Garden", true, false), 0);
        QCOMPARE(h->model->countMatches(0, "garden", true, true), 1);
        QMetaObject::invokeMethod(bar, "close");
    }

    void projectHoldsTheResultWhenReadAgain()
    {
        // GIVEN the fixes of the tests before, stored
        const QString html0 = WindowHarness::storedHtml(src0);
        const int count0 = h->model->item(0)->doubtfulCount();
        QVERIFY(html0.contains("Fixedword"));
        // WHEN the project is read again from its file
        win->setProperty("currentIndex", -1);
        const QString project = OcrProjectDb::instance(false)->filePath();
        QCOMPARE(h->model->loadProject(project), QString());
        QTRY_COMPARE(h->model->total(), 2);
        // THEN the items have the fixed text and the same doubtful words
        QCOMPARE(h->model->item(0)->htmlResult(), html0);
        QCOMPARE(h->model->item(0)->doubtfulCount(), count0);
        win->setProperty("currentIndex", 0);
        QTRY_VERIFY(editorText(win) != nullptr);
        QTRY_COMPARE(proof(win)->property("doubtfulCount").toInt(), count0);
    }

    void scriptedSessionFixesFiveWordsWithF3AndTheWordOnly()
    {
        // GIVEN a page of 56 words, three in four of them blurred
        QStringList words;
        QVector<DrawnWord> drawn;
        QSet<int> blurred;
        for (int i = 0; i < 56; ++i) {
            if (i % 4 != 0)
                blurred << i;
        }
        const QString path = h->filesDir() + QStringLiteral("/proof-session.png");
        QVERIFY(proofPage(56, blurred, &words, &drawn, 7).save(path));
        const int before = h->model->total();
        call(win, "addImages", QStringList{QUrl::fromLocalFile(path).toString()});
        QTRY_VERIFY(form(win) && form(win)->isVisible());
        QMetaObject::invokeMethod(form(win), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == before + 1 && h->model->totalFinished() == before + 1,
                                 kRecognitionTimeout);
        OcrImgItem* item = h->model->item(before);
        QVERIFY(item->isSuc());
        const int doubtful = item->doubtfulCount();
        std::printf("session page: %d words drawn, %d blurred, %d doubtful\n", int(words.size()),
                    int(blurred.size()), doubtful);
        QVERIFY2(doubtful >= 20, qPrintable(item->htmlResult()));
        showImage(before);
        // WHEN five doubtful words are fixed: F3, then the right word typed
        // over it (or Ctrl+Enter when it was read right)
        int total = 0;
        QStringList fixedWords;
        for (int fix = 1; fix <= 5; ++fix) {
            int keys = 0;
            QTest::keyClick(win, Qt::Key_F3);
            ++keys;
            QTRY_VERIFY(!selectedText(win).isEmpty());
            const QString read = selectedText(win);
            const DrawnWord* right = drawnAtCursor(drawn);
            QVERIFY(right);
            if (read == right->text) {
                QTest::keyClick(win, Qt::Key_Return, Qt::ControlModifier);
                ++keys;
            } else {
                typeText(win, right->text.toLatin1());
                keys += right->text.size();
                fixedWords << right->text;
            }
            // THEN nothing beyond F3 and the word was needed
            QVERIFY(keys == 1 + right->text.size() || keys == 2);
            total += keys;
            std::printf("fix %d: \"%s\" -> \"%s\": %d keystrokes (F3 + %d)\n", fix, qPrintable(read),
                        qPrintable(right->text), keys, keys - 1);
        }
        std::printf("keystrokes per fix: %.1f\n", total / 5.0);
        QTest::keyClick(win, Qt::Key_F3);
        // AND five marks are gone, the typed words are in the project
        QTRY_COMPARE(item->doubtfulCount(), doubtful - 5);
        for (const QString& w : fixedWords)
            QVERIFY(WindowHarness::storedHtml(item->src()).contains(w));
    }
};

QTEST_MAIN(TestWindowProof)
#include "tst_window_proof.moc"
