// Cancelling an intake: a 100-page document drawn here with QPdfWriter and
// rendered by the real mutool is stopped halfway; stand-ins for mutool that
// never end on their own show that the program is stopped, even when it
// ignores SIGTERM. After a cancel nothing reaches the list, no page folder is
// left in the private temporary folder and no child process remains.

#include "TestProfile.h"

#include "HandleImgUrlsThread.h"
#include "Platform.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include <memory>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

// Stands in for the image list: counts the records handed over.
class Receiver : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
    int records = 0;
    Q_INVOKABLE void addItems(const QList<ImgUrlInputItem>& items)
    {
        ++calls;
        records += items.size();
    }
};

namespace {

void drawPdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        for (int line = 0; line < 50; ++line)
            p.drawText(40, 40 + 20 * line, QStringLiteral("Page %1, line %2 of a long report").arg(n).arg(line));
    }
}

// Every page folder of the document in the private temporary folder.
QStringList pageFoldersOf(const QString& pdfPath)
{
    return QDir(platform::privateTempDir())
        .entryList({platform::md5Hex(pdfPath) + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Page files written so far into the document's page folders.
int pagesWritten(const QString& pdfPath)
{
    int count = 0;
    for (const QString& folder : pageFoldersOf(pdfPath))
        count += QDir(platform::privateTempDir() + QLatin1Char('/') + folder).entryList(QDir::Files).size();
    return count;
}

// The processes whose parent is this test, zombies included.
QStringList childProcesses()
{
    QStringList children;
    const QString self = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLocal8Bit(stat.readAll());
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const int close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest.at(1) == self)
            children << line.left(close + 1);
    }
    return children;
}

bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QString fakeMutool(const QString& folder, const QByteArray& body)
{
    QDir().mkpath(folder);
    QFile script(folder + QStringLiteral("/mutool"));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\n" + body);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

class PathOverride
{
public:
    explicit PathOverride(const QString& folder)
        : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~PathOverride() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class TestIntakeCancel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    QString url(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }

    // Waits until the thread has finished and the calls it queued have
    // been delivered.
    static bool finish(QSignalSpy& finished)
    {
        if (finished.isEmpty() && !finished.wait(120000))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

private slots:
    void init() { m_env = std::make_unique<TestProfile>(QStringLiteral("intakecancel")); }
    void cleanup() { m_env.reset(); }

    void aLongDocumentIsTakenInWithoutDrawingItsPages()
    {
        // GIVEN a request of a short document and a 100-page one, looked
        // into by the real mutool
        const QString shortDoc = m_env->filesDir() + QStringLiteral("/a short.pdf");
        const QString longDoc = m_env->filesDir() + QStringLiteral("/b long.pdf");
        QVERIFY(QDir().mkpath(m_env->filesDir()));
        drawPdf(shortDoc, 2);
        drawPdf(longDoc, 100);
        Receiver list;
        HandleImgUrlsThread thread;
        thread.setVfileurls(QStringList{url(longDoc), url(shortDoc)});
        thread.setImgmodel(&list);
        QSignalSpy finished(&thread, &QThread::finished);

        // WHEN it is taken in
        thread.start();
        QVERIFY(finish(finished));

        // THEN every page arrives in one call, and not one page is drawn:
        // pages are drawn as recognition needs them
        QCOMPARE(list.calls, 1);
        QCOMPARE(list.records, 102);
        QCOMPARE(pageFoldersOf(longDoc).size(), 1);
        QCOMPARE(pagesWritten(longDoc), 0);
        QCOMPARE(pagesWritten(shortDoc), 0);
        QCOMPARE(childProcesses(), QStringList());
    }

    void cancelStopsAProgramThatWouldNotEnd_data()
    {
        QTest::addColumn<QByteArray>("prelude");
        QTest::newRow("ends on SIGTERM") << QByteArray();
        // An ignored signal stays ignored across exec, so sleep ignores it too.
        QTest::newRow("ignores SIGTERM") << QByteArray("trap '' TERM\n");
    }

    void cancelStopsAProgramThatWouldNotEnd()
    {
        // GIVEN a stand-in that, asked for the pages, sleeps far longer
        // than any test runs, under its own process number
        QFETCH(QByteArray, prelude);
        const QString pidFile = m_env->tmpPath() + QStringLiteral("/fake.pid");
        PathOverride fake(fakeMutool(m_env->tmpPath() + QStringLiteral("/fake"),
                                     prelude + "echo $$ > '" + QFile::encodeName(pidFile) + ".tmp'\n"
                                     "mv '" + QFile::encodeName(pidFile) + ".tmp' '" + QFile::encodeName(pidFile) + "'\n"
                                     "exec sleep 100000\n"));
        const QString doc = m_env->filesDir() + QStringLiteral("/endless.pdf");
        QVERIFY(QDir().mkpath(m_env->filesDir()));
        m_env->plainFile(QStringLiteral("endless.pdf"), "%PDF-1.4\n");
        Receiver list;
        HandleImgUrlsThread thread;
        thread.setVfileurls(QVariantList{QUrl::fromLocalFile(doc)});
        thread.setImgmodel(&list);
        QSignalSpy finished(&thread, &QThread::finished);
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 60000);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const qint64 pid = pidText.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(processExists(pid));

        // WHEN the intake is cancelled
        thread.cancel();

        // THEN it ends (it could not otherwise), its program is gone and
        // reaped, and nothing is left
        QVERIFY(finish(finished));
        QVERIFY(thread.cancelled());
        QVERIFY(!processExists(pid));
        QCOMPARE(childProcesses(), QStringList());
        QCOMPARE(list.calls, 0);
        QCOMPARE(pageFoldersOf(doc), QStringList());
    }

    void cancelBeforeTheStartHandsOverNothing()
    {
        Receiver list;
        HandleImgUrlsThread thread;
        thread.setVfileurls(QStringList{url(QStringLiteral("/x/a.png")), url(QStringLiteral("/x/b.tif"))});
        thread.setImgmodel(&list);
        QSignalSpy finished(&thread, &QThread::finished);
        thread.cancel();
        thread.start();
        QVERIFY(finish(finished));
        QVERIFY(thread.cancelled());
        QCOMPARE(list.calls, 0);
    }

    void anIntakeNotCancelledHandsEverythingOver()
    {
        // GIVEN a request of two images and a two-page document
        const QString doc = m_env->filesDir() + QStringLiteral("/c.pdf");
        QVERIFY(QDir().mkpath(m_env->filesDir()));
        drawPdf(doc, 2);
        Receiver list;
        HandleImgUrlsThread thread;
        thread.setVfileurls(QStringList{url(QStringLiteral("/x/a.png")), url(QStringLiteral("/x/b.tif")), url(doc)});
        thread.setImgmodel(&list);
        QSignalSpy finished(&thread, &QThread::finished);
        QSignalSpy cancelledChanged(&thread, &HandleImgUrlsThread::cancelledChanged);

        thread.start();
        QVERIFY(finish(finished));

        // THEN all four records arrive in one call and the outcome is not a cancel
        QCOMPARE(list.calls, 1);
        QCOMPARE(list.records, 4);
        QVERIFY(!thread.cancelled());
        QCOMPARE(cancelledChanged.count(), 0);
        QCOMPARE(pageFoldersOf(doc).size(), 1);
        // AND a cancel after the end changes nothing
        thread.cancel();
        QVERIFY(!thread.cancelled());
        QCOMPARE(pageFoldersOf(doc).size(), 1);
    }
};

QTEST_MAIN(TestIntakeCancel)
#include "tst_intakecancel.moc"
