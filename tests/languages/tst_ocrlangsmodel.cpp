/*
 * Exercises the language list model over the real catalogue, with a temporary home whose language
 * folder holds only an empty eng file. Each slot builds its own model, and
 * QAbstractItemModelTester checks every change the model announces. Signal spies record how
 * searches replace rows and how refreshes report changed rows. A search rebuilds the order from
 * the files present, while a refresh keeps the order and only announces the rows it was given.
 */
#include "OcrLangsModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestOcrLangsModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

    QString tdataFile(const QString& key) const
    {
        return m_root.path() + "/.local/share/img2text/tdata/" + key + ".traineddata";
    }

    // Reads the key of each row through KeyRole, so it can be compared with keys() and with the
    // expected search results.
    static QStringList keysOf(const OcrLangsModel& model)
    {
        QStringList keys;
        for (int row = 0; row < model.rowCount(); ++row)
            keys << model.data(model.index(row), OcrLangsModel::KeyRole).toString();
        return keys;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("HOME", QFile::encodeName(m_root.path()));
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        // The folder is created here because an empty file in it already counts as an installed
        // language.
        QVERIFY(QDir().mkpath(QFileInfo(tdataFile("eng")).absolutePath()));
        QFile eng(tdataFile("eng"));
        QVERIFY(eng.open(QIODevice::WriteOnly));
    }

    void aNewModelListsEveryLanguage()
    {
        OcrLangsModel model;
        // The tester reports any inconsistency between the model's signals and its data as a
        // QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QCOMPARE(model.rowCount(), 123);
        QCOMPARE(model.data(model.index(0), OcrLangsModel::KeyRole).toString(), QString("eng"));
        QCOMPARE(model.data(model.index(1), OcrLangsModel::KeyRole).toString(), QString("afr"));
        // RowRole returns the row's own index, here 5 for row 5.
        QCOMPARE(model.data(model.index(5), OcrLangsModel::RowRole).toInt(), 5);
        QCOMPARE(model.keys(), keysOf(model));
    }

    void rolesAndInvalidIndexes()
    {
        OcrLangsModel model;
        const QHash<int, QByteArray> roles = model.roleNames();
        // The row's installed and download roles are checked on their own.
        QVERIFY(!roles.contains(258) && !roles.contains(259));
        QCOMPARE(roles.value(257), QByteArray("row"));
        QCOMPARE(roles.value(260), QByteArray("key"));
        // The model answers only its own roles, so DisplayRole gives an invalid QVariant.
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(0), 258).isValid());
        QVERIFY(!model.data(QModelIndex(), OcrLangsModel::KeyRole).isValid());
        // Row 123 is one past the last row and gives an invalid QVariant, just as an invalid index
        // does.
        QVERIFY(!model.data(model.index(123), OcrLangsModel::KeyRole).isValid());
    }

    void searchReplacesTheRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("native name") << "deutsch" << QStringList{"deu", "frk"};
        QTest::newRow("no match") << "xyzzy" << QStringList{};
    }

    // A search removes all current rows in one step and then inserts the matches in one step. No
    // insertion is announced when nothing matches.
    void searchReplacesTheRows()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        OcrLangsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        // WHEN a search runs
        model.searchData(text);

        // THEN the old rows were removed and the matches inserted, announced as such
        QCOMPARE(keysOf(model), expected);
        QCOMPARE(removed.count(), 1);
        // The third argument of rowsRemoved is the last removed row, 122 for the full list of 123.
        QCOMPARE(removed.at(0).at(2).toInt(), 122);
        QCOMPARE(inserted.count(), expected.isEmpty() ? 0 : 1);

        // WHEN the field is emptied and searched again THEN everything is listed again
        model.searchData(QString());
        QCOMPARE(model.rowCount(), 123);
        // A search over an empty list has no rows to remove, so it announces no removal. That is
        // why the count stays at 1 after a search with no match.
        QCOMPARE(removed.count(), expected.isEmpty() ? 1 : 2);
    }

    void refreshAnnouncesTheRowsAfterAnInstall()
    {
        OcrLangsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const int row = model.keys().indexOf("fra");
        QVERIFY(row > 0);

        // GIVEN French was installed while the list was shown
        QFile fra(tdataFile("fra"));
        QVERIFY(fra.open(QIODevice::WriteOnly));
        fra.close();

        // WHEN its row is refreshed
        model.refreshData(row, row);

        // THEN views are told that row changed in all roles; the list order stays
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
        // An empty role list in dataChanged tells views that every role of those rows may have
        // changed.
        QVERIFY(changed.at(0).at(2).value<QVector<int>>().isEmpty());
        QCOMPARE(model.keys().indexOf("fra"), row);

        // AND a new search lists it with the installed languages
        model.searchData(QString());
        QCOMPARE(model.keys().mid(0, 2), QStringList({"eng", "fra"}));
        QVERIFY(QFile::remove(tdataFile("fra")));
    }

    void refreshOutOfRangeStaysInside()
    {
        OcrLangsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.refreshData(120, 500);
        QCOMPARE(changed.count(), 1);
        // The requested last row of 500 is clamped to 122, the last existing row.
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 122);
        model.searchData("xyzzy");
        model.refreshData(0, 0);
        // With no rows left, refreshing row 0 announces nothing.
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOcrLangsModel)
#include "tst_ocrlangsmodel.moc"
