// How the working window lays out its text and panes: a long recognised
// line wraps between words in a narrow result pane (the stored HTML stays as
// recognised), and every pane keeps its minimum width after the window was
// made narrower than its minimum and wide again.
//
// With IMG2TEXT_ARTIFACTS set (the run under Xvfb) it saves screenshots of
// both into build/artifacts.

#include "WindowHarness.h"

namespace {

const int kRecognitionTimeout = 120000;

const QString kGermanLine = QStringLiteral(
    "Die Intention dieser Anwendung ist die Umwandlung von Kommandozeilen in Text ohne Fehler");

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

QRectF positionRect(QQuickItem* text, int pos)
{
    QRectF r;
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, pos));
    return r;
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00a0);
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    QString src;

    QQuickItem* form() const
    {
        auto* layer = findItem(win, "settingsLayer");
        return layer ? layer->property("item").value<QQuickItem*>() : nullptr;
    }

    QQuickItem* editorText() const
    {
        QQuickItem* e = findItem(win, "resultEditor");
        return e ? e->property("textEdit").value<QQuickItem*>() : nullptr;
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
        src = h->textPage("german.png", {kGermanLine, QStringLiteral("Zweite Zeile mit Kommando")}, 2200);
        call(win, "addImages", QStringList{src});
        QTRY_VERIFY(form() != nullptr && form()->isVisible());
        QMetaObject::invokeMethod(form(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 1 && h->model->totalFinished() == 1, kRecognitionTimeout);
        QVERIFY(h->model->item(0)->isSuc());
    }

    void cleanupTestCase()
    {
        win = nullptr;
        h.reset();
    }

    void longLineWrapsBetweenWords()
    {
        // GIVEN a recognised long line, stored with non-breaking spaces
        const QString stored = WindowHarness::storedHtml(src);
        QVERIFY2(stored.contains(QLatin1String("&nbsp;")), qPrintable(stored));
        // WHEN it is shown in the result pane, narrower than the line
        QTRY_COMPARE(win->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(editorText() != nullptr);
        QQuickItem* text = editorText();
        QTRY_VERIFY(text->width() > 100);
        QString plain;
        QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, text->property("length").toInt()));
        QVERIFY2(plain.contains(QLatin1String("Kommandozeilen")), qPrintable(plain));
        // THEN every wrapped line ends after a space and starts with a word
        int wraps = 0;
        QStringList lines;
        QString current;
        qreal y = positionRect(text, 0).y();
        for (int i = 1; i <= plain.size(); ++i) {
            current += plain.at(i - 1);
            const qreal yi = positionRect(text, i).y();
            if (yi <= y)
                continue;
            y = yi;
            lines << current;
            current.clear();
            if (i == plain.size())
                break;
            if (isLineEnd(plain.at(i - 1)))
                QVERIFY2(!isSpace(plain.at(i)), qPrintable(lines.join('|')));
            else {
                ++wraps;
                QVERIFY2(isSpace(plain.at(i - 1)) && !isSpace(plain.at(i)),
                         qPrintable(lines.join(QLatin1Char('|')) + QLatin1Char('|') + plain.mid(i)));
            }
        }
        QVERIFY2(wraps >= 1, qPrintable(plain));
        screenshot(win, QStringLiteral("window-german-line-wrapped.png"));
        // AND showing it stored nothing: the project keeps the recognised HTML
        win->setProperty("currentIndex", -1);
        QTRY_VERIFY(editorText() == nullptr);
        QCOMPARE(WindowHarness::storedHtml(src), stored);
        QCOMPARE(h->model->item(0)->htmlResult(), stored);
        win->setProperty("currentIndex", 0);
    }

    void panesKeepTheirMinimumsAfterANarrowWindow()
    {
        QQuickItem* split = findItem(win, "workingState");
        QQuickItem* list = findItem(win, "listPane");
        QQuickItem* centre = findItem(win, "centerPane");
        QQuickItem* result = findItem(win, "resultPane");
        QVERIFY(split && list && centre && result);
        const int minimum = win->minimumWidth();
        // WHEN a window manager that ignores the minimum makes the window
        // narrow and it is widened again, step by step
        win->setMinimumWidth(300);
        for (int w : {900, 700, 500, 800, 1000})
        {
            win->setWidth(w);
            QTRY_COMPARE(win->width(), w);
            QTest::qWait(50);
        }
        win->setMinimumWidth(minimum);
        for (int w : {1024, 1100, 1400, 1024}) {
            win->setWidth(w);
            QTRY_COMPARE(win->width(), w);
            QTest::qWait(50);
            // THEN every pane keeps its minimum and lies inside the window
            QTRY_VERIFY2(result->width() >= 200 && centre->width() >= 400 && list->width() >= 200,
                         qPrintable(QStringLiteral("%1: %2 %3 %4").arg(w).arg(list->width())
                                        .arg(centre->width()).arg(result->width())));
            QVERIFY2(result->x() + result->width() <= split->width() + 0.5,
                     qPrintable(QStringLiteral("%1: result ends at %2 of %3").arg(w)
                                    .arg(result->x() + result->width()).arg(split->width())));
        }
        // AND the panes clip what does not fit
        QVERIFY(split->clip() && list->clip() && centre->clip() && result->clip());
        screenshot(win, QStringLiteral("window-resized.png"));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
