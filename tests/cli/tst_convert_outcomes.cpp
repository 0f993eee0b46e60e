// What the converter reports for each page must be what happened: a page the
// --project could not store is a failure, a runaway page is stopped at its
// time limit, a file cut short is recognised with a warning, an unreadable
// file is named in a sentence, and two converters recognising tables on the
// same images do not disturb each other.

#include "ConvertRunner.h"
#include "TablePages.h"
#include "TestProfile.h"

#include "ImageNormalize.h"
#include "OcrProjectDb.h"
#include "Sqlite3Row.h"
#include "Sqlite3Stmt.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

// A converter whose files may grow to at most fileSizeLimit bytes each, with
// SIGXFSZ ignored so that a write past it fails with EFBIG as on a full disk.
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(rlim_t fileSizeLimit) : m_limit(fileSizeLimit) {}

protected:
    void setupChildProcess() override
    {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {m_limit, m_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlim_t m_limit;
};

ConvertRun runLimited(const QStringList& args, rlim_t fileSizeLimit)
{
    LimitedProcess proc(fileSizeLimit);
    proc.start(convertProgram(), args);
    proc.waitForStarted();
    proc.closeWriteChannel();
    ConvertRun run;
    if (!proc.waitForFinished(300000)) {
        proc.kill();
        proc.waitForFinished();
    }
    run.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    run.out = proc.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}

// The bytes a folder's files take, and the largest of them.
struct Footprint
{
    qint64 total = 0;
    qint64 largest = 0;
};

Footprint footprint(const QString& dir)
{
    Footprint f;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        f.total += it.fileInfo().size();
        f.largest = std::max(f.largest, it.fileInfo().size());
    }
    return f;
}

qint64 usedBytes(const QString& mountPoint)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(mountPoint).constData(), &s) != 0)
        return -1;
    return qint64(s.f_blocks - s.f_bfree) * qint64(s.f_frsize);
}

bool mountTmpfs(const QString& dir, qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) == 0;
}

void unmount(const QString& dir)
{
    ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
}

// The html of every page in a copy of the project, by source file name.
QMap<QString, QString> storedTexts(const QString& projectFile, const QString& copyDir)
{
    QDir().mkpath(copyDir);
    const QString copy = copyDir + QStringLiteral("/copy.brindpro");
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-wal"));
    QFile::copy(projectFile, copy);
    if (QFileInfo::exists(projectFile + QStringLiteral("-wal")))
        QFile::copy(projectFile + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
    QMap<QString, QString> texts;
    OcrProjectDb* store = OcrProjectDb::instance(false);
    if (!store->openProject(copy))
        return texts;
    store->withConnection([&](Sqlite3DB& db) {
        Sqlite3Row row = db.query(Sqlite3Stmt("select src, html from ocritem"));
        while (row.next())
            texts.insert(QFileInfo(QUrl(row.getText(0)).toLocalFile()).fileName(), row.getText(1));
    });
    store->closeProject();
    return texts;
}

} // namespace

