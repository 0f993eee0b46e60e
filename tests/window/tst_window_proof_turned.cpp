// Proofreading on pages scanned turned, through the real window: for a page
// turned by 0, 90, 180 and 270 degrees (and one also crooked), shown
// upright, the outline of the editor cursor's word sits on that word where
// the file has it, the page shows it upright inside the outline, a click on
// a word in the image puts the cursor on it, and the magnified strip shows
// the word upright inside its own outline. Under Xvfb it saves screenshots
// of each turn.

#include "WindowHarness.h"

#include <cmath>
#include <cstdio>

namespace {

const int kRecognitionTimeout = 180000;

const QStringList kWords = {
    "garden", "window", "river",  "market", "letter",  "summer", "paper",   "number",
    "morning", "silver", "table", "orange", "yellow",  "family", "picture", "station",
    "animal", "winter", "forest", "pocket", "bridge",  "dinner", "mother",  "flower",
    "castle", "button", "candle", "finger", "ladder",  "mirror"};

struct DrawnWord
{
    QString text;
    QRect box;
    int line = 0;
    int indexInLine = 0;
};

// An upright page of the words above, 40-pixel letters in lines 90 pixels
// apart, crooked by skew degrees (clockwise) about its centre, and where
// each word was drawn (the box around the crooked word).
QImage uprightPage(double skew, QVector<DrawnWord>* drawn)
{
    QImage page(1400, 700, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(page.width() / 2, page.height() / 2);
    p.rotate(skew);
    p.translate(-page.width() / 2, -page.height() / 2);
    int x = 80;
    int y = 110;
    int line = 0;
    int inLine = 0;
    for (const QString& w : kWords) {
        const int advance = p.fontMetrics().horizontalAdvance(w);
        if (x + advance > 1320) {
            x = 80;
            y += 90;
            ++line;
            inLine = 0;
        }
        drawn->append({w, p.transform().mapRect(p.fontMetrics().tightBoundingRect(w).translated(x, y)), line,
                       inLine++});
        p.drawText(x, y, w);
        x += advance + 30;
    }
    return page;
}

// How the file of a page scanned turned is made from the upright page: it
// takes quarterTurns clockwise quarter turns to show it upright again.
QTransform fileFromUpright(int quarterTurns, const QSize& upright)
{
    return QImage::trueMatrix(QTransform().rotate(-90 * quarterTurns), upright.width(), upright.height());
}

QQuickItem* form(QQuickWindow* win)
{
    auto* layer = findItem(win, "settingsLayer");
    return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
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

// Grey levels of an image scaled to size, as numbers.
QVector<double> greys(const QImage& image, const QSize& size)
{
    const QImage scaled = image.convertToFormat(QImage::Format_RGB32)
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVector<double> out;
    out.reserve(size.width() * size.height());
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x)
            out << qGray(scaled.pixel(x, y));
    }
    return out;
}

// The correlation of two pictures of the same size: near 1 when they show
// the same thing, near 0 or below for different things.
double correlation(const QImage& a, const QImage& b)
{
    const QSize size(96, 32);
    const QVector<double> x = greys(a, size);
    const QVector<double> y = greys(b, size);
    double mx = 0;
    double my = 0;
    for (int i = 0; i < x.size(); ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= x.size();
    my /= y.size();
    double sxy = 0;
    double sxx = 0;
    double syy = 0;
    for (int i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

} // namespace

class TestWindowProofTurned : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    // One page scanned turned (and crooked): the upright page, where its
    // words are on it, and its place in the list.
    struct Scan
    {
        int turn = 0;
        double skew = 0;
        QImage upright;
        QVector<DrawnWord> drawn;
        int index = -1;
    };
    QVector<Scan> m_scans;
    // The scan the running case looks at.
    const Scan* m_scan = nullptr;

    // The outline on the image in the file's pixels (the image item's own,
    // unturned coordinates, at the page's zoom).
    QRectF outlineInFile()
    {
        QQuickItem* image = findItem(win, "centerImage");
        QQuickItem* outline = findItem(win, "wordOutline");
        const double zoom = image->property("pageZoom").toDouble();
        const double pad = outline->property("pad").toDouble();
        return QRectF((outline->x() + pad - image->property("paintedX").toDouble()) / zoom,
                      (outline->y() + pad - image->property("paintedY").toDouble()) / zoom,
                      (outline->width() - 2 * pad) / zoom, (outline->height() - 2 * pad) / zoom);
    }

    const DrawnWord* drawnAtCursor()
    {
        QQuickItem* text = editorText(win);
        const int pos = text->property("selectionEnd").toInt() > text->property("selectionStart").toInt()
                            ? text->property("selectionStart").toInt()
                            : text->property("cursorPosition").toInt();
        QVariantMap at;
        QMetaObject::invokeMethod(proof(win), "wordAt", Q_RETURN_ARG(QVariantMap, at), Q_ARG(int, pos));
        for (const DrawnWord& d : qAsConst(m_scan->drawn)) {
            if (d.line == at.value("line").toInt() && d.indexInLine == at.value("word").toInt())
                return &d;
        }
        return nullptr;
    }

    static bool matches(const QRectF& outline, const QRectF& drawn)
    {
        // Tesseract's box and the font's tight box differ by a few pixels.
        const QRectF common = outline.intersected(drawn);
        return common.width() * common.height() >= 0.6 * drawn.width() * drawn.height()
               && outline.width() < drawn.width() * 1.5 + 8 && outline.height() < drawn.height() * 2.0 + 8;
    }

    static QString text(const QRectF& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // What the window shows around the outline item (hidden for the
    // picture; pad is its margin around the word in scene pixels), against
    // the upright page around the editor's word box: the window must show
    // that place of the page upright, not turned.
    void showsTheWordUpright(QQuickItem* outline, double pad, const char* where)
    {
        const QRectF scene = outline->mapRectToScene(QRectF(0, 0, outline->width(), outline->height()));
        // The word reads left to right on screen: wider than tall.
        QVERIFY2(scene.width() > scene.height(), qPrintable(QStringLiteral("%1 %2").arg(where, text(scene))));
        // The offscreen platform draws no pixels to look at; Xvfb does.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        const QRectF box = editor(win)->property("wordBox").toRectF();
        QVERIFY(box.width() > 0);
        const double zoom = (scene.width() - 2 * pad) / box.width();
        const QRectF onPage = box.adjusted(-pad / zoom, -pad / zoom, pad / zoom, pad / zoom);
        // The word with half its width beside it and a little above and
        // below (the strip is not much higher than the line).
        const double dx = onPage.width() / 2;
        const double dy = onPage.height() / 8;
        const QImage expected = m_scan->upright.copy(onPage.adjusted(-dx, -dy, dx, dy).toAlignedRect());
        const QRect shownRect = scene.adjusted(-dx * zoom, -dy * zoom, dx * zoom, dy * zoom).toAlignedRect();
        outline->setOpacity(0);
        QVERIFY(waitForFrame(win));
        const QImage shot = win->grabWindow();
        outline->setOpacity(1);
        QVERIFY(!shot.isNull());
        const QImage shown = shot.copy(shownRect);
        const double right = correlation(shown, expected);
        const double upsideDown = correlation(shown, expected.transformed(QTransform().rotate(180)));
        std::printf("%s: the shown word correlates %.2f with the upright page, %.2f upside down\n", where, right,
                    upsideDown);
        QVERIFY2(right > 0.6 && right > upsideDown + 0.3,
                 qPrintable(QStringLiteral("%1: %2 against upside down %3").arg(where).arg(right).arg(upsideDown)));
    }

    void saveScreenshot(const QString& name)
    {
        const QString dir = QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(waitForFrame(win));
        QVERIFY(win->grabWindow().save(dir + QLatin1Char('/') + name));
    }

    void showImage(int index)
    {
        if (win->property("currentIndex").toInt() != index)
            win->setProperty("currentIndex", index);
        QTRY_COMPARE(win->property("currentIndex").toInt(), index);
        QTRY_VERIFY(editorText(win) != nullptr);
        QTRY_VERIFY(proof(win) != nullptr);
        QTRY_VERIFY(editor(win)->property("ready").toBool());
        QQuickItem* text = editorText(win);
        clickOn(text);
        QTRY_VERIFY(text->hasActiveFocus());
        QTest::keyClick(win, Qt::Key_Home, Qt::ControlModifier);
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        QVERIFY(TestProfile::installOrientationData());
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        win->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(win));
        clickOn(findItem(win, "filesModeButton"));
        QTRY_VERIFY(!win->property("listMode").toBool());
        QVERIFY(QDir().mkpath(h->filesDir()));

        // GIVEN one page scanned five ways: upright, turned so that it
        // takes 1, 2 or 3 clockwise quarter turns to read, and turned and
        // crooked as well
        const QList<QPair<int, double>> scans = {{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {1, 4.0}};
        QStringList urls;
        for (const auto& [turn, skew] : scans) {
            Scan scan;
            scan.turn = turn;
            scan.skew = skew;
            scan.upright = uprightPage(skew, &scan.drawn);
            const QString path = h->filesDir() + QStringLiteral("/scan-%1.png").arg(m_scans.size());
            QVERIFY(scan.upright.transformed(QTransform().rotate(-90 * turn)).save(path));
            urls << QUrl::fromLocalFile(path).toString();
            m_scans << scan;
        }
        // WHEN they are recognised
        call(win, "addImages", urls);
        QTRY_VERIFY(form(win) != nullptr && form(win)->isVisible());
        QMetaObject::invokeMethod(form(win), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 5 && h->model->totalFinished() == 5, kRecognitionTimeout);
        // THEN each is read upright, with its turn
        for (int row = 0; row < 5; ++row) {
            OcrImgItem* item = h->model->item(row);
            QVERIFY2(item->isSuc() && item->htmlResult().contains(QStringLiteral("garden"))
                         && item->htmlResult().contains(QStringLiteral("silver")),
                     qPrintable(item->htmlResult()));
            Scan& scan = m_scans[QUrl(item->src()).fileName().mid(5, 1).toInt()];
            QCOMPARE(item->turn(), scan.turn);
            scan.index = row;
        }
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void outlineClickAndStripFollowTheTurn_data()
    {
        QTest::addColumn<int>("scan");
        QTest::newRow("upright") << 0;
        QTest::newRow("turned 90") << 1;
        QTest::newRow("turned 180") << 2;
        QTest::newRow("turned 270") << 3;
        QTest::newRow("turned 90, crooked 4 degrees") << 4;
    }

    void outlineClickAndStripFollowTheTurn()
    {
        QFETCH(int, scan);
        m_scan = &m_scans.at(scan);
        const int turn = m_scan->turn;
        const QTransform toFile = fileFromUpright(turn, m_scan->upright.size());

        // GIVEN the page shown upright, the cursor in its first word
        showImage(m_scan->index);
        QQuickItem* image = nullptr;
        QTRY_VERIFY((image = findItem(win, "centerImage")) != nullptr);
        QTRY_COMPARE(image->rotation(), 90.0 * turn);
        QQuickItem* outline = findItem(win, "wordOutline");
        QTRY_VERIFY(outline != nullptr && outline->isVisible());
        const DrawnWord* first = drawnAtCursor();
        QVERIFY(first);
        QCOMPARE(first->text, kWords.first());

        // THEN the outline is on the word where the file has it
        const QRectF firstInFile = toFile.mapRect(QRectF(first->box));
        QTRY_VERIFY2(matches(outlineInFile(), firstInFile),
                     qPrintable(QStringLiteral("outline %1, word %2").arg(text(outlineInFile()), text(firstInFile))));
        // AND it is shown wider than tall
        QVERIFY(outline->mapRectToScene(QRectF(0, 0, outline->width(), outline->height())).width()
                > outline->mapRectToScene(QRectF(0, 0, outline->width(), outline->height())).height());

        // WHEN the user clicks a word on the second line of the image
        const DrawnWord* target = nullptr;
        for (const DrawnWord& d : qAsConst(m_scan->drawn)) {
            if (d.line == 1 && d.indexInLine == 2)
                target = &d;
        }
        QVERIFY(target);
        const double zoom = image->property("pageZoom").toDouble();
        const QPointF inFile = toFile.map(QPointF(target->box.center()));
        const QPointF inImage(image->property("paintedX").toDouble() + inFile.x() * zoom,
                              image->property("paintedY").toDouble() + inFile.y() * zoom);
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, image->mapToScene(inImage).toPoint());
        // THEN the cursor is on that word, and the outline on it in the file
        QTRY_VERIFY(editorText(win)->hasActiveFocus());
        QTRY_VERIFY2(drawnAtCursor() == target,
                     qPrintable(drawnAtCursor() ? drawnAtCursor()->text : QStringLiteral("no word")));
        const QRectF targetInFile = toFile.mapRect(QRectF(target->box));
        QTRY_VERIFY2(matches(outlineInFile(), targetInFile),
                     qPrintable(QStringLiteral("outline %1, word %2").arg(text(outlineInFile()), text(targetInFile))));

        // AND the magnified strip shows the word upright in its outline
        QQuickItem* strip = findItem(win, "wordStrip");
        QTRY_VERIFY(strip->isVisible());
        QTRY_COMPARE(findItem(strip, "wordStripImage")->property("status").toInt(), 1);
        QQuickItem* stripOutline = findItem(strip, "wordStripOutline");
        QTRY_VERIFY(stripOutline->isVisible());
        showsTheWordUpright(stripOutline, 2, "strip");
        // AND magnified: the word fills a good part of the strip's height,
        // on a crooked page too
        QVERIFY2(stripOutline->height() >= 0.35 * strip->height(),
                 qPrintable(QStringLiteral("word %1 high in a strip %2 high")
                                .arg(stripOutline->height())
                                .arg(strip->height())));

        // WHEN the image is zoomed in and the cursor goes to the next word
        QQuickItem* slider = findItem(win, "zoomSlider");
        slider->setProperty("value", 150);
        QTRY_COMPARE(image->scale(), 2.5);
        QTest::keyClick(win, Qt::Key_Right, Qt::ControlModifier);
        const DrawnWord* next = nullptr;
        QTRY_VERIFY((next = drawnAtCursor()) != nullptr && next != target);
        // THEN the outline is on that word, in view, and the window shows
        // the word upright inside it
        const QRectF nextInFile = toFile.mapRect(QRectF(next->box));
        QTRY_VERIFY2(matches(outlineInFile(), nextInFile),
                     qPrintable(QStringLiteral("outline %1, word %2").arg(text(outlineInFile()), text(nextInFile))));
        QQuickItem* viewport = findItem(win, "imageViewport");
        QTRY_VERIFY(viewport->mapRectToScene(viewport->boundingRect())
                        .contains(outline->mapRectToScene(outline->boundingRect())));
        showsTheWordUpright(outline, 2 * image->scale(), "centre");
        saveScreenshot(QStringLiteral("proof-turned-%1%2.png")
                           .arg(90 * turn)
                           .arg(m_scan->skew != 0 ? QStringLiteral("-crooked") : QString()));
        slider->setProperty("value", 0);
        QTRY_COMPARE(image->scale(), 1.0);
    }
};

QTEST_MAIN(TestWindowProofTurned)
#include "tst_window_proof_turned.moc"
