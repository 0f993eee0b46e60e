#include "AppContext.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Gives every test engine the same context properties as the program.
class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QGuiApplication::setOrganizationName(QStringLiteral("brindlex"));
        QGuiApplication::setOrganizationDomain(QStringLiteral("brindlex.com"));
    }
    void qmlEngineAvailable(QQmlEngine* engine) { setAppContextProperties(engine->rootContext()); }
};

QUICK_TEST_MAIN_WITH_SETUP(img2text, QmlTestSetup)
#include "qml_tests.moc"
