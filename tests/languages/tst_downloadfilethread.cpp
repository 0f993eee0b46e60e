/*
 * Exercises DownloadFileThread on its own: first its pure helpers for size text, status text and
 * progress, then real downloads from a LoopbackHttpServer into a temporary HOME. makeDownload
 * points the service address at the server and collects progress through a queued connection.
 * runToEnd starts the thread, waits for it and drains the event queue so that progress reaches
 * m_progress. The checks cover the installed file, the temporary download file, the private
 * temporary folder, the error properties and the order of their signals, and stopping by stop() or
 * by destroying the thread object.
 */
#include "DownloadFileThread.h"
#include "DownloadTestData.h"
#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"

#include "Platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

QByteArray md5Hex(const QByteArray& bytes)
{
    // Lower-case hex, as toHex() gives; the capitals case upper-cases the result itself.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// One progressUpdate emission as the test thread received it: the percentage and the status text.
struct Progress {
    int progress;
    QString status;
};

} // namespace

class TestDownloadFileThread : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    // Parented to the test object but deleted in cleanup(), so each test gets a database created
    // after HOME was redirected.
    OcrLangDb* m_langDb = nullptr;
    // Appended only by the queued slot, so it is read after events have been processed, either in
    // runToEnd or inside QTRY_VERIFY.
    QList<Progress> m_progress; // received on this thread, queued

    QString savePath() const { return m_langDb->langFilePath("fra"); }

    // A download of key "fra" from the given server, with its progress
    // collected here through queued delivery.
    std::unique_ptr<DownloadFileThread> makeDownload(const LoopbackHttpServer& server)
    {
        // Must come before autoDownloadUrl() so that the address it builds targets this server;
        // with the server shown, the request arrives as "/tdata.php?k=fra".
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        auto thread = std::make_unique<DownloadFileThread>();
        thread->setDownloadUrl(m_langDb->autoDownloadUrl("fra"));
        thread->setSavePath(savePath());
        // A queued connection makes the lambda run on the test's thread instead of the download
        // thread, so m_progress is only ever touched there.
        connect(thread.get(), &DownloadFileThread::progressUpdate, this,
                [this](int progress, const QString& status) { m_progress.append({progress, status}); },
                Qt::QueuedConnection);
        return thread;
    }

    static void runToEnd(DownloadFileThread& thread)
    {
        thread.start();
        // A bounded wait: if the download hangs, the test fails after 60 s instead of blocking.
        QVERIFY(thread.wait(60000));
        // Delivers the progress signals that were queued while the thread ran; later ones are
        // still caught by the QTRY checks.
        QCoreApplication::processEvents();
    }

    static QString tempFile(const DownloadFileThread& thread)
    {
        // The same URL-derived path the thread writes into, so tests can check that it is gone, or
        // block it.
        return platform::tempPathFor(thread.downloadUrl());
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        qputenv("HOME", QFile::encodeName(m_root->path()));
        qputenv("TMPDIR", QFile::encodeName(m_root->path()));
        m_langDb = new OcrLangDb(this);
        m_progress.clear();
    }

    void cleanup()
    {
        delete m_langDb;
        m_langDb = nullptr;
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // A value stays in one unit up to and including 1024 of it, and is truncated when it moves
        // up: 1025 gives "1 kB", and 3.5 GiB gives "3 G", not "4 G".
        QTest::newRow("zero") << Q_INT64_C(0) << "0 B";
        QTest::newRow("1024 is still bytes") << Q_INT64_C(1024) << "1024 B";
        QTest::newRow("1025") << Q_INT64_C(1025) << "1 kB";
        QTest::newRow("1 MiB is still kB") << Q_INT64_C(1048576) << "1024 kB";
        QTest::newRow("1 MiB + 1") << Q_INT64_C(1048577) << "1 M";
        QTest::newRow("20 MiB") << Q_INT64_C(20971520) << "20 M";
        QTest::newRow("1 GiB is still M") << Q_INT64_C(1073741824) << "1024 M";
        QTest::newRow("3.5 GiB") << Q_INT64_C(3758096384) << "3 G";
    }

    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(DownloadFileThread::sizeText(bytes), text);
    }

    void statusAndProgress()
    {
        const qint64 mib = 1048576;
        // Arguments are speed, bytes done and total: 2048 B/s prints as "2 kB/s", and 5 MiB of 20
        // MiB as "5 M of 20 M".
        QCOMPARE(DownloadFileThread::statusText(2048, 5 * mib, 20 * mib), QString("2 kB/s - 5 M of 20 M"));
        // A truncated integer percentage: 999 of 1000 gives 99, not 100, and a zero total gives 0
        // instead of a division by zero.
        QCOMPARE(DownloadFileThread::progressOf(5 * mib, 20 * mib), 25);
        QCOMPARE(DownloadFileThread::progressOf(999, 1000), 99);
        QCOMPARE(DownloadFileThread::progressOf(5000, 0), 0);
        // An unknown total prints as "of 0 B".
        QCOMPARE(DownloadFileThread::statusText(0, 300, 0), QString("0 B/s - 300 B of 0 B"));
    }

    void installs_data()
    {
        QTest::addColumn<int>("md5Case"); // 0 no header, 1 lower case, 2 capitals, 3 empty value
        QTest::newRow("no X-MD5SUM") << 0;
        QTest::newRow("digest in lower case") << 1;
        QTest::newRow("digest in capitals") << 2;
        QTest::newRow("empty X-MD5SUM") << 3;
    }

    void installs()
    {
        QFETCH(int, md5Case);
        // GIVEN a service that answers with the language file
        const QByteArray data = installableLanguageData();
        QVERIFY(!data.isEmpty());
        QList<QByteArray> headers;
        // Case 2 sends a lower-case header name with an upper-case digest, so name and value must
        // both compare without regard to case; case 3 must behave like having no header at all.
        if (md5Case == 1)
            headers << "X-MD5SUM: " + md5Hex(data);
        else if (md5Case == 2)
            headers << "x-md5sum: " + md5Hex(data).toUpper();
        else if (md5Case == 3)
            headers << "X-MD5SUM:";
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", headers, data);
        });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        // A successful run must never emit hasErrChanged.
        QSignalSpy hasErrChanged(thread.get(), &DownloadFileThread::hasErrChanged);

        // WHEN the download runs
        runToEnd(*thread);

        // THEN the file is installed, the temporary file is gone and nothing failed
        QVERIFY2(!thread->hasErr(), qPrintable(thread->lastErr()));
        QVERIFY(thread->lastErr().isEmpty());
        QCOMPARE(hasErrChanged.count(), 0);
        QCOMPARE(readAll(savePath()), data);
        QVERIFY(m_langDb->isLangExists("fra"));
        QVERIFY(!QFile::exists(tempFile(*thread)));
        // AND it was one plain GET of the automatic download address
        const QList<Request> seen = server.requests();
        // A single plain GET without a request body; a retry or a POST would break these checks.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].method, QByteArray("GET"));
        QCOMPARE(seen[0].target, QByteArray("/tdata.php?k=fra"));
        QVERIFY(!seen[0].hasHeader("Content-Length"));
        // AND progress went up to 100 with well-formed status texts
        QTRY_VERIFY(!m_progress.isEmpty());
        QCOMPARE(m_progress.last().progress, 100);
        // The total part is fixed to the test file's size as sizeText prints it; the speed and the
        // bytes done may be any value in any unit.
        const QRegularExpression status("^\\d+ (B|kB|M|G)/s - \\d+ (B|kB|M|G) of 3 M$");
        QVERIFY2(status.match(m_progress.last().status).hasMatch(), qPrintable(m_progress.last().status));
    }

    // Without Content-Length the total is 0, so progressOf gives 0 throughout and every status
    // ends in " of 0 B", yet the file ends at the close and still installs.
    void unknownTotalReportsZeroProgress()
    {
        // GIVEN an answer without a length, ended by closing the connection
        const QByteArray data = installableLanguageData();
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", {"Connection: close"}, data, false);
        });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);

        runToEnd(*thread);

        QVERIFY2(!thread->hasErr(), qPrintable(thread->lastErr()));
        QCOMPARE(readAll(savePath()), data);
        QTRY_VERIFY(!m_progress.isEmpty());
        for (const Progress& p : qAsConst(m_progress)) {
            QCOMPARE(p.progress, 0);
            QVERIFY2(p.status.endsWith(" of 0 B"), qPrintable(p.status));
        }
    }

    void slowAnswerStillInstalls()
    {
        // GIVEN a service that sends the file in pieces with pauses
        const QByteArray data = installableLanguageData();
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\nX-MD5SUM: " + md5Hex(data) + "\r\nContent-Length: "
                    + QByteArray::number(data.size()) + "\r\n\r\n");
            // The body arrives in 64 KiB pieces with a pause between them, so many progress
            // updates are emitted along the way.
            r.trickle(data, 64 * 1024, 3);
        });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);

        runToEnd(*thread);

        QVERIFY2(!thread->hasErr(), qPrintable(thread->lastErr()));
        QCOMPARE(readAll(savePath()), data);
        QTRY_VERIFY(!m_progress.isEmpty());
        int last = 0;
        for (const Progress& p : qAsConst(m_progress)) {
            // Progress may repeat a value but never goes down, and it must end exactly at 100.
            QVERIFY(p.progress >= last);
            last = p.progress;
        }
        QCOMPARE(last, 100);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("errorStart");
        const QByteArray data = languageData(10000);
        QTest::newRow("wrong digest")
            << "HTTP/1.1 200 OK\r\nX-MD5SUM: " + md5Hex("something else") + "\r\nContent-Length: 10000\r\n\r\n" + data
            << "error: invalid md5sum.";
        QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")
                             << "error: CURL: ";
        QTest::newRow("500") << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
                             << "error: CURL: ";
        QTest::newRow("redirect is not the file")
            << QByteArray("HTTP/1.1 301 Moved Permanently\r\nLocation: /elsewhere\r\nContent-Length: 5\r\n\r\nmoved")
            << "error: unexpected answer: HTTP 301 Moved Permanently";
        QTest::newRow("closed half-way")
            << "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + data.left(4000)
            << "error: The download of fra was cut short (4000 of 10000 bytes).";
        // The length is given explicitly because the literal holds a NUL byte, which would
        // otherwise end the array after its first character.
        QTest::newRow("garbage") << QByteArray("\x00\xff\x13 no HTTP here\r\n\r\n", 21) << "error: CURL: ";
        // A 400 KiB header line must make the transfer fail inside CURL rather than being read as
        // part of an answer.
        QTest::newRow("huge header")
            << "HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(400 * 1024, 'f') + "\r\nContent-Length: 10000\r\n\r\n" + data
            << "error: CURL: ";
    }

    void failures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, errorStart);
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.write(answer); });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        QStringList order;
        // Direct connections record the order in which the download thread emits the signals:
        // hasErr first, then lastErr.
        connect(thread.get(), &DownloadFileThread::hasErrChanged, this, [&] { order << "hasErr"; },
                Qt::DirectConnection);
        connect(thread.get(), &DownloadFileThread::lastErrChanged, this, [&] { order << "lastErr"; },
                Qt::DirectConnection);

        runToEnd(*thread);

        qInfo().noquote() << QTest::currentDataTag() << "->" << thread->lastErr();
        QVERIFY(thread->hasErr());
        QVERIFY2(thread->lastErr().startsWith(errorStart), qPrintable(thread->lastErr()));
        QCOMPARE(order, QStringList({"hasErr", "lastErr"}));
        QVERIFY(!QFile::exists(savePath()));
        QVERIFY(!m_langDb->isLangExists("fra"));
    }

    void wrongDigestRemovesTheTemporaryFile()
    {
        // A fixed digest that does not match the body: the exact error is expected, and the
        // temporary file must be removed as well.
        const QByteArray data = languageData(5000);
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.respond("HTTP/1.1 200 OK", {"X-MD5SUM: 00112233445566778899aabbccddeeff"}, data);
        });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);

        runToEnd(*thread);

        QCOMPARE(thread->lastErr(), QString("error: invalid md5sum."));
        QVERIFY(!QFile::exists(tempFile(*thread)));
        QVERIFY(!QFile::exists(savePath()));
    }

    // The copy onto the target fails, so the old content must stay as it was and the temporary
    // file must still be removed.
    void existingFileIsLeftUnchanged()
    {
        // GIVEN a file already at the target path
        QVERIFY(QDir().mkpath(m_langDb->tdataPath()));
        QFile existing(savePath());
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the file that was there");
        existing.close();
        const QByteArray data = installableLanguageData();
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, data); });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);

        runToEnd(*thread);

        QVERIFY(thread->hasErr());
        QVERIFY2(thread->lastErr().startsWith("copy file failed. "), qPrintable(thread->lastErr()));
        QCOMPARE(readAll(savePath()), QByteArray("the file that was there"));
        QVERIFY(!QFile::exists(tempFile(*thread)));
    }

    void temporaryFileThatCannotBeCreated()
    {
        // GIVEN a folder stands where the temporary file would go
        LoopbackHttpServer server([](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, "x"); });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        // A folder at the temporary path makes file creation fail; with no request reaching the
        // server, the file is opened before any connection is made.
        QVERIFY(QDir().mkpath(tempFile(*thread)));

        runToEnd(*thread);

        QVERIFY(thread->hasErr());
        QVERIFY2(thread->lastErr().startsWith("create file failed. "), qPrintable(thread->lastErr()));
        QVERIFY(server.requests().isEmpty());
        QVERIFY(!QFile::exists(savePath()));
    }

    void brokenFileIsNeverInstalled_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("oldFileThere");
        QTest::addColumn<QString>("error");
        const QByteArray good = installableLanguageData();
        const QByteArray length = "Content-Length: " + QByteArray::number(good.size()) + "\r\n";
        const QByteArray html = "<!DOCTYPE html><html><body><h1>Service unavailable</h1>"
                                "<p>Please try again later.</p></body></html>\n";
        const QByteArray htmlAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                      + QByteArray::number(html.size()) + "\r\n\r\n" + html;
        // Half the file, ended by a close with no length: nothing shows it was cut, so it reaches
        // the data check and fails there.
        const QByteArray cutNoLength = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + good.left(good.size() / 2);
        // The full size is announced but only 3000000 bytes are sent, so the cut-short text names
        // both counts.
        const QByteArray cutWithLength = "HTTP/1.1 200 OK\r\n" + length + "\r\n" + good.left(3000000);
        // Per the row's name, the 4000000 announced bytes are fewer than the file holds, so only a
        // truncated prefix counts as the body, and it fails the data check.
        const QByteArray announcedShort = "HTTP/1.1 200 OK\r\nContent-Length: 4000000\r\n\r\n" + good;
        // Noise of the right size with its own correct digest passes the digest test, so the data
        // check alone has to refuse it.
        const QByteArray noise = languageData(good.size());
        const QByteArray noiseWithDigest = "HTTP/1.1 200 OK\r\nX-MD5SUM: "
                                           + md5Hex(noise) + "\r\n" + length + "\r\n" + noise;
        const QString notData = QStringLiteral("error: The downloaded file is not language data.");
        const QString cut = QStringLiteral("error: The download of fra was cut short (3000000 of %1 bytes).")
                                .arg(good.size());
        // Each case runs twice: once alone and once over an installed file, which must survive
        // unchanged.
        for (bool old : {false, true}) {
            const char* suffix = old ? ", over an installed file" : "";
            QTest::newRow(qPrintable(QString("HTML error page with 200%1").arg(suffix)))
                << htmlAnswer << old << notData;
            QTest::newRow(qPrintable(QString("cut short without a length%1").arg(suffix)))
                << cutNoLength << old << notData;
            QTest::newRow(qPrintable(QString("cut short before the announced length%1").arg(suffix)))
                << cutWithLength << old << cut;
            QTest::newRow(qPrintable(QString("announced length shorter than the file%1").arg(suffix)))
                << announcedShort << old << notData;
            QTest::newRow(qPrintable(QString("noise with a matching digest%1").arg(suffix)))
                << noiseWithDigest << old << notData;
        }
    }

    void brokenFileIsNeverInstalled()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, oldFileThere);
        QFETCH(QString, error);
        QVERIFY(!installableLanguageData().isEmpty());
        // GIVEN a service whose successful answer is not a whole language file
        // (and maybe an older file of the language installed)
        if (oldFileThere) {
            QVERIFY(QDir().mkpath(m_langDb->tdataPath()));
            QFile existing(savePath());
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("the file that was there");
        }
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.write(answer); });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        const auto tempFiles = [] {
            return QDir(platform::privateTempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        };
        const QStringList tempBefore = tempFiles();

        // WHEN the download runs
        runToEnd(*thread);

        // THEN it failed with the reason, installed nothing and left no working file
        QVERIFY(thread->hasErr());
        QCOMPARE(thread->lastErr(), error);
        if (oldFileThere)
            QCOMPARE(readAll(savePath()), QByteArray("the file that was there"));
        else
            QVERIFY(!QFile::exists(savePath()));
        QVERIFY(!QFile::exists(tempFile(*thread)));
        QCOMPARE(tempFiles(), tempBefore);
    }

    void withoutTheEngineNothingIsInstalled()
    {
        // GIVEN a good file, but no engine program to check it with
        const QByteArray data = installableLanguageData();
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, data); });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        const QByteArray oldPath = qgetenv("PATH");
        // With PATH pointing at the empty root, the "tesseract" program cannot be found, so the
        // good file cannot be checked and must not be installed.
        qputenv("PATH", QFile::encodeName(m_root->path()));

        runToEnd(*thread);
        // PATH is restored right after the run, before any QVERIFY can return early and leave it
        // broken for later tests.
        qputenv("PATH", oldPath);

        // THEN the file is not installed unchecked, and the reason is told
        QVERIFY(thread->hasErr());
        QCOMPARE(thread->lastErr(),
                 QString("error: The downloaded file could not be checked (the program \"tesseract\" was not found)."));
        QVERIFY(!QFile::exists(savePath()));
        QVERIFY(!QFile::exists(tempFile(*thread)));
    }

    void failureTextsNameTheLanguage()
    {
        // GIVEN a download given the language's name
        LoopbackHttpServer server([](const Request&, Responder& r) {
            // Announces 5000 bytes but sends 1200; with setLanguageName, the text shows "French"
            // instead of the key "fra".
            r.write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + languageData(1200));
        });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        thread->setLanguageName("French");

        runToEnd(*thread);

        QCOMPARE(thread->lastErr(), QString("error: The download of French was cut short (1200 of 5000 bytes)."));
    }

    void stop_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("byDestructor");
        QTest::newRow("while data flows") << false << false;
        QTest::newRow("while the service is silent") << true << false;
        QTest::newRow("by destroying the thread object") << false << true;
        QTest::newRow("by destroying it while the service is silent") << true << true;
    }

    void stop()
    {
        QFETCH(bool, stall);
        QFETCH(bool, byDestructor);
        // GIVEN a long download in progress
        const QByteArray data = languageData(8 * 1024 * 1024);
        // Either 1000 bytes and then 60 s of silence, or 8 MiB in 8 KiB pieces with pauses, so in
        // both cases the stop lands mid-download.
        LoopbackHttpServer server([&](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(data.size()) + "\r\n\r\n");
            if (stall) {
                r.write(data.left(1000));
                r.stall(60000);
            } else {
                r.trickle(data, 8192, 5);
            }
        });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        const QString temp = tempFile(*thread);
        const auto tempFiles = [] {
            return QDir(platform::privateTempDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        };
        const QStringList tempBefore = tempFiles();
        thread->start();
        // (the total is announced with the headers, before the body flows)
        QTRY_VERIFY_WITH_TIMEOUT(!m_progress.isEmpty() && m_progress.last().status.endsWith(" of 8 M"), 20000);

        // WHEN the dialog goes away and stops it
        if (byDestructor) {
            // Destroying the object alone must stop the transfer and clean up.
            thread.reset();
        } else {
            thread->stop();
            // stop() returns only once the thread has finished, and the stop shows up as a CURL
            // error.
            QVERIFY(thread->isFinished());
            QVERIFY(thread->hasErr());
            QVERIFY2(thread->lastErr().startsWith("error: CURL: "), qPrintable(thread->lastErr()));
        }
        // The server is released only after the stop, so the stalled case shows that stopping does
        // not wait for the answer to end.
        server.release();

        // THEN no language file was installed, and no part of it is left behind
        QVERIFY(!QFile::exists(savePath()));
        QVERIFY(!QFile::exists(temp));
        QCOMPARE(tempFiles(), tempBefore);
    }

    void stopBeforeStartEndsAtOnce()
    {
        LoopbackHttpServer server([](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, "x"); });
        QVERIFY(server.listen());
        auto thread = makeDownload(server);
        // A stop requested before start() still makes the run end with an error and install
        // nothing.
        thread->stop();
        runToEnd(*thread);
        QVERIFY(thread->hasErr());
        QVERIFY(!QFile::exists(savePath()));
    }

    void propertiesAnnounceOnlyChanges()
    {
        DownloadFileThread thread;
        QSignalSpy url(&thread, &DownloadFileThread::downloadUrlChanged);
        QSignalSpy path(&thread, &DownloadFileThread::savePathChanged);
        QSignalSpy err(&thread, &DownloadFileThread::hasErrChanged);
        QSignalSpy text(&thread, &DownloadFileThread::lastErrChanged);
        thread.setDownloadUrl("u");
        thread.setDownloadUrl("u");
        thread.setSavePath("p");
        thread.setSavePath("p");
        // Setters emit only on a real change: the repeated calls emit once each, and
        // setHasErr(false) on the initial false emits nothing, which is why err counts 1.
        thread.setHasErr(false);
        thread.setHasErr(true);
        thread.setLastErr("e");
        thread.setLastErr("e");
        QCOMPARE(url.count(), 1);
        QCOMPARE(path.count(), 1);
        QCOMPARE(err.count(), 1);
        QCOMPARE(text.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDownloadFileThread)
#include "tst_downloadfilethread.moc"
