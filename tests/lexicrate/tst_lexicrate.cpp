/*
 * Checks the resources built into the test and lexicrate_copy, which copies a resource to a path.
 * The copy must match the resource byte for byte and be readable and writable by its owner only. A
 * second copy onto an existing file must fail and leave that file untouched. A missing resource or
 * a missing target folder must fail without creating anything.
 */
#include "lexicrate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestLexicrate : public QObject
{
    Q_OBJECT

private slots:
    void resourcesAreRegisteredWhileLoaded()
    {
        QCOMPARE(QFileInfo(":/osd.traineddata").size(), qint64(10562727));
        QVERIFY(QFileInfo(":/eng.traineddata").size() > 1000000);
    }

    void copiesOsdWithOwnerOnlyPermissions()
    {
        QTemporaryDir dir;
        const QString dst = dir.filePath("osd.traineddata");

        QVERIFY(lexicrate_copy(":/osd.traineddata", dst));

        const QFileInfo info(dst);
        QCOMPARE(info.size(), qint64(10562727));
        // Masking with 0x7777 keeps the owner, user, group and other bits of
        // QFileDevice::Permissions; 0x6600 is ReadOwner, WriteOwner, ReadUser and WriteUser, so
        // group and others get nothing and nobody may execute.
        QCOMPARE(int(info.permissions() & 0x7777), 0x6600);

        QFile copy(dst), original(":/osd.traineddata");
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == original.readAll());
    }

    void secondCopyFailsAndKeepsTheFirst()
    {
        QTemporaryDir dir;
        const QString dst = dir.filePath("eng.traineddata");
        QVERIFY(lexicrate_copy(":/eng.traineddata", dst));
        const QDateTime firstWrite = QFileInfo(dst).lastModified();
        const qint64 firstSize = QFileInfo(dst).size();

        // A different resource onto the same path must be refused; equal size and modification
        // time show the first file was not rewritten.
        QVERIFY(!lexicrate_copy(":/osd.traineddata", dst));

        QCOMPARE(QFileInfo(dst).size(), firstSize);
        QCOMPARE(QFileInfo(dst).lastModified(), firstWrite);
    }

    void failuresCreateNothing_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("dstName");
        QTest::newRow("no such resource") << ":/deu.traineddata" << "deu.traineddata";
        QTest::newRow("missing target folder") << ":/osd.traineddata" << "missing/osd.traineddata";
    }

    void failuresCreateNothing()
    {
        QFETCH(QString, src);
        QFETCH(QString, dstName);
        QTemporaryDir dir;
        QVERIFY(!lexicrate_copy(src, dir.filePath(dstName)));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLexicrate)
#include "tst_lexicrate.moc"
