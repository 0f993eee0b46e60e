// The language dialog installing languages from a language service on
// loopback: a download that succeeds turns its row into the check buttons,
// one that fails shows its error and leaves the dialog usable, and closing
// the dialog stops a download that is still running.

#include "FormsTestKit.h"

#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"

#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QFile>

#include <atomic>

using forms::click;
using forms::find;
using forms::findAll;
using forms::openBox;
using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

namespace {

// Only a file the engine loads is installed: the service hands out the
// system's English language data.
QByteArray languageFile()
{
    static const QByteArray data = [] {
        QFile file(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

} // namespace

class TestFormsLangSetting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FormsTestEnv> m_env;
    OcrImgModel* m_model = nullptr;
    std::unique_ptr<FormsHost> m_host;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::atomic<qint64> m_slowSent{-1};
    const QByteArray m_slowBody = QByteArray(4 * 1024 * 1024, 'x');

    void serve(const Request& request, Responder& r)
    {
        const QByteArray file = languageFile();
        if (request.target == "/tdata.php?k=fra") {
            r.respond("HTTP/1.1 200 OK",
                      {"X-MD5SUM: " + QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex()},
                      file);
        } else if (request.target == "/tdata.php?k=ita") {
            // A slow transfer that only ends when the client goes away.
            r.write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_slowBody.size())
                    + "\r\n\r\n");
            m_slowSent = r.trickle(m_slowBody, 4096, 50);
        } else {
            r.respond("HTTP/1.1 404 Not Found", {}, "no such language");
        }
    }

    QQuickItem* openDialog()
    {
        QQuickItem* dlg = m_host->create(QStringLiteral("qrc:/LangSetting.qml"),
                                         {{"mainlang", "eng"}, {"otherlangs", QVariantList()}});
        QTest::qWait(50);
        return dlg;
    }

    // Scrolls the row of key into view and returns it.
    QQuickItem* rowOf(QQuickItem* dlg, const QString& key)
    {
        auto* model = dlg->property("langsModel").value<QAbstractItemModel*>();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row, 0), 260).toString() == key) {
                QMetaObject::invokeMethod(find(dlg, "langList"), "positionViewAtIndex",
                                          Q_ARG(int, row), Q_ARG(int, 1 /* ListView.Beginning */));
                QTest::qWait(20);
                return find(dlg, "lang_" + key);
            }
        }
        return nullptr;
    }

    static bool shownIn(QQuickItem* row, const char* name) { return find(row, name)->isVisible(); }

private slots:
    void initTestCase()
    {
        m_env.reset(new FormsTestEnv);
        m_server.reset(new LoopbackHttpServer([this](const Request& q, Responder& r) { serve(q, r); }));
        QVERIFY(m_server->listen());
        qputenv("IMG2TEXT_SERVICE_URL", m_server->url(QByteArray()));
        m_model = new OcrImgModel(this);
        m_host.reset(new FormsHost(m_model));
        QVERIFY(QTest::qWaitForWindowExposed(m_host->window()));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        m_server->release();
        m_server.reset();
    }

    void installRefreshesTheRow()
    {
        QQuickItem* dlg = openDialog();
        QQuickItem* row = rowOf(dlg, "fra");
        QVERIFY(row);
        QVERIFY(shownIn(row, "installGroup"));
        QVERIFY(!shownIn(row, "installedGroup"));
        // WHEN Install is pressed
        click(find(row, "installButton"));
        // THEN the dialog lists the one download it started, with its key
        const QVariantList threads = dlg->property("downloadThreads").toList();
        QCOMPARE(threads.size(), 1);
        QCOMPARE(threads.first().value<QObject*>()->property("key").toString(), QString("fra"));
        // AND the file arrives and the same row shows the check buttons, without a new search
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(row, "installedGroup"), 30000);
        QVERIFY(!shownIn(row, "installGroup"));
        OcrLangDb db;
        QFile installed(db.langFilePath("fra"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), languageFile());
        QVERIFY(m_server->requests().last().target == "/tdata.php?k=fra");
        // AND it can be chosen at once
        click(find(row, "mainButton"));
        QCOMPARE(dlg->property("mainlang").toString(), QString("fra"));
        QMetaObject::invokeMethod(dlg, "close");
    }

    void failedInstallShowsItsError()
    {
        QPointer<QQuickItem> dlg = openDialog();
        QQuickItem* row = rowOf(dlg, "deu");
        click(find(row, "installButton"));
        // THEN the row says what happened and offers the manual download again
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(row, "errorText"), 30000);
        // in a plain word, with the reason once behind "Error:" in its tooltip
        const QString error = find(row, "errorText")->property("text").toString();
        QCOMPARE(error, QString("Download failed"));
        const QString reason = find(row, "errorText")->property("reason").toString();
        QVERIFY2(reason.startsWith("CURL: "), qPrintable(reason));
        QVERIFY(shownIn(row, "manualButton"));
        QVERIFY(!shownIn(row, "installButton"));
        QVERIFY(!shownIn(row, "progressColumn"));
        QVERIFY(!OcrLangDb().isLangExists("deu"));
        forms::screenshot(m_host->window(), "langsetting_error.png");
        // AND the dialog stays usable: the manual download box opens
        click(find(row, "manualButton"));
        QQuickItem* box = openBox(dlg);
        QVERIFY(box);
        QVERIFY(box->property("text").toString().contains(
            m_server->url("/download/tessdata_best/deu.traineddata")));
        click(find(box, "okButton"));
        // AND OK hands the choice back
        QSignalSpy finished(dlg, SIGNAL(finished()));
        click(find(dlg, "okButton"));
        QCOMPARE(finished.count(), 1);
        rowOf(dlg, "eng");
        forms::screenshot(m_host->window(), "langsetting.png");
        QMetaObject::invokeMethod(dlg, "close");
        QTRY_VERIFY(!dlg);
    }

    void closingStopsARunningDownload()
    {
        QPointer<QQuickItem> dlg = openDialog();
        QQuickItem* row = rowOf(dlg, "ita");
        click(find(row, "installButton"));
        // GIVEN the transfer is under way and reported in the row
        QTRY_VERIFY_WITH_TIMEOUT(find(row, "progressBar")->property("value").toDouble() > 0, 30000);
        QVERIFY(shownIn(row, "progressColumn"));
        QVERIFY(find(row, "statusText")->property("text").toString().endsWith(" of 4 M"));
        // WHEN the dialog goes away
        QMetaObject::invokeMethod(dlg, "close");
        QTRY_VERIFY(!dlg);
        // THEN the service sees the client leave before the end of the file
        QTRY_VERIFY_WITH_TIMEOUT(m_slowSent >= 0, 30000);
        QVERIFY(m_slowSent < m_slowBody.size());
        QVERIFY(!OcrLangDb().isLangExists("ita"));
    }
};

QTEST_MAIN(TestFormsLangSetting)
#include "tst_forms_langsetting.moc"
