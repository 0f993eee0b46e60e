// The downloads of the language list, run against a language service on
// loopback: each key's start, progress and end are reported by key in that
// order, a failed key is not downloaded twice, one download can be cancelled,
// and stopping the set (or the list going away) ends every transfer and
// joins its thread. Through the list model the rows show the same.

#include "DownloadFileThread.h"
#include "DownloadTestData.h"
#include "LanguageDownloads.h"
#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"
#include "OcrLangsModel.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

// One report of the set, in the order received.
struct Event {
    QString kind; // "started", "progress" or "ended"
    QString key;
    int progress = 0;
    QString status;
    bool failed = false;
    QString error;
};

} // namespace

class TestLanguageDownloads : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<OcrLangDb> m_db;
    std::unique_ptr<LoopbackHttpServer> m_server;
    QList<Event> m_events;
    const QByteArray m_file = installableLanguageData();
    const QByteArray m_slowFile = languageData(8 * 1024 * 1024);
    // Bytes of the slow file sent before its client went away, per key.
    QHash<QString, qint64> m_slowSent;
    QMutex m_slowMutex;

    // fra and deu: the file with its digest; ita and spa: a slow transfer
    // that only ends when the client goes away; anything else: not found.
    void serve(const Request& request, Responder& r)
    {
        const QByteArray key = request.target.mid(request.target.indexOf("k=") + 2);
        if (key == "fra" || key == "deu") {
            r.respond("HTTP/1.1 200 OK",
                      {"X-MD5SUM: " + QCryptographicHash::hash(m_file, QCryptographicHash::Md5).toHex()},
                      m_file);
        } else if (key == "ita" || key == "spa") {
            r.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_slowFile.size())
                    + "\r\n\r\n");
            const qint64 sent = r.trickle(m_slowFile, 8192, 20);
            QMutexLocker lock(&m_slowMutex);
            m_slowSent.insert(QString::fromLatin1(key), sent);
        } else {
            r.respond("HTTP/1.1 404 Not Found", {}, "no such language");
        }
    }

    qint64 slowSent(const QString& key)
    {
        QMutexLocker lock(&m_slowMutex);
        return m_slowSent.value(key, -1);
    }

    void record(LanguageDownloads& set)
    {
        connect(&set, &LanguageDownloads::started, this,
                [this](const QString& key) { m_events.append({"started", key}); });
        connect(&set, &LanguageDownloads::progress, this, [this](const QString& key, int p, const QString& s) {
            m_events.append({"progress", key, p, s});
        });
        connect(&set, &LanguageDownloads::ended, this, [this](const QString& key, bool failed, const QString& e) {
            m_events.append({"ended", key, 0, QString(), failed, e});
        });
    }

    bool start(LanguageDownloads& set, const QString& key)
    {
        return set.start(key, m_db->autoDownloadUrl(key), m_db->langFilePath(key));
    }

    QList<Event> eventsOf(const QString& key) const
    {
        QList<Event> out;
        for (const Event& e : m_events) {
            if (e.key == key)
                out.append(e);
        }
        return out;
    }

    int endsOf(const QString& key) const
    {
        int n = 0;
        for (const Event& e : eventsOf(key))
            n += e.kind == "ended";
        return n;
    }

    // started, then progress only, then one end, which the function returns.
    Event checkSequence(const QString& key)
    {
        const QList<Event> events = eventsOf(key);
        if (events.size() < 2 || events.first().kind != "started" || events.last().kind != "ended") {
            QTest::qFail(qPrintable("bad report order for " + key), __FILE__, __LINE__);
            return {};
        }
        for (int i = 1; i + 1 < events.size(); ++i) {
            if (events.at(i).kind != "progress") {
                QTest::qFail(qPrintable("report after the end for " + key), __FILE__, __LINE__);
                return {};
            }
        }
        return events.last();
    }

    bool hasProgress(const QString& key) const
    {
        for (const Event& e : eventsOf(key)) {
            if (e.kind == "progress" && e.progress > 0)
                return true;
        }
        return false;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        qputenv("HOME", QFile::encodeName(m_root->path()));
        qputenv("TMPDIR", QFile::encodeName(m_root->path()));
        m_db = std::make_unique<OcrLangDb>();
        m_events.clear();
        m_slowSent.clear();
        m_server = std::make_unique<LoopbackHttpServer>([this](const Request& q, Responder& r) { serve(q, r); });
        QVERIFY(m_server->listen());
        qputenv("IMG2TEXT_SERVICE_URL", m_server->url(QByteArray()));
    }

    void cleanup()
    {
        m_server->release();
        m_server.reset();
        m_db.reset();
        m_root.reset();
    }

    void aDownloadReportsStartProgressAndEnd()
    {
        // GIVEN a set of downloads
        LanguageDownloads set;
        record(set);
        QSignalSpy running(&set, &LanguageDownloads::runningChanged);

        // WHEN one language is started
        QVERIFY(start(set, "fra"));

        // THEN it is running, and its thread carries its key
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_events.first().kind, QString("started"));
        QVERIFY(set.isStarted("fra"));
        QVERIFY(set.isRunning("fra"));
        QCOMPARE(set.running(), 1);
        QCOMPARE(set.threads().size(), 1);
        auto* thread = qobject_cast<DownloadFileThread*>(set.threads().first());
        QVERIFY(thread);
        QCOMPARE(thread->property("key").toString(), QString("fra"));
        QCOMPARE(thread->downloadUrl(), m_db->autoDownloadUrl("fra"));
        QCOMPARE(thread->savePath(), m_db->langFilePath("fra"));

        // AND when it ends, its progress came before its one end, without error
        QTRY_COMPARE_WITH_TIMEOUT(endsOf("fra"), 1, 30000);
        const Event end = checkSequence("fra");
        QVERIFY2(!end.failed, qPrintable(end.error));
        QVERIFY(end.error.isEmpty());
        QVERIFY(hasProgress("fra"));
        QCOMPARE(eventsOf("fra").at(eventsOf("fra").size() - 2).progress, 100);
        QVERIFY(!set.isRunning("fra"));
        QVERIFY(set.isStarted("fra"));
        QCOMPARE(set.running(), 0);
        QCOMPARE(running.count(), 2);
        QCOMPARE(readAll(m_db->langFilePath("fra")), m_file);
        QVERIFY(m_db->isLangExists("fra"));
    }

    void aFailureIsReportedAndNotTriedAgain()
    {
        LanguageDownloads set;
        record(set);
        QVERIFY(start(set, "xyz"));
        QTRY_COMPARE_WITH_TIMEOUT(endsOf("xyz"), 1, 30000);
        const Event end = checkSequence("xyz");
        QVERIFY(end.failed);
        QVERIFY2(end.error.startsWith("error: CURL: "), qPrintable(end.error));
        QVERIFY(!QFile::exists(m_db->langFilePath("xyz")));

        // WHEN the same key is asked again THEN nothing starts
        const int reports = m_events.size();
        QVERIFY(!start(set, "xyz"));
        QCOMPARE(m_events.size(), reports);
        QCOMPARE(set.threads().size(), 1);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void aRunningKeyIsNotStartedTwice()
    {
        LanguageDownloads set;
        record(set);
        QVERIFY(start(set, "ita"));
        QVERIFY(!start(set, "ita"));
        QCOMPARE(set.threads().size(), 1);
        QCOMPARE(set.running(), 1);
        set.stopAll();
    }

    void twoDownloadsAtOnceReportByKey()
    {
        // GIVEN two languages started one after the other, the second before the first ended
        LanguageDownloads set;
        record(set);
        QVERIFY(start(set, "fra"));
        QVERIFY(start(set, "xyz"));
        QCOMPARE(set.running(), 2);

        // WHEN both have ended
        QTRY_COMPARE_WITH_TIMEOUT(set.running(), 0, 30000);

        // THEN each key has its own order of reports and its own result
        const Event fra = checkSequence("fra");
        const Event xyz = checkSequence("xyz");
        QVERIFY2(!fra.failed, qPrintable(fra.error));
        QVERIFY(xyz.failed);
        QVERIFY(hasProgress("fra"));
        QVERIFY(m_db->isLangExists("fra"));
        QVERIFY(!m_db->isLangExists("xyz"));
        QCOMPARE(set.threads().size(), 2);
        QCOMPARE(set.threads().at(0)->property("key").toString(), QString("fra"));
        QCOMPARE(set.threads().at(1)->property("key").toString(), QString("xyz"));
    }

    void cancelEndsOneDownload()
    {
        // GIVEN a slow transfer under way
        LanguageDownloads set;
        record(set);
        QVERIFY(start(set, "ita"));
        QTRY_VERIFY_WITH_TIMEOUT(hasProgress("ita"), 30000);

        // WHEN it is cancelled
        set.cancel("ita");

        // THEN it ends as a failure, the service sees the client leave before
        // the end of the file, and nothing is installed
        QTRY_COMPARE_WITH_TIMEOUT(endsOf("ita"), 1, 30000);
        const Event end = checkSequence("ita");
        QVERIFY(end.failed);
        QVERIFY2(end.error.startsWith("error: CURL: "), qPrintable(end.error));
        QTRY_VERIFY_WITH_TIMEOUT(slowSent("ita") >= 0, 30000);
        QVERIFY(slowSent("ita") < m_slowFile.size());
        QVERIFY(!m_db->isLangExists("ita"));
        QCOMPARE(set.running(), 0);
        // AND a late cancel changes nothing
        set.cancel("ita");
        set.cancel("none");
        QCOMPARE(endsOf("ita"), 1);
    }

    void stopAllEndsEveryDownloadAndWaits()
    {
        // GIVEN two slow downloads, one receiving its file, the other waiting
        // for the service (which answers one at a time, in either order)
        LanguageDownloads set;
        record(set);
        QVERIFY(start(set, "ita"));
        QVERIFY(start(set, "spa"));
        QTRY_VERIFY_WITH_TIMEOUT(hasProgress("ita") || hasProgress("spa"), 30000);
        const QString served = hasProgress("ita") ? "ita" : "spa";
        QVERIFY(set.isRunning("ita"));
        QVERIFY(set.isRunning("spa"));
        const QList<QObject*> threads = set.threads();

        // WHEN the set is stopped
        set.stopAll();

        // THEN both threads have ended and both ends were reported at once, as failures
        for (QObject* thread : threads)
            QVERIFY(qobject_cast<QThread*>(thread)->isFinished());
        QCOMPARE(set.running(), 0);
        QVERIFY(checkSequence("ita").failed);
        QVERIFY(checkSequence("spa").failed);
        // AND the ends that the threads send afterwards are not reported again
        QCoreApplication::processEvents();
        QCOMPARE(endsOf("ita"), 1);
        QCOMPARE(endsOf("spa"), 1);
        QVERIFY(!m_db->isLangExists("ita"));
        QVERIFY(!m_db->isLangExists("spa"));
        QTRY_VERIFY_WITH_TIMEOUT(slowSent(served) >= 0, 30000);
        QVERIFY(slowSent(served) < m_slowFile.size());
    }

    void destroyingTheSetStopsItsDownloadsSilently()
    {
        // GIVEN a slow download under way
        auto set = std::make_unique<LanguageDownloads>();
        record(*set);
        QVERIFY(start(*set, "ita"));
        QTRY_VERIFY_WITH_TIMEOUT(hasProgress("ita"), 30000);
        QPointer<QObject> thread = set->threads().first();

        // WHEN the set goes away
        set.reset();

        // THEN its thread was stopped and joined (no "destroyed while running"
        // abort), nothing more is reported, and nothing is installed
        QVERIFY(!thread);
        QCoreApplication::processEvents();
        QCOMPARE(endsOf("ita"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(slowSent("ita") >= 0, 30000);
        QVERIFY(slowSent("ita") < m_slowFile.size());
        QVERIFY(!m_db->isLangExists("ita"));
    }

    void theListShowsItsDownloadsInTheirRows()
    {
        // GIVEN the language list
        OcrLangsModel model;
        const auto roleOf = [&model](const QString& key, int role) {
            return model.data(model.index(model.keys().indexOf(key)), role);
        };
        QVERIFY(!roleOf("deu", OcrLangsModel::InstalledRole).toBool());

        // WHEN a download is started from it
        QVERIFY(model.startDownload("deu"));
        QCOMPARE(roleOf("deu", OcrLangsModel::DownloadStateRole).toInt(), int(OcrLangsModel::Downloading));
        QCOMPARE(model.downloads()->threads().size(), 1);
        QVERIFY(!model.startDownload("deu"));

        // THEN the row ends installed, with the full progress shown last
        QTRY_COMPARE_WITH_TIMEOUT(roleOf("deu", OcrLangsModel::DownloadStateRole).toInt(),
                                  int(OcrLangsModel::Downloaded), 30000);
        QVERIFY(roleOf("deu", OcrLangsModel::InstalledRole).toBool());
        QCOMPARE(roleOf("deu", OcrLangsModel::DownloadProgressRole).toInt(), 100);
        QVERIFY(roleOf("deu", OcrLangsModel::DownloadErrorRole).toString().isEmpty());

        // AND a failing one shows its error in its row
        QVERIFY(model.startDownload("ukr"));
        QTRY_COMPARE_WITH_TIMEOUT(roleOf("ukr", OcrLangsModel::DownloadStateRole).toInt(),
                                  int(OcrLangsModel::DownloadFailed), 30000);
        QVERIFY(roleOf("ukr", OcrLangsModel::DownloadErrorRole).toString().startsWith("error: CURL: "));
        QVERIFY(!roleOf("ukr", OcrLangsModel::InstalledRole).toBool());
    }

    void theListStopsItsDownloadsWhenItGoesAway()
    {
        // GIVEN a slow download started from the list
        auto model = std::make_unique<OcrLangsModel>();
        QVERIFY(model->startDownload("ita"));
        const int row = model->keys().indexOf("ita");
        QTRY_VERIFY_WITH_TIMEOUT(model->data(model->index(row), OcrLangsModel::DownloadProgressRole).toInt() > 0,
                                 30000);
        QPointer<QObject> thread = model->downloads()->threads().first();

        // WHEN the list goes away THEN the transfer is stopped and the thread joined
        model.reset();
        QVERIFY(!thread);
        QTRY_VERIFY_WITH_TIMEOUT(slowSent("ita") >= 0, 30000);
        QVERIFY(slowSent("ita") < m_slowFile.size());
        QVERIFY(!m_db->isLangExists("ita"));
    }

    void stoppingTheListsDownloadsShowsThemFailed()
    {
        OcrLangsModel model;
        QVERIFY(model.startDownload("ita"));
        const int row = model.keys().indexOf("ita");
        QTRY_VERIFY_WITH_TIMEOUT(model.data(model.index(row), OcrLangsModel::DownloadProgressRole).toInt() > 0,
                                 30000);
        model.stopDownloads();
        QCOMPARE(model.data(model.index(row), OcrLangsModel::DownloadStateRole).toInt(),
                 int(OcrLangsModel::DownloadFailed));
        QCOMPARE(model.downloads()->running(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLanguageDownloads)
#include "tst_languagedownloads.moc"