class TestConvertOutcomes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("outcomes"));
        QDir().mkpath(m_profile->filesDir());
    }

    // GIVEN a --project on a disk that fills up while pages are saved WHEN
    // the converter runs THEN it exits 1, names the failure, and no page it
    // calls "ok" is missing from the project
    void projectOnAFullDisk_data()
    {
        QTest::addColumn<bool>("tmpfs");
        if (::geteuid() == 0)
            QTest::newRow("full tmpfs") << true;
        QTest::newRow("file size limit") << false;
    }

    void projectOnAFullDisk()
    {
        QFETCH(bool, tmpfs);
        const QString projects = projectsDir().absolutePath();
        QDir().mkpath(projects);
        // Pages of a few lines: small working images, many saves.
        const QString dir = m_profile->filesDir() + (tmpfs ? QStringLiteral("/disk") : QStringLiteral("/limit"));
        QDir().mkpath(dir);
        QStringList pages;
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("%1/page%2.png").arg(dir).arg(i, 2, 10, QLatin1Char('0'));
            const QString made = m_profile->textPagePath(QStringLiteral("made.png"),
                                                         {QStringLiteral("Page %1 of the batch").arg(i),
                                                          QStringLiteral("with a few words on it"),
                                                          QStringLiteral("and a third line here")});
            QFile::remove(name);
            QVERIFY(QFile::rename(made, name));
            pages << name;
        }
        const QString blank = m_profile->textPagePath(QStringLiteral("blank.png"), {});

        // What creating a project and saving one blank page takes.
        const QString name = tmpfs ? QStringLiteral("full disk") : QStringLiteral("file limit");
        qint64 roomAfterCreation = 0;
        if (tmpfs) {
            if (!mountTmpfs(projects, 16 * 1024 * 1024))
                QSKIP("mounting a tmpfs is not allowed here");
            const ConvertRun calibration = runConvert({blank, QStringLiteral("--project"), name + QStringLiteral(" calibration"), QStringLiteral("-q")});
            QVERIFY2(calibration.status == 0, qPrintable(calibration.err));
            roomAfterCreation = usedBytes(projects);
            unmount(projects);
            QVERIFY(roomAfterCreation > 0);
            QVERIFY(mountTmpfs(projects, roomAfterCreation));
        } else {
            const ConvertRun calibration = runConvert({blank, QStringLiteral("--project"), name + QStringLiteral(" calibration"), QStringLiteral("-q")});
            QVERIFY2(calibration.status == 0, qPrintable(calibration.err));
            roomAfterCreation = footprint(projects).largest;
            QVERIFY(roomAfterCreation > 0);
            // The limit holds for every file: the pages' working images must
            // still be written.
            const QString probe = m_profile->homePath() + QStringLiteral("/probe.jpg");
            for (const QString& page : qAsConst(pages)) {
                QVERIFY(make_working_image(QFile::encodeName(page).constData(), QFile::encodeName(probe).constData(),
                                           false, false, 1, nullptr));
                roomAfterCreation = std::max(roomAfterCreation, QFileInfo(probe).size() + 4096);
            }
            qInfo() << "file size limit" << roomAfterCreation;
        }

        // WHEN the converter saves twelve pages of text there
        QStringList args = pages;
        args << QStringLiteral("--project") << name << QStringLiteral("--json") << QStringLiteral("-j") << QStringLiteral("1");
        const ConvertRun run = tmpfs ? runConvert(args) : runLimited(args, rlim_t(roomAfterCreation));
        const QString projectFile = projects + QLatin1Char('/') + name + QStringLiteral(".brindpro");
        const QMap<QString, QString> stored = storedTexts(projectFile, m_profile->homePath() + QStringLiteral("/copies"));
        if (tmpfs)
            unmount(projects);

        // THEN it fails with the reason, and "ok" only for pages the project holds
        QCOMPARE(run.status, 1);
        const QList<QJsonObject> lines = run.jsonLines();
        QCOMPARE(lines.size(), pages.size());
        int unsaved = 0;
        for (const QJsonObject& o : lines) {
            const QString file = QFileInfo(o.value(QStringLiteral("path")).toString()).fileName();
            if (o.value(QStringLiteral("state")).toString() == QLatin1String("ok")) {
                QVERIFY2(stored.value(file).contains(QStringLiteral("batch")),
                         qPrintable(file + QStringLiteral(" is \"ok\" but not in the project")));
                continue;
            }
            ++unsaved;
            const QString error = o.value(QStringLiteral("error")).toString();
            QVERIFY2(error.startsWith(QStringLiteral("recognised, but not saved in the project ") + name + QStringLiteral(": ")),
                     qPrintable(error));
            QVERIFY2(run.err.contains(QStringLiteral("failed: ") + o.value(QStringLiteral("path")).toString()),
                     qPrintable(run.err));
        }
        QVERIFY2(unsaved > 0, qPrintable(run.err));
    }

    // GIVEN a page of random noise, which the engine takes minutes over WHEN
    // the converter runs with a one-second limit THEN the page is stopped and
    // counted as failed for that reason
    void runawayPageIsStopped()
    {
        const QString noise = m_profile->filesDir() + QStringLiteral("/noise.png");
        cv::Mat page(2400, 2400, CV_8UC1);
        cv::randu(page, 0, 256);
        QVERIFY(cv::imwrite(QFile::encodeName(noise).constData(), page));
        const QString good = m_profile->textPagePath(QStringLiteral("calm.png"), {QStringLiteral("A calm page")});

        const ConvertRun run = runConvert({noise, good, QStringLiteral("--page-timeout"), QStringLiteral("1"),
                                           QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2")});
        QCOMPARE(run.status, 1);
        QMap<QString, QJsonObject> byName;
        for (const QJsonObject& o : run.jsonLines())
            byName.insert(QFileInfo(o.value(QStringLiteral("path")).toString()).fileName(), o);
        const QJsonObject stopped = byName.value(QStringLiteral("noise.png"));
        QCOMPARE(stopped.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
        QCOMPARE(stopped.value(QStringLiteral("error")).toString(),
                 QStringLiteral("Recognition of this page took longer than 1 s and was stopped."));
        QVERIFY2(run.err.contains(QStringLiteral("failed: %1: Recognition of this page took longer than 1 s").arg(noise)),
                 qPrintable(run.err));
    }

    void pageTimeoutIsANumberOfSeconds()
    {
        const QString page = m_profile->textPagePath(QStringLiteral("t.png"), {QStringLiteral("Time")});
        const ConvertRun bad = runConvert({page, QStringLiteral("--json"), QStringLiteral("--page-timeout"), QStringLiteral("soon")});
        QCOMPARE(bad.status, 2);
        QVERIFY2(bad.err.contains(QStringLiteral("--page-timeout")), qPrintable(bad.err));
        const ConvertRun none = runConvert({page, QStringLiteral("--json"), QStringLiteral("--page-timeout"), QStringLiteral("0")});
        QVERIFY2(none.status == 0, qPrintable(none.err));
    }

    // GIVEN an image file cut short WHEN it is converted THEN what it holds is
    // recognised, the page carries a warning in the output, and the status is 1
    void cutFileIsRecognisedWithAWarning_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("png") << "png";
        QTest::newRow("jpeg") << "jpg";
    }

    void cutFileIsRecognisedWithAWarning()
    {
        QFETCH(QString, format);
        const QString drawn = m_profile->textPagePath(QStringLiteral("whole.png"),
                                                      {QStringLiteral("Invoice total 42"), QStringLiteral("Paid in full"),
                                                       QStringLiteral("Thank you"), QStringLiteral("Goodbye")});
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(QImage(drawn).save(&buffer, format.toLatin1().constData()));
        }
        const QString cut = m_profile->filesDir() + QStringLiteral("/cut.") + format;
        QFile file(cut);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes.left(bytes.size() * 3 / 4));
        file.close();
        const QString out = m_profile->homePath() + QStringLiteral("/cut-") + format + QStringLiteral(".txt");

        const ConvertRun run = runConvert({cut, QStringLiteral("--json"), QStringLiteral("-o"), out, QStringLiteral("--merge")});
        QCOMPARE(run.status, 1);
        const QList<QJsonObject> lines = run.jsonLines();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        const QString warning = lines.first().value(QStringLiteral("warning")).toString();
        QVERIFY2(warning.startsWith(QStringLiteral("This image file is incomplete")), qPrintable(warning));
        QVERIFY2(run.err.contains(QStringLiteral("warning: %1: This image file is incomplete").arg(cut)), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("1 of 1 pages recognised with a warning")), qPrintable(run.err));
        QFile text(out);
        QVERIFY(text.open(QIODevice::ReadOnly));
        QVERIFY(text.readAll().contains("Invoice"));
    }

    // The library's texts stay out of what the user reads.
    void unreadableFileIsNamedInASentence()
    {
        const QString notImage = QUrl(m_profile->plainFile(QStringLiteral("scan.jpg"), "GIF89a but not really")).toLocalFile();
        const ConvertRun run = runConvert({notImage, QStringLiteral("--json")});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.jsonLines().value(0).value(QStringLiteral("error")).toString(),
                 QStringLiteral("This file could not be read as an image: scan.jpg."));
        QVERIFY2(!run.err.contains(QStringLiteral("imread")), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("tesseract_transimg")), qPrintable(run.err));
    }

    // GIVEN table pages WHEN two converters recognise them with tables at the
    // same time THEN both recognise every page
    void twoTableRunsOnTheSameImages()
    {
        const QString dir = m_profile->filesDir() + QStringLiteral("/tables");
        QDir().mkpath(dir);
        for (int i = 0; i < 3; ++i)
            QVERIFY(tablepages::draw(tablepages::paragraphTableParagraph()).save(QStringLiteral("%1/t%2.png").arg(dir).arg(i)));
        const QStringList args = {dir, QStringLiteral("--tables"), QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2")};

        QProcess first;
        QProcess second;
        first.start(convertProgram(), args);
        second.start(convertProgram(), args);
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        first.closeWriteChannel();
        second.closeWriteChannel();
        QVERIFY(first.waitForFinished(600000));
        QVERIFY(second.waitForFinished(600000));
        for (QProcess* proc : {&first, &second}) {
            ConvertRun run;
            run.out = proc->readAllStandardOutput();
            run.err = QString::fromLocal8Bit(proc->readAllStandardError());
            QCOMPARE(proc->exitStatus(), QProcess::NormalExit);
            QVERIFY2(proc->exitCode() == 0, qPrintable(run.err));
            const QList<QJsonObject> lines = run.jsonLines();
            QCOMPARE(lines.size(), 3);
            for (const QJsonObject& o : lines)
                QCOMPARE(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        }
    }

private:
    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestConvertOutcomes)
#include "tst_convert_outcomes.moc"
