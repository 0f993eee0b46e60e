// A project file that opens but cannot be read whole (damaged in the
// middle): the load fails with a sentence about the user's file, the project
// is closed untouched, the window's list is empty, work added afterwards goes
// into a new project, and the damaged file's bytes are the same after the
// program has ended.

#include "TestProfile.h"

#include "ConversionSession.h"
#include "ImgUrlInputItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDamagedProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_profile = std::make_unique<TestProfile>(QStringLiteral("damaged-project")); }

    void failedLoadLeavesTheFileUntouched_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("read on the window's thread") << false;
        QTest::newRow("read on a worker thread") << true;
    }

    void failedLoadLeavesTheFileUntouched()
    {
        QFETCH(bool, background);
        // GIVEN a real project of many pages, damaged in its middle
        const QString name = QStringLiteral("damaged-%1.brindpro").arg(background);
        QVERIFY(store()->openProject(name));
        const QString path = store()->filePath();
        for (int i = 0; i < 80; ++i) {
            OcrProjectDb::ItemRow row;
            row.src = row.orgSrc = QStringLiteral("file:///scans/page%1.png").arg(i);
            row.isSuc = true;
            row.html = QStringLiteral("<div>%1</div>").arg(QString(600, QLatin1Char('a' + i % 26)));
            QVERIFY(store()->saveItemRow(row));
        }
        store()->closeProject();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 40 * 1024);
            QVERIFY(file.seek(file.size() / 2 + 100));
            file.write(QByteArray(64, '\x5a'));
        }
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        const QByteArray before = readFile(path);
        const QByteArray manifestBefore = readFile(path + QStringLiteral(".manifest"));

        // WHEN the window loads it
        OcrImgModel model;
        QString error;
        if (background) {
            QSignalSpy finished(model.session(), &ConversionSession::projectLoadFinished);
            QVERIFY(model.loadProjectInBackground(path));
            QVERIFY(finished.wait(60000));
            error = finished.first().first().toString();
        } else {
            error = model.loadProject(path);
        }
        // THEN it fails with a sentence about the file (SQLite's words go to the log)
        QCOMPARE(error, OcrProjectDb::notAProjectText(path));
        // AND the project is closed and the list is empty
        QVERIFY(!store()->isOpen());
        QCOMPARE(model.total(), 0);

        // WHEN the user adds a page afterwards
        ImgUrlInputItem page;
        page.src = page.orgSrc = m_profile->textPage(QStringLiteral("after.png"), {QStringLiteral("After the failure")});
        model.session()->addFiles({page});
        QVERIFY(QTest::qWaitFor([&] { return model.total() == 1 && model.totalFinished() == 1; }, 180000));
        // THEN it goes into a new project
        QVERIFY(store()->isOpen());
        QVERIFY(store()->filePath() != path);
        QVERIFY(model.item(0)->saveErr().isEmpty());

        // WHEN the program ends
        store()->closeProject();
        // THEN the damaged file's bytes are what they were
        QCOMPARE(readFile(path), before);
        QCOMPARE(readFile(path + QStringLiteral(".manifest")), manifestBefore);
    }

private:
    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestDamagedProject)
#include "tst_damagedproject.moc"
