// The recent-projects popup on real project files: two earlier program runs
// (each its own project), a project made with another key and a damaged file.

#include "FormsTestKit.h"

#include "OcrImgItem.h"
#include "OcrProjectDb.h"
#include "Sqlite3DB.h"

#include <sqlite3.h>

#include <QProcess>
#include <QSignalSpy>

using forms::click;
using forms::find;
using forms::findAll;
using forms::openBox;

namespace {

const char kKey[] = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX";
const char kOtherKey[] = "ZZECAwQFBgcICQoLDA0ODxAREhMUFRYX";

void age(const QString& path, int minutes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutes),
                             QFileDevice::FileModificationTime));
}

} // namespace

class TestFormsRecent : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FormsTestEnv> m_env;
    OcrImgModel* m_model = nullptr;
    std::unique_ptr<FormsHost> m_host;
    QString m_alpha;      // project of the first run
    QString m_beta;       // project of the second run
    QString m_otherKey;   // project made with another key
    QList<OcrImgItemField> m_alphaFields;
    QString m_alphaHtml;

    QQuickItem* contentItem() const { return m_host->window()->contentItem(); }

    // One program run: a new project, one recognised page, list-mode fields,
    // and the project closed as the program does at exit.
    QString run(const QString& name, const QString& words)
    {
        OcrProjectDb* store = OcrProjectDb::instance(false);
        if (!store->openProject(QString()))
            return QString();
        OcrImgModel model;
        QSignalSpy finished(&model, &OcrImgModel::allFinished);
        model.addItems({FormsTestEnv::input(m_env->textPage(name, {words}))});
        if (!finished.wait(120000) || !model.item(0)->isSuc())
            return QString();
        model.refreshFields(false);
        if (name == QLatin1String("alpha.png")) {
            m_alphaFields = model.item(0)->fields();
            m_alphaHtml = model.item(0)->htmlResult();
        }
        const QString path = store->filePath();
        store->closeProject();
        return path;
    }

    QQuickItem* openPopup()
    {
        QQuickItem* popup = m_host->create(QStringLiteral("qrc:/RecentProjects.qml"));
        QTest::qWait(50);
        return popup;
    }

    QQuickItem* rowOf(QQuickItem* popup, const QString& path)
    {
        const QString fn = QFileInfo(path).fileName();
        for (int i = 0; i < 10; ++i) {
            QQuickItem* row = find(popup, QStringLiteral("projectRow%1").arg(i));
            if (row && row->property("fn").toString() == fn)
                return row;
        }
        return nullptr;
    }

    void answer(const char* button)
    {
        QQuickItem* box = openBox(contentItem());
        QVERIFY(box);
        click(find(box, button));
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new FormsTestEnv);
        // A project made with another key (as if copied from another
        // computer): the store's schema in a file encrypted differently.
        QDir().mkpath(projectsDir().absolutePath());
        m_otherKey = projectsDir().absoluteFilePath("fedcba9876543210fedcba9876543210.brindpro");
        {
            Sqlite3DB db;
            db.open(m_otherKey, QByteArray::fromBase64(kOtherKey),
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
            QString error;
            QCOMPARE(db.exec(OcrProjectDb::schemaScript(), &error), 0);
        }
        // Two program runs.
        m_alpha = run("alpha.png", "Alpha one");
        QVERIFY(!m_alpha.isEmpty());
        m_beta = run("beta.png", "Beta two");
        QVERIFY(!m_beta.isEmpty());
        age(m_otherKey, 120);
        age(m_alpha, 60);
        age(m_beta, 30);
        QVERIFY(!m_alphaFields.isEmpty());
        // The third run: the window with its empty list.
        m_model = new OcrImgModel(this);
        m_host.reset(new FormsHost(m_model));
        QVERIFY(QTest::qWaitForWindowExposed(m_host->window()));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        OcrProjectDb::instance(false)->closeProject();
    }

    void listsTheRunsNewestFirst()
    {
        QQuickItem* popup = openPopup();
        QVERIFY(popup);
        QCOMPARE(find(popup, "projectList")->property("count").toInt(), 3);
        QQuickItem* first = find(popup, "projectRow0");
        QQuickItem* second = find(popup, "projectRow1");
        QCOMPARE(first->property("fn").toString(), QFileInfo(m_beta).fileName());
        QCOMPARE(second->property("fn").toString(), QFileInfo(m_alpha).fileName());
        QCOMPARE(find(first, "detailText")->property("text").toString(), QString("beta.png"));
        QCOMPARE(find(second, "detailText")->property("text").toString(), QString("alpha.png"));
        QVERIFY(!find(first, "createdText")->property("text").toString().isEmpty());
        QVERIFY(!find(first, "modifiedText")->property("text").toString().isEmpty());
        QCOMPARE(find(popup, "headerRow")->property("mcreated").toString(), QString("Created"));
        forms::screenshot(m_host->window(), "recentprojects.png");
        click(find(popup, "closeButton"));
    }

    void loadingTheOlderRunBringsItBack()
    {
        QPointer<QQuickItem> popup = openPopup();
        // WHEN Load is answered No THEN nothing is loaded
        click(find(rowOf(popup, m_alpha), "loadButton"));
        QCOMPARE(openBox(contentItem())->property("text").toString(), QString("Confirm to load this project?"));
        answer("noButton");
        QCOMPARE(m_model->total(), 0);
        // WHEN answered Yes THEN its image, result and fields are back and the popup is gone
        click(find(rowOf(popup, m_alpha), "loadButton"));
        answer("yesButton");
        QTRY_VERIFY(!popup);
        QCOMPARE(m_model->total(), 1);
        QCOMPARE(m_model->totalFinished(), 1);
        OcrImgItem* item = m_model->item(0);
        QVERIFY(item->src().endsWith("alpha.png"));
        QVERIFY(item->isSuc());
        QCOMPARE(item->htmlResult(), m_alphaHtml);
        QCOMPARE(item->fields(), m_alphaFields);
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), m_alpha);
    }

    void theOpenProjectIsNotRemoved()
    {
        QQuickItem* popup = openPopup();
        click(find(rowOf(popup, m_alpha), "removeButton"));
        QCOMPARE(openBox(contentItem())->property("text").toString(), QString("Confirm to delete this project?"));
        answer("yesButton");
        QQuickItem* box = openBox(contentItem());
        QVERIFY(box);
        QVERIFY(box->property("text").toString().contains(RecentProjectsModelRefusal()));
        QCOMPARE(box->property("icon").toInt(), box->property("iconError").toInt());
        answer("okButton");
        QVERIFY(QFile::exists(m_alpha));
        QCOMPARE(find(popup, "projectList")->property("count").toInt(), 3);
        click(find(popup, "closeButton"));
    }

    void removingDeletesTheFiles()
    {
        QPointer<QQuickItem> popup = openPopup();
        QVERIFY(QFile::exists(m_beta + ".manifest"));
        click(find(rowOf(popup, m_beta), "removeButton"));
        answer("noButton");
        QVERIFY(QFile::exists(m_beta));
        click(find(rowOf(popup, m_beta), "removeButton"));
        answer("yesButton");
        QVERIFY(!QFile::exists(m_beta));
        QVERIFY(!QFile::exists(m_beta + ".manifest"));
        QVERIFY(popup);
        QCOMPARE(find(popup, "projectList")->property("count").toInt(), 2);
        QVERIFY(!rowOf(popup, m_beta));
        click(find(popup, "closeButton"));
    }

    void projectsThatCannotBeOpenedShowTheError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("damaged file") << int(Damaged);
        QTest::newRow("another key") << int(OtherKey);
        QTest::newRow("cut short") << int(CutShort);
    }

    void projectsThatCannotBeOpenedShowTheError()
    {
        QFETCH(int, kind);
        QString path = m_otherKey;
        if (kind == Damaged) {
            path = projectsDir().absoluteFilePath("0123456789abcdef0123456789abcdef.brindpro");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\x5a'));
        } else if (kind == CutShort) {
            // A copy of a real project that lost its second half.
            path = projectsDir().absoluteFilePath("00000000000000000000000000000000.brindpro");
            QVERIFY(QFile::copy(m_alpha, path));
            QFile file(path);
            QVERIFY(file.resize(file.size() / 2));
        }
        QPointer<QQuickItem> popup = openPopup();
        click(find(rowOf(popup, path), "loadButton"));
        answer("yesButton");
        // THEN the store's error is shown and the popup stays open (the file
        // is opened on the load's thread, so the answer comes a little later)
        QQuickItem* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openBox(contentItem()))
                                     && box->property("text").toString().startsWith("An Error Occurred. "),
                                 15000);
        const QString text = box->property("text").toString();
        // (a sentence about the user's file; SQLite's own words go to the log)
        if (kind != CutShort)
            QVERIFY2(text.endsWith(OcrProjectDb::notAProjectText(path)), qPrintable(text));
        if (kind == Damaged)
            forms::screenshot(m_host->window(), "recentprojects_damaged.png");
        answer("okButton");
        QVERIFY(popup);
        // AND the window keeps its list and its project
        QCOMPARE(m_model->total(), 1);
        QVERIFY(m_model->item(0)->src().endsWith("alpha.png"));
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), m_alpha);
        click(find(popup, "closeButton"));
        QTRY_VERIFY(!popup);
    }

    void projectOpenInAnotherProcessIsRefused()
    {
        // GIVEN a named project another process holds open (flock(1) takes
        // the lock a window or converter takes on its open project)
        const QString path = projectsDir().absoluteFilePath("held batch.brindpro");
        {
            Sqlite3DB db;
            db.open(path, QByteArray::fromBase64(kKey), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
            QCOMPARE(db.exec(OcrProjectDb::schemaScript()), 0);
        }
        QProcess holder;
        holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-n"), path,
                                              QStringLiteral("-c"), QStringLiteral("echo held; cat")});
        QVERIFY(holder.waitForStarted(30000));
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // WHEN the recent projects are shown
        QPointer<QQuickItem> popup = openPopup();
        QQuickItem* row = rowOf(popup, path);
        QVERIFY(row);
        // THEN the row names the project and says it is open elsewhere, and Load is off
        QCOMPARE(find(row, "nameText")->property("text").toString(), QString("held batch"));
        QCOMPARE(find(row, "detailText")->property("text").toString(),
                 QString("In use in another window or converter"));
        QVERIFY(!find(row, "loadButton")->property("enabled").toBool());
        forms::screenshot(m_host->window(), "recentprojects_inuse.png");
        click(find(popup, "closeButton"));
        QTRY_VERIFY(!popup);

        // WHEN the window is asked to load it all the same
        const QString error = m_model->loadProject(path);
        // THEN it refuses with a sentence naming the reason, keeps its own
        // list and project, and the other process's file is untouched
        QCOMPARE(error, OcrProjectDb::inUseText(path));
        QCOMPARE(m_model->total(), 1);
        QVERIFY(m_model->item(0)->src().endsWith("alpha.png"));
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), m_alpha);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
    }

    void renamingGivesAProjectItsName()
    {
        // GIVEN a project the program named, with the manifest of a run
        const QString path = projectsDir().absoluteFilePath("11111111111111111111111111111111.brindpro");
        QVERIFY(QFile::copy(m_alpha, path));
        QVERIFY(QFile::copy(m_alpha + ".manifest", path + ".manifest"));
        QPointer<QQuickItem> popup = openPopup();
        QQuickItem* row = rowOf(popup, path);
        QVERIFY(row);
        QCOMPARE(find(row, "nameText")->property("text").toString(), QString());

        // WHEN Rename is pressed THEN the name panel opens, empty
        click(find(row, "renameButton"));
        QQuickItem* panel = find(popup, "renamePanel");
        QTRY_VERIFY(panel->isVisible());
        QQuickItem* field = find(panel, "renameField");
        QCOMPARE(field->property("text").toString(), QString());
        QQuickItem* ok = find(panel, "renameOkButton");
        QVERIFY(!ok->isEnabled());
        QCOMPARE(find(panel, "renameError")->property("text").toString(), QString("A project needs a name."));

        // WHEN a name a file cannot have is typed THEN it is said and Rename waits
        QVERIFY(field->hasActiveFocus());
        for (const char c : QByteArray("Invoices/March"))
            QTest::keyClick(m_host->window(), c);
        QCOMPARE(field->property("text").toString(), QString("Invoices/March"));
        QCOMPARE(find(panel, "renameError")->property("text").toString(),
                 QString("A project name cannot hold \"/\"."));
        QVERIFY(!ok->isEnabled());

        // WHEN it is mended and confirmed
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(m_host->window(), Qt::Key_Backspace);
        for (const char c : QByteArray(" March"))
            QTest::keyClick(m_host->window(), c);
        QCOMPARE(field->property("text").toString(), QString("Invoices March"));
        QTRY_VERIFY(ok->isEnabled());
        click(ok);

        // THEN the row shows the name, and the project's files carry it
        QTRY_VERIFY(!panel->isVisible());
        const QString renamed = projectsDir().absoluteFilePath("Invoices March.brindpro");
        QVERIFY(QFile::exists(renamed));
        QVERIFY(QFile::exists(renamed + ".manifest"));
        QVERIFY(!QFile::exists(path));
        row = rowOf(popup, renamed);
        QVERIFY(row);
        QCOMPARE(find(row, "nameText")->property("text").toString(), QString("Invoices March"));
        QCOMPARE(find(row, "detailText")->property("text").toString(), QString("alpha.png"));
        forms::screenshot(m_host->window(), "recentprojects_named.png");

        // WHEN the open project is to be renamed THEN it keeps its name and says why
        click(find(rowOf(popup, m_alpha), "renameButton"));
        QTRY_VERIFY(panel->isVisible());
        for (const char c : QByteArray("Taken"))
            QTest::keyClick(m_host->window(), c);
        click(ok);
        QTRY_VERIFY(find(panel, "renameError")->property("text").toString().contains("open here"));
        QVERIFY(panel->isVisible());
        QVERIFY(QFile::exists(m_alpha));
        click(find(panel, "renameCancelButton"));
        QTRY_VERIFY(!panel->isVisible());
        click(find(popup, "closeButton"));
        QTRY_VERIFY(!popup);

        // AND a project another process holds cannot be renamed at all
        QProcess holder;
        holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-n"), renamed,
                                              QStringLiteral("-c"), QStringLiteral("echo held; cat")});
        QVERIFY(holder.waitForStarted(30000));
        QVERIFY(holder.waitForReadyRead(30000));
        popup = openPopup();
        row = rowOf(popup, renamed);
        QVERIFY(row);
        QVERIFY(!find(row, "renameButton")->property("enabled").toBool());
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        click(find(popup, "closeButton"));
        QTRY_VERIFY(!popup);

        // AND the renamed project opens with its page
        QCOMPARE(m_model->loadProject(renamed), QString());
        QCOMPARE(m_model->total(), 1);
        QVERIFY(m_model->item(0)->src().endsWith("alpha.png"));
        QCOMPARE(OcrProjectDb::instance(false)->filePath(), renamed);
    }

private:
    enum Kind { Damaged, OtherKey, CutShort };
    static QString RecentProjectsModelRefusal() { return QStringLiteral("This project is open and cannot be deleted."); }
};

QTEST_MAIN(TestFormsRecent)
#include "tst_forms_recent.moc"
