// "New project" without restarting: the list empties, the project that was
// open is closed with its manifest and keeps its work, and the next image
// added starts a project of its own.

#include "TestProfile.h"

#include "ConversionSession.h"
#include "ImgUrlInputItem.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

OcrProjectDb* store() { return OcrProjectDb::instance(false); }

ImgUrlInputItem page(const TestProfile& profile, const QString& name, const QString& words)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = profile.textPage(name, {words});
    return in;
}

} // namespace

class TestNewProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_profile = std::make_unique<TestProfile>(QStringLiteral("new-project")); }

    void newProjectStartsAfreshWithoutLosingTheOldOne()
    {
        // GIVEN the window with one recognised page in its project
        OcrImgModel model;
        model.session()->addFiles({page(*m_profile, QStringLiteral("first.png"), QStringLiteral("First project"))});
        QVERIFY(QTest::qWaitFor([&] { return model.total() == 1 && model.totalFinished() == 1; }, 180000));
        const QString first = store()->filePath();
        QVERIFY(!first.isEmpty());

        // WHEN the user starts a new project
        QCOMPARE(model.session()->newProject(), QString());
        // THEN the list is empty and the old project is closed with its manifest
        QCOMPARE(model.total(), 0);
        QVERIFY(!store()->isOpen());
        QFile manifest(first + QStringLiteral(".manifest"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(manifest.readAll()).object().value(QStringLiteral("detail")).toString(),
                 QStringLiteral("first.png"));

        // WHEN a page is added
        model.session()->addFiles({page(*m_profile, QStringLiteral("second.png"), QStringLiteral("Second project"))});
        QVERIFY(QTest::qWaitFor([&] { return model.total() == 1 && model.totalFinished() == 1; }, 180000));
        // THEN it went into a new project
        QVERIFY(store()->isOpen());
        QVERIFY(store()->filePath() != first);
        QVERIFY(model.item(0)->saveErr().isEmpty());

        // AND the old project loads with its own page alone
        QCOMPARE(model.loadProject(first), QString());
        QCOMPARE(model.total(), 1);
        QVERIFY(model.item(0)->src().endsWith(QStringLiteral("first.png")));
        store()->closeProject();
    }

private:
    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestNewProject)
#include "tst_newproject.moc"
