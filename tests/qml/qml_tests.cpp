#include "AppContext.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTranslator>
#include <QtQuickTest>

// Gives every test engine the same context properties and the same English
// translation as the program.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QGuiApplication::setOrganizationName(QStringLiteral("brindlex"));
        QGuiApplication::setOrganizationDomain(QStringLiteral("brindlex.com"));
        if (m_translator.load(QStringLiteral(":/brindlex_en_US.qm")))
            QGuiApplication::installTranslator(&m_translator);
    }
    void qmlEngineAvailable(QQmlEngine* engine) { setAppContextProperties(engine->rootContext()); }

private:
    QTranslator m_translator;
};

QUICK_TEST_MAIN_WITH_SETUP(img2text, QmlTestSetup)
#include "qml_tests.moc"
