#include "OcrLangDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A process whose private temporary folder cannot be used: the catalogue's
// working copy cannot be made, so names and searches come back empty.
class TestOcrLangDbUnusable : public QObject
{
    Q_OBJECT

private slots:
    void unusableCatalogueGivesEmptyAnswers()
    {
        // GIVEN TMPDIR names a plain file, so no temporary folder can be made below it
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString blocker = root.filePath("not-a-folder");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("HOME", QFile::encodeName(root.path()));
        qputenv("TMPDIR", QFile::encodeName(blocker));

        // WHEN the catalogue is asked
        OcrLangDb db;

        // THEN every answer is empty, and asking again does not crash
        QVERIFY(OcrLangDb::workingCopyPath().isEmpty());
        QVERIFY(db.searchKeys(QString()).isEmpty());
        QVERIFY(db.searchKeys("ger").isEmpty());
        QVERIFY(db.engName("eng").isEmpty());
        QVERIFY(db.nativeName("eng").isEmpty());
        QVERIFY(db.engName("eng").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOcrLangDbUnusable)
#include "tst_ocrlangdb_unusable.moc"
