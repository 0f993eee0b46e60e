#include "AppContext.h"
#include "AppFolders.h"
#include "AppIdentity.h"
#include "QmlTypes.h"
#include "TestProfile.h"

#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtQuickTest>

#include <memory>

// Gives every test engine what the program gives its QML: the registered
// types, the context properties, the English translation and an "imgmodel".
// Each test file runs in a profile of its own (HOME, TMPDIR, project key in
// temporary folders) with Debian's English data installed, so window tests
// can recognise real images into a real project file.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("qml"));
        setOrganizationNames();
        installEnglishTexts(m_translator);
        registerQmlTypes();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        setAppContextProperties(engine->rootContext());
        if (!m_model)
            m_model = new OcrImgModel(this);
        engine->rootContext()->setContextProperty(QStringLiteral("imgmodel"), m_model);
        // Where tests may write their own files.
        engine->rootContext()->setContextProperty(QStringLiteral("TEST_FILES_DIR"), m_profile->tmpPath());
    }

    void cleanupTestCase() { OcrProjectDb::instance(false)->closeProject(); }

private:
    std::unique_ptr<TestProfile> m_profile;
    QTranslator m_translator;
    OcrImgModel* m_model = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(img2text, QmlTestSetup)
#include "qml_tests.moc"
