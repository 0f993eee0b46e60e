// One project, several processes: a project open in one process is refused
// to every other, two processes creating the same name cannot both succeed,
// what killed processes left and nobody holds is removed at the next start,
// and pruning never deletes a project the user named. The other processes
// are real ones (storage_helper).
#include "AppFolders.h"
#include "FileLock.h"
#include "OcrProjectDb.h"
#include "Platform.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

QString projectPath(const QString& name) { return projectsDir().absoluteFilePath(name); }

QString helperPath() { return QString::fromLocal8Bit(qgetenv("STORAGE_HELPER")); }

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// Starts a helper process with the command on name; its first line of
// output ("opened" or "failed: …") is read by firstLine().
std::unique_ptr<QProcess> startHelper(const QString& command, const QString& name)
{
    auto helper = std::make_unique<QProcess>();
    helper->start(helperPath(), {command, name});
    return helper;
}

QString firstLine(QProcess* helper)
{
    if (!helper->waitForStarted(30000))
        return QStringLiteral("<not started>");
    while (!helper->canReadLine()) {
        if (!helper->waitForReadyRead(60000))
            return QStringLiteral("<no answer>");
    }
    return QString::fromUtf8(helper->readLine()).trimmed();
}

void endHelper(QProcess* helper)
{
    helper->closeWriteChannel();
    if (!helper->waitForFinished(30000)) {
        helper->kill();
        helper->waitForFinished();
    }
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestProjectSharing : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_tmp.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
    }

    void init()
    {
        OcrProjectDb::instance(false)->closeProject();
        projectsDir().removeRecursively();
        QVERIFY(QDir().mkpath(projectsDir().absolutePath()));
    }

    void projectOpenInAnotherProcessIsRefused()
    {
        // GIVEN a project another process has open (and has written to)
        const QString path = projectPath(QStringLiteral("shared.brindpro"));
        auto holder = startHelper(QStringLiteral("hold"), QStringLiteral("shared.brindpro"));
        QCOMPARE(firstLine(holder.get()), QStringLiteral("opened"));
        const QByteArray before = readFile(path);
        const QByteArray walBefore = readFile(path + QStringLiteral("-wal"));
        // WHEN this process opens it
        OcrProjectDb* store = OcrProjectDb::instance(false);
        const bool opened = store->openProject(QStringLiteral("shared.brindpro"));
        // THEN it is refused with a sentence naming the reason, and nothing is written to it
        QVERIFY(!opened);
        QVERIFY(!store->isOpen());
        QCOMPARE(store->lastOpenFailure(), OcrProjectDb::OpenFailure::InUse);
        QCOMPARE(store->lastError(), OcrProjectDb::inUseText(path));
        QVERIFY2(store->lastError().contains(QStringLiteral("open in another img2text window or converter")),
                 qPrintable(store->lastError()));
        QCOMPARE(readFile(path), before);
        QCOMPARE(readFile(path + QStringLiteral("-wal")), walBefore);
        // AND no write reaches it through the store
        QVERIFY(!store->saveField(QStringLiteral("x"), 0, QStringLiteral("lost"), 1));

        // WHEN the other process closes it
        endHelper(holder.get());
        QCOMPARE(holder->exitCode(), 0);
        // THEN it opens here, with what the other process wrote
        QVERIFY2(store->openProject(QStringLiteral("shared.brindpro")), qPrintable(store->lastError()));
        int fields = -1;
        QVERIFY(store->withConnection([&](Sqlite3DB& db) {
            Sqlite3Row row = db.query(Sqlite3Stmt("select count(*) from ocritem_field"));
            QVERIFY(row.next());
            fields = row.getInt(0);
        }));
        QCOMPARE(fields, 1);
        // AND now the other process is refused
        auto late = startHelper(QStringLiteral("hold"), QStringLiteral("shared.brindpro"));
        QCOMPARE(firstLine(late.get()), QStringLiteral("failed: %1").arg(OcrProjectDb::inUseText(path)));
        endHelper(late.get());
    }

    void twoProcessesCreatingOneNameCannotBothSucceed_data()
    {
        QTest::addColumn<QString>("name");
        for (int round = 0; round < 6; ++round)
            QTest::addRow("round %d", round) << QStringLiteral("race %1.brindpro").arg(round);
    }

    void twoProcessesCreatingOneNameCannotBothSucceed()
    {
        QFETCH(QString, name);
        // GIVEN two processes that create the same new project at once
        auto first = startHelper(QStringLiteral("create"), name);
        auto second = startHelper(QStringLiteral("create"), name);
        // THEN exactly one of them has it; the other failed with a sentence
        const QStringList answers{firstLine(first.get()), firstLine(second.get())};
        QCOMPARE(answers.count(QStringLiteral("opened")), 1);
        const QString loser = answers.at(answers.at(0) == QLatin1String("opened") ? 1 : 0);
        QVERIFY2(loser.startsWith(QStringLiteral("failed: ")), qPrintable(loser));
        QVERIFY2(loser.contains(QDir::toNativeSeparators(projectPath(name))), qPrintable(loser));
        endHelper(first.get());
        endHelper(second.get());
        // AND the project holds the winner's work alone, readable
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(name), qPrintable(store->lastError()));
        int fields = -1;
        QVERIFY(store->withConnection([&](Sqlite3DB& db) {
            Sqlite3Row row = db.query(Sqlite3Stmt("select count(*) from ocritem_field"));
            QVERIFY(row.next());
            fields = row.getInt(0);
        }));
        QCOMPARE(fields, 1);
    }

    void existingProjectIsNotCreatedAgain()
    {
        // GIVEN a project made and closed
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QStringLiteral("kept.brindpro")));
        QVERIFY(store->saveField(QStringLiteral("a"), 0, QStringLiteral("x"), 1));
        store->closeProject();
        const QByteArray before = readFile(projectPath(QStringLiteral("kept.brindpro")));
        // WHEN a creation of the same name is asked for
        QVERIFY(!store->openProject(QStringLiteral("kept.brindpro"), OcrProjectDb::CreateOnly));
        // THEN it is refused as existing and left as it was
        QCOMPARE(store->lastOpenFailure(), OcrProjectDb::OpenFailure::Exists);
        QCOMPARE(readFile(projectPath(QStringLiteral("kept.brindpro"))), before);
    }

    void emptyFileOfAKilledCreationFreesItsName()
    {
        // GIVEN the empty file a process killed while creating a project left
        const QString path = projectPath(QStringLiteral("batch 3.brindpro"));
        writeFile(path, QByteArray());
        // WHEN the name is created again
        OcrProjectDb* store = OcrProjectDb::instance(false);
        // THEN it is a new project of that name
        QVERIFY2(store->openProject(QStringLiteral("batch 3.brindpro"), OcrProjectDb::CreateOnly),
                 qPrintable(store->lastError()));
        QVERIFY(store->saveField(QStringLiteral("a"), 0, QStringLiteral("x"), 1));
        store->closeProject();
        QVERIFY(QFileInfo(path).size() > 0);
    }

    void leftoversNobodyHoldsAreRemoved()
    {
        QString reason;
        const QString temp = platform::privateTempDir(&reason);
        QVERIFY2(!temp.isEmpty(), qPrintable(reason));
        // GIVEN what a killed converter left: its throw-away project with its
        // companions, its language folder with the folder's lock file, and a
        // file a creation left half-way
        const QString deadProject = temp + QStringLiteral("/convert-424242-0123.brindpro");
        for (const char* suffix : {"", "-wal", "-shm", ".manifest"})
            writeFile(deadProject + QLatin1String(suffix), "left");
        const QString deadLanguages = temp + QStringLiteral("/convert-424242-tessdata");
        QVERIFY(QDir().mkpath(deadLanguages));
        writeFile(deadLanguages + QStringLiteral("/eng.traineddata"), "data");
        writeFile(deadLanguages + QStringLiteral(".lock"), QByteArray());
        writeFile(temp + QStringLiteral("/.creating-0011-convert-5-1.brindpro"), QByteArray());
        // AND what a living converter holds: its project and its language folder
        FileLock liveProjectLock;
        const QString liveProject = temp + QStringLiteral("/convert-77-4567.brindpro");
        QVERIFY(liveProjectLock.createLocked(liveProject, 0600));
        writeFile(liveProject + QStringLiteral("-wal"), "live");
        FileLock liveLanguagesLock;
        const QString liveLanguages = temp + QStringLiteral("/convert-77-tessdata");
        QVERIFY(liveLanguagesLock.lockOrCreate(liveLanguages + QStringLiteral(".lock"), 0600));
        QVERIFY(QDir().mkpath(liveLanguages));
        // AND in the projects folder an empty project file a kill left, one
        // being created right now (held), and a user's project nobody has open
        const QString emptyDead = projectPath(QStringLiteral("batch 9.brindpro"));
        writeFile(emptyDead, QByteArray());
        FileLock creatingLock;
        const QString emptyLive = projectPath(QStringLiteral("batch 10.brindpro"));
        QVERIFY(creatingLock.createLocked(emptyLive, 0600));
        const QString usersProject = projectPath(QStringLiteral("invoices.brindpro"));
        writeFile(usersProject, "a project");

        // WHEN a program starts
        OcrProjectDb::removeAbandonedFiles();

        // THEN what no living process holds is gone, and the rest stays
        QCOMPARE(entries(temp), QStringList() << QStringLiteral("convert-77-4567.brindpro")
                                              << QStringLiteral("convert-77-4567.brindpro-wal")
                                              << QStringLiteral("convert-77-tessdata")
                                              << QStringLiteral("convert-77-tessdata.lock"));
        QVERIFY(!QFile::exists(emptyDead));
        QVERIFY(QFile::exists(emptyLive));
        QVERIFY(QFile::exists(usersProject));

        // WHEN the living converter ends without cleaning up (killed)
        liveProjectLock.unlock();
        liveLanguagesLock.unlock();
        OcrProjectDb::removeAbandonedFiles();
        // THEN its files go at the next start
        QCOMPARE(entries(temp), QStringList());
    }

    void saveAsCopiesTheProjectAndGoesOnInTheCopy()
    {
        // GIVEN an open project with an item and a field
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY(store->openProject(QStringLiteral("original.brindpro")));
        const QString original = store->filePath();
        OcrProjectDb::ItemRow item;
        item.src = item.orgSrc = QStringLiteral("file:///scans/a.png");
        item.html = QStringLiteral("<div>kept text</div>");
        QVERIFY(store->saveItemRow(item));
        QVERIFY(store->saveField(item.src, 0, QStringLiteral("field"), 90));
        // WHEN it is saved as a file of the user's choice, outside the projects folder
        const QString folder = m_home.path() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/My invoices.brindpro");
        QVERIFY2(store->saveProjectAs(copy), qPrintable(store->lastError()));
        // THEN the work goes on in the copy, which holds everything, encrypted
        QCOMPARE(store->filePath(), copy);
        QVERIFY(!readFile(copy).startsWith("SQLite format 3"));
        QVERIFY(store->saveField(item.src, 1, QStringLiteral("later"), 80));
        QStringList texts;
        QVERIFY(store->readRows([](const std::optional<OcrProjectDb::SettingsRow>&) {},
                                [&](const OcrProjectDb::ItemRow& row, const QList<OcrProjectDb::FieldRow>& fields) {
                                    texts << row.html;
                                    for (const auto& field : fields)
                                        texts << field.text;
                                }));
        QCOMPARE(texts, QStringList() << item.html << QStringLiteral("field") << QStringLiteral("later"));
        // AND the copy is held like any open project
        QVERIFY(FileLock::isLockedByAnyone(copy));
        QVERIFY(!FileLock::isLockedByAnyone(original));
        // AND a second save as onto an existing file is refused, the copy staying open
        QVERIFY(!store->saveProjectAs(original));
        QCOMPARE(store->lastOpenFailure(), OcrProjectDb::OpenFailure::Exists);
        QCOMPARE(store->filePath(), copy);
        store->closeProject();
        // AND the original kept what it had, without the later field
        QVERIFY(store->openProject(original));
        int fields = -1;
        QVERIFY(store->withConnection([&](Sqlite3DB& db) {
            Sqlite3Row row = db.query(Sqlite3Stmt("select count(*) from ocritem_field"));
            QVERIFY(row.next());
            fields = row.getInt(0);
        }));
        QCOMPARE(fields, 1);
        // AND the copy opens from where it is (an "Open project…" of a file anywhere)
        QVERIFY2(store->openProject(copy), qPrintable(store->lastError()));
        QCOMPARE(store->filePath(), copy);
        store->closeProject();
    }

    void pruningKeepsEveryNamedProject_data()
    {
        QTest::addColumn<int>("named");
        QTest::addColumn<int>("unnamed");
        QTest::addColumn<int>("unnamedAfter");
        // The 26 projects of a user who converts batches with names.
        QTest::newRow("20 named, 6 unnamed") << 20 << 6 << 7;
        QTest::newRow("12 named, 14 unnamed") << 12 << 14 << 10;
    }

    void pruningKeepsEveryNamedProject()
    {
        QFETCH(int, named);
        QFETCH(int, unnamed);
        QFETCH(int, unnamedAfter);
        // GIVEN older projects, named ones the oldest of all
        const QDateTime base = QDateTime::currentDateTime().addDays(-3);
        QStringList namedFiles;
        for (int i = 0; i < named; ++i) {
            const QString name = QStringLiteral("batch %1.brindpro").arg(i);
            writeFile(projectPath(name), "a named project");
            setModified(projectPath(name), base.addSecs(60 * i));
            namedFiles << name;
        }
        for (int i = 0; i < unnamed; ++i) {
            const QString name = QStringLiteral("%1.brindpro").arg(i, 32, 16, QLatin1Char('a'));
            writeFile(projectPath(name), "an unnamed project");
            setModified(projectPath(name), base.addSecs(3600 + 60 * i));
        }
        // WHEN the window starts a new project
        OcrProjectDb* store = OcrProjectDb::instance(false);
        QVERIFY2(store->openProject(QString()), qPrintable(store->lastError()));
        // THEN every named project is still there
        for (const QString& name : qAsConst(namedFiles))
            QVERIFY2(QFile::exists(projectPath(name)), qPrintable(name));
        // AND of the unnamed ones (the new one among them) at most ten stay
        const QStringList all = projectsDir().entryList(QStringList{QStringLiteral("*.brindpro")}, QDir::Files);
        int unnamedLeft = 0;
        for (const QString& name : all)
            unnamedLeft += OcrProjectDb::isUnnamedProjectFile(name) ? 1 : 0;
        QCOMPARE(unnamedLeft, unnamedAfter);
        QCOMPARE(all.size(), named + unnamedAfter);
    }
};

QTEST_GUILESS_MAIN(TestProjectSharing)
#include "tst_projectsharing.moc"
