// Page ranges as users write them ("1-3,7"): what is read, what a document
// of some pages gives, and the mistakes that are refused with a reason.

#include "PageRange.h"

#include <QtTest>

class TestPageRange : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the text, a page count, the pages chosen from that many, the text naming what
    // lies past the end, and the range written back in its normal form.
    void chosenPages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("empty: every page") << "" << 3 << QList<int>{1, 2, 3} << "" << "";
        QTest::newRow("blank: every page") << "  " << 2 << QList<int>{1, 2} << "" << "";
        QTest::newRow("one page") << "2" << 3 << QList<int>{2} << "" << "2";
        QTest::newRow("range and page") << "1-3,7" << 10 << QList<int>{1, 2, 3, 7} << "" << "1-3,7";
        QTest::newRow("spaces") << " 1 - 3 , 7 " << 10 << QList<int>{1, 2, 3, 7} << "" << "1-3,7";
        QTest::newRow("to the end") << "8-" << 10 << QList<int>{8, 9, 10} << "" << "8-";
        // Overlapping parts give each page once, in ascending order, while the normal form keeps
        // the parts as written.
        QTest::newRow("overlaps and order") << "5,1-3,2-4" << 10 << QList<int>{1, 2, 3, 4, 5} << ""
                                            << "5,1-3,2-4";
        QTest::newRow("a page past the end") << "1-3,7" << 5 << QList<int>{1, 2, 3} << "7" << "1-3,7";
        QTest::newRow("a range reaching past the end") << "4-9" << 5 << QList<int>{4, 5} << "4-9" << "4-9";
        QTest::newRow("to the end of a shorter document") << "8-" << 5 << QList<int>{} << "8-" << "8-";
        // The parts past the end are joined with a comma and a space, unlike the normal form,
        // which has no spaces.
        QTest::newRow("all past the end") << "6,9-12" << 5 << QList<int>{} << "6, 9-12" << "6,9-12";
        // A range from a page to itself is written back as that single page.
        QTest::newRow("single-page range") << "3-3" << 5 << QList<int>{3} << "" << "3";
    }

    void chosenPages()
    {
        QFETCH(QString, text);
        QFETCH(int, pageCount);
        QFETCH(QList<int>, pages);
        QFETCH(QString, beyond);
        QFETCH(QString, normalised);
        PageRange range;
        QString error;
        QVERIFY2(PageRange::parse(text, &range, &error), qPrintable(error));
        QString past;
        QCOMPARE(range.select(pageCount, &past), pages);
        QCOMPARE(past, beyond);
        QCOMPARE(range.text(), normalised);
        // A range means every page exactly when its normal form is empty.
        QCOMPARE(range.isAll(), normalised.isEmpty());
    }

    void mistakesAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("page 0") << "0" << "pages are numbered from 1";
        QTest::newRow("range from 0") << "0-3" << "pages are numbered from 1";
        QTest::newRow("backwards") << "5-3" << "runs backwards";
        QTest::newRow("letters") << "one" << "is not a page range";
        QTest::newRow("empty part") << "1,,3" << "is not a page range";
        QTest::newRow("negative") << "-3" << "is not a page range";
        QTest::newRow("semicolon") << "1;3" << "is not a page range";
        // A number too large to be a page is refused as not a page range, with no wrapped value
        // read.
        QTest::newRow("too large a number") << "99999999999" << "is not a page range";
    }

    void mistakesAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        PageRange range;
        // A valid range is set first, so the check below can see that a refused text leaves it
        // unchanged.
        PageRange::parse(QStringLiteral("2"), &range);
        QString error;
        QVERIFY(!PageRange::parse(text, &range, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // a refused text leaves the range as it was
        QCOMPARE(range.text(), QStringLiteral("2"));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestPageRange)
#include "tst_pagerange.moc"
