// The conversion session's lifetime rules: one pending run per image, runs
// that hand back values applied only to the image they were made for, a
// project switch that no old run can write into, and a Cancel that leaves
// every image as it was.
#include "TestProfile.h"

#include "ConversionSession.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"
#include "Platform.h"
#include "Sqlite3DB.h"
#include "Sqlite3Row.h"
#include "Sqlite3Stmt.h"

#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

ImgUrlInputItem input(const QString& src)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = src;
    return in;
}

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

bool waitIdle(const ConversionSession& session)
{
    return QTest::qWaitFor([&] { return session.total() > 0 && !session.busy(); }, 180000);
}

// The item's html in the open project ("<none>" without a row).
QString storedHtml(const QString& src)
{
    QString value = QStringLiteral("<none>");
    store()->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt(QStringLiteral("select html from ocritem where src=?")).bindText(src));
        if (row.next())
            value = row.getText(0);
    });
    return value;
}

// Working images left in the private temporary folder.
QStringList workingFiles()
{
    return QDir(platform::privateTempDir()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<qint64>)

class TestConversionSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    // A page large and full enough that its recognition takes a while.
    QString longPage(const QString& name) const
    {
        QStringList lines;
        for (int i = 0; i < 40; ++i)
            lines << QStringLiteral("Line %1 of a long page with many words to read").arg(i);
        return m_env->textPage(name, lines, 2400);
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(store()->openProject(QString()));
    }
    void cleanup() { store()->closeProject(); }

    void rerunTwiceQueuesOneRun()
    {
        // GIVEN a recognised image and a pool of two workers
        ConversionSession session;
        session.threadPool()->setMaxThreadCount(2);
        const QString page = m_env->textPage(QStringLiteral("twice.png"), {"Pressed twice"});
        session.addFiles({input(page)});
        QVERIFY(waitIdle(session));
        OcrImgItem* item = session.item(0);
        QVERIFY(item->isSuc());
        QSignalSpy started(&session, &ConversionSession::itemStarted);
        QSignalSpy finished(&session, &ConversionSession::itemFinished);

        // WHEN Re-convert is pressed twice
        session.rerun(0);
        session.rerun(0);

        // THEN the image shows as queued, with one run pending
        QCOMPARE(item->state(), OcrImgItem::Queued);
        QVERIFY(item->isQueued());
        QCOMPARE(session.pendingRuns(), 1);
        // AND one run is applied, which succeeds and leaves no working file
        QVERIFY(waitIdle(session));
        session.threadPool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(started.count(), 1);
        QCOMPARE(item->state(), OcrImgItem::Done);
        QVERIFY2(item->htmlResult().contains(QLatin1String("twice")), qPrintable(item->htmlResult()));
        QCOMPARE(workingFiles(), QStringList());
    }

    void queuedStateIsARole()
    {
        OcrImgModel model;
        model.threadPool()->setMaxThreadCount(1);
        model.addItems({input(longPage(QStringLiteral("first.png"))),
                        input(m_env->textPage(QStringLiteral("second.png"), {"Second"}))});
        // The second image waits behind the first on the one worker.
        const QModelIndex second = model.index(1, 0);
        QCOMPARE(model.data(second, OcrImgModel::ItemStateRole).toInt(), int(OcrImgItem::Queued));
        QVERIFY(model.roleNames().values().contains("itemState"));
        QVERIFY(model.busy());
        QVERIFY(QTest::qWaitFor([&] { return !model.busy(); }, 180000));
        QCOMPARE(model.data(second, OcrImgModel::ItemStateRole).toInt(), int(OcrImgItem::Done));
    }

    void projectSwitchWhileARunIsUnderWay()
    {
        // GIVEN another project holding one image
        const QString other = m_env->textPage(QStringLiteral("other.png"), {"Other project"});
        QString otherPath;
        {
            ConversionSession first;
            first.addFiles({input(other)});
            QVERIFY(waitIdle(first));
            otherPath = store()->filePath();
        }
        QVERIFY(store()->openProject(QString()));
        // AND a session recognising a long page in a project of its own
        ConversionSession session;
        const QString page = longPage(QStringLiteral("old.png"));
        session.addFiles({input(page)});
        QSignalSpy started(&session, &ConversionSession::itemStarted);
        QVERIFY(started.wait(60000));

        // WHEN the other project is loaded while the run goes on
        QCOMPARE(session.loadProject(otherPath), QString());
        session.threadPool()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        // THEN the old page was not written into the new project
        QCOMPARE(store()->filePath(), otherPath);
        QCOMPARE(storedHtml(page), QStringLiteral("<none>"));
        QCOMPARE(session.total(), 1);
        QCOMPARE(session.item(0)->src(), other);
        QVERIFY(!session.busy());
    }

    void cancelLeavesEveryImageAsItWas()
    {
        // GIVEN a recognised image and a new one, both being recognised
        ConversionSession session;
        const QString done = m_env->textPage(QStringLiteral("done.png"), {"Kept text"});
        session.addFiles({input(done)});
        QVERIFY(waitIdle(session));
        const QString keptHtml = session.item(0)->htmlResult();
        session.addFiles({input(longPage(QStringLiteral("new.png")))});
        session.rerun(0);
        QSignalSpy started(&session, &ConversionSession::itemStarted);
        QVERIFY(started.wait(60000));

        // WHEN the user cancels
        session.cancelAll();

        // THEN nothing is pending, the recognised image keeps its text and
        // the new one shows as cancelled, also in the project
        QVERIFY(!session.busy());
        QCOMPARE(session.pendingRuns(), 0);
        QCOMPARE(session.item(0)->state(), OcrImgItem::Done);
        QCOMPARE(session.item(0)->htmlResult(), keptHtml);
        QCOMPARE(session.item(1)->state(), OcrImgItem::Cancelled);
        QVERIFY(!session.item(1)->isRunning());
        // AND the runs stop and nothing of them is applied later
        session.threadPool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(session.item(0)->htmlResult(), keptHtml);
        QCOMPARE(session.item(1)->htmlResult(), QString());
        QCOMPARE(workingFiles(), QStringList());
    }

    void removedWhileRunning()
    {
        ConversionSession session;
        const QString page = longPage(QStringLiteral("removed.png"));
        session.addFiles({input(page)});
        QSignalSpy started(&session, &ConversionSession::itemStarted);
        QVERIFY(started.wait(60000));
        QSignalSpy finished(&session, &ConversionSession::itemFinished);

        session.remove(0);
        session.threadPool()->waitForDone();
        QCoreApplication::processEvents();

        QCOMPARE(session.total(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(storedHtml(page), QStringLiteral("<none>"));
    }

    void failedRerunKeepsTheText()
    {
        // GIVEN a recognised image whose file then disappears
        ConversionSession session;
        const QString page = m_env->textPage(QStringLiteral("gone.png"), {"Text to keep"});
        session.addFiles({input(page)});
        QVERIFY(waitIdle(session));
        const QString html = session.item(0)->htmlResult();
        QVERIFY(QFile::remove(QUrl(page).toLocalFile()));

        // WHEN it is recognised again
        session.rerun(0);
        QVERIFY(waitIdle(session));

        // THEN it shows the failure, says the file is missing, and keeps its text
        OcrImgItem* item = session.item(0);
        QCOMPARE(item->state(), OcrImgItem::Failed);
        QVERIFY2(item->errStr().contains(QLatin1String("missing")), qPrintable(item->errStr()));
        QCOMPARE(item->htmlResult(), html);
        QCOMPARE(storedHtml(page), html);
    }

    // GIVEN a page of random noise, which the engine takes minutes over, and
    // a limit of one second WHEN it is recognised THEN the page is stopped and
    // fails as timed out; the engine is told through its cancel hook, and the
    // item is free for a re-run
    void runawayPageIsStoppedAtItsLimit()
    {
        const QString noise = m_env->filesDir() + QStringLiteral("/noise.png");
        cv::Mat page(2400, 2400, CV_8UC1);
        cv::randu(page, 0, 256);
        QVERIFY(cv::imwrite(QFile::encodeName(noise).constData(), page));
        const QString src = QUrl::fromLocalFile(noise).toString();

        ConversionSession session;
        session.setPageTimeLimit(1);
        QCOMPARE(session.currentPageTimeLimit(), 1);
        QSignalSpy finished(&session, &ConversionSession::itemFinished);
        session.addFiles({input(src)});
        QVERIFY(finished.wait(180000));

        OcrImgItem* item = session.item(0);
        QCOMPARE(item->state(), OcrImgItem::Failed);
        QCOMPARE(item->errStr(), QStringLiteral("Recognition of this page took longer than 1 s and was stopped."));
        QCOMPARE(item->errStr(), ConversionSession::timedOutText(1));
        QCOMPARE(session.totalErr(), 1);
        QVERIFY(!session.busy());
        QCOMPARE(session.pendingRuns(), 0);
        QCOMPARE(storedHtml(src), QString());
        // The abandoned run's late outcome changes nothing.
        session.threadPool()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(item->state(), OcrImgItem::Failed);
        QCOMPARE(finished.count(), 1);
    }

    // The automatic limit: generous until a page is done, then ten times the
    // median page with a floor of a minute.
    void automaticLimitRule_data()
    {
        QTest::addColumn<std::vector<qint64>>("pageTimesMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("no page yet") << std::vector<qint64>{} << ConversionSession::kFirstPagesTimeLimitSeconds;
        QTest::newRow("quick pages: the floor") << std::vector<qint64>{800, 1200, 900} << 60;
        QTest::newRow("slow pages") << std::vector<qint64>{30000, 12000, 20000} << 200;
        QTest::newRow("one runaway does not move the median") << std::vector<qint64>{8000, 9000, 600000} << 90;
    }

    void automaticLimitRule()
    {
        QFETCH(std::vector<qint64>, pageTimesMs);
        QFETCH(int, seconds);
        QCOMPARE(ConversionSession::automaticTimeLimit(pageTimesMs), seconds);
    }

    // The session's limit: automatic by default, then what it is set to (0 is
    // no limit).
    void automaticLimitFollowsThePagesSoFar()
    {
        ConversionSession session;
        QCOMPARE(session.pageTimeLimit(), ConversionSession::kAutomaticTimeLimit);
        QCOMPARE(session.currentPageTimeLimit(), ConversionSession::kFirstPagesTimeLimitSeconds);
        session.addFiles({input(m_env->textPage(QStringLiteral("quick.png"), {QStringLiteral("Quick page")}))});
        QVERIFY(waitIdle(session));
        QVERIFY(session.item(0)->isSuc());
        QVERIFY(session.currentPageTimeLimit() >= ConversionSession::kMinTimeLimitSeconds);
        session.setPageTimeLimit(0);
        QCOMPARE(session.currentPageTimeLimit(), 0);
    }
};

QTEST_MAIN(TestConversionSession)
#include "tst_conversionsession.moc"
