// The guarded value behind every property that is read on one thread and
// written on another: set() reports a change only for a different value
// (lists element by element), exchange() swaps in one step, and a reader on
// one thread sees a writer's values whole and in the order they were set.
#include "GuardedValue.h"

#include <QThread>
#include <QVariantList>
#include <QtTest>

#include <memory>

class TestGuardedValue : public QObject
{
    Q_OBJECT

private slots:
    void setReportsOnlyAChange_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same text") << "eng" << "eng" << false;
        QTest::newRow("other text") << "eng" << "deu" << true;
        QTest::newRow("other case") << "eng" << "ENG" << true;
        // QString compares a null and an empty text as equal.
        QTest::newRow("null to empty") << QString() << QString("") << false;
        QTest::newRow("empty to text") << QString() << "chi_sim" << true;
    }

    void setReportsOnlyAChange()
    {
        QFETCH(QString, held);
        QFETCH(QString, value);
        QFETCH(bool, changed);
        // GIVEN a value holding held
        GuardedValue<QString> guarded(held);
        // WHEN value is set, THEN it reports a change only when it differs,
        // and holds value afterwards either way
        QCOMPARE(guarded.set(value), changed);
        QCOMPARE(guarded.get(), value);
        // AND setting it again is no change
        QCOMPARE(guarded.set(value), false);
    }

    void listsCompareElementByElement_data()
    {
        QTest::addColumn<QVariantList>("held");
        QTest::addColumn<QVariantList>("value");
        QTest::addColumn<bool>("changed");
        const QVariantList langs{QStringLiteral("deu"), QStringLiteral("fra")};
        QTest::newRow("equal elements, another list")
            << langs << QVariantList{QStringLiteral("deu"), QStringLiteral("fra")} << false;
        QTest::newRow("same elements, other order")
            << langs << QVariantList{QStringLiteral("fra"), QStringLiteral("deu")} << true;
        QTest::newRow("one element more")
            << langs << (QVariantList(langs) << QStringLiteral("ita")) << true;
        QTest::newRow("one element other")
            << langs << QVariantList{QStringLiteral("deu"), QStringLiteral("spa")} << true;
        QTest::newRow("emptied") << langs << QVariantList() << true;
        QTest::newRow("empty stays empty") << QVariantList() << QVariantList() << false;
    }

    void listsCompareElementByElement()
    {
        QFETCH(QVariantList, held);
        QFETCH(QVariantList, value);
        QFETCH(bool, changed);
        GuardedValue<QVariantList> guarded(held);
        QCOMPARE(guarded.set(value), changed);
        QCOMPARE(guarded.get(), value);
    }

    void exchangeReturnsTheHeldValue()
    {
        GuardedValue<bool> flag(true);
        QCOMPARE(flag.exchange(false), true);
        QCOMPARE(flag.exchange(false), false);
        QCOMPARE(flag.get(), false);
    }

    // One thread sets a count and a text while this one reads them: every
    // text read is whole, no count read is older than the one read before,
    // and every set of a new value reports a change.
    void readerSeesWholeValuesInOrder()
    {
        constexpr int kSets = 20000;
        GuardedValue<int> count(0);
        GuardedValue<QString> text;
        int changes = 0;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            for (int n = 1; n <= kSets; ++n) {
                // The text of set n is n % 64 + 1 copies of one letter.
                if (text.set(QString(n % 64 + 1, QLatin1Char('a' + n % 26))) && count.set(n))
                    ++changes;
            }
        }));
        writer->start();

        int lastSeen = 0;
        bool whole = true;
        bool ordered = true;
        while (lastSeen < kSets) {
            const QString t = text.get();
            if (!t.isEmpty() && t != QString(t.size(), t.at(0)))
                whole = false;
            const int n = count.get();
            if (n < lastSeen)
                ordered = false;
            lastSeen = n;
        }
        QVERIFY(writer->wait());
        QVERIFY(whole);
        QVERIFY(ordered);
        QCOMPARE(changes, kSets);
        QCOMPARE(count.get(), kSets);
    }
};

QTEST_GUILESS_MAIN(TestGuardedValue)
#include "tst_guardedvalue.moc"
