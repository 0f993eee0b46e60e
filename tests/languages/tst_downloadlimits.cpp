// A language download is bounded by the size the server announces, and by
// the largest file there could be when it announces none; the installed
// file is the user's alone, like the base language files.
#include "DownloadFileThread.h"
#include "DownloadTestData.h"
#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}

} // namespace

class TestDownloadLimits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<OcrLangDb> m_langDb;

    std::unique_ptr<DownloadFileThread> download(const LoopbackHttpServer& server)
    {
        qputenv("IMG2TEXT_SERVICE_URL", server.url(""));
        auto thread = std::make_unique<DownloadFileThread>();
        thread->setDownloadUrl(m_langDb->autoDownloadUrl("fra"));
        thread->setSavePath(m_langDb->langFilePath("fra"));
        return thread;
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        qputenv("HOME", QFile::encodeName(m_root->path()));
        qputenv("TMPDIR", QFile::encodeName(m_root->path()));
        ::umask(022);
        m_langDb = std::make_unique<OcrLangDb>();
    }

    void cleanup() { m_langDb.reset(); }

    void endlessAnswerStopsAtTheLargestFile()
    {
        // GIVEN a service whose answer has no length and never ends
        LoopbackHttpServer server([](const Request&, Responder& r) {
            r.write("HTTP/1.1 200 OK\r\n\r\n");
            const QByteArray chunk(64 * 1024, 'x');
            while (r.write(chunk)) {
            }
        });
        QVERIFY(server.listen());
        auto thread = download(server);
        thread->setMaxFileBytes(1024 * 1024);
        // WHEN the language is downloaded
        thread->start();
        QVERIFY(thread->wait(60000));
        // THEN the download fails at the limit and installs nothing
        QVERIFY(thread->hasErr());
        QCOMPARE(thread->lastErr(), QStringLiteral("error: CURL: the answer is longer than 1048576 bytes"));
        QVERIFY(!QFile::exists(m_langDb->langFilePath("fra")));
    }

    void installedFileIsTheUsersAlone()
    {
        const QByteArray data = installableLanguageData();
        QVERIFY(!data.isEmpty());
        LoopbackHttpServer server([&](const Request&, Responder& r) { r.respond("HTTP/1.1 200 OK", {}, data); });
        QVERIFY(server.listen());
        auto thread = download(server);
        thread->start();
        QVERIFY(thread->wait(60000));
        QVERIFY2(!thread->hasErr(), qPrintable(thread->lastErr()));
        QCOMPARE(QFileInfo(m_langDb->langFilePath("fra")).size(), qint64(data.size()));
        QCOMPARE(modeOf(m_langDb->langFilePath("fra")), 0600);
    }
};

QTEST_GUILESS_MAIN(TestDownloadLimits)
#include "tst_downloadlimits.moc"
