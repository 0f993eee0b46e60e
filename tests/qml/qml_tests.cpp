#include "AppContext.h"
#include "AppFolders.h"
#include "QmlTypes.h"

#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtQuickTest>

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
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
        QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                    tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")));
        QGuiApplication::setOrganizationName(QStringLiteral("brindlex"));
        QGuiApplication::setOrganizationDomain(QStringLiteral("brindlex.com"));
        if (m_translator.load(QStringLiteral(":/brindlex_en_US.qm")))
            QGuiApplication::installTranslator(&m_translator);
        registerQmlTypes();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        setAppContextProperties(engine->rootContext());
        if (!m_model)
            m_model = new OcrImgModel(this);
        engine->rootContext()->setContextProperty(QStringLiteral("imgmodel"), m_model);
        // Where tests may write their own files.
        engine->rootContext()->setContextProperty(QStringLiteral("TEST_FILES_DIR"), m_tmp.path());
    }

    void cleanupTestCase() { OcrProjectDb::instance(false)->closeProject(); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
    QTranslator m_translator;
    OcrImgModel* m_model = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(img2text, QmlTestSetup)
#include "qml_tests.moc"
