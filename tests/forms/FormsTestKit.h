#pragma once

// What the forms tests share: a private user profile (HOME, TMPDIR, project
// key, Debian's English data), a QML engine set up as the program sets up
// its own (types, context properties, translation, "imgmodel"), pages with
// known words drawn by QPainter, item lookup and clicks, and screenshots.

#include "AppContext.h"
#include "AppFolders.h"
#include "AppIdentity.h"
#include "ClickOn.h"
#include "ImgUrlInputItem.h"
#include "OcrImgModel.h"
#include "QmlTypes.h"
#include "TestProfile.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>

class FormsTestEnv : public TestProfile
{
public:
    FormsTestEnv()
    {
        setOrganizationNames();
        static bool registered = false;
        if (!registered) {
            registerQmlTypes();
            registerImgUrlInputItemMetaTypes();
            registered = true;
        }
        installEnglishTexts(m_translator);
    }

    ~FormsTestEnv() { QCoreApplication::removeTranslator(&m_translator); }

    // A page of known words; returns its path.
    QString textPage(const QString& name, const QStringList& lines) const
    {
        return textPagePath(name, lines, 1400);
    }

    static ImgUrlInputItem input(const QString& path)
    {
        ImgUrlInputItem in;
        in.src = in.orgSrc = QUrl::fromLocalFile(path).toString();
        return in;
    }

private:
    QTranslator m_translator;
};

// A window with an empty content item, in an engine that has what the
// program gives its QML.
class FormsHost
{
public:
    explicit FormsHost(OcrImgModel* model)
    {
        setAppContextProperties(m_engine.rootContext());
        m_engine.rootContext()->setContextProperty(QStringLiteral("imgmodel"), model);
        m_engine.loadData(R"QML(
            import QtQuick 2.9
            import QtQuick.Window 2.2
            Window {
                width: 1024
                height: 700
                visible: true
                color: "white"
                function create(url, parentItem, props) {
                    var component = Qt.createComponent(url)
                    if (component.status !== Component.Ready) {
                        console.warn(component.errorString())
                        return null
                    }
                    return component.createObject(parentItem || contentItem, props || {})
                }
            }
        )QML", QUrl(QStringLiteral("qrc:/forms_test_host.qml")));
        m_window = qobject_cast<QQuickWindow*>(m_engine.rootObjects().value(0));
    }

    QQuickWindow* window() const { return m_window; }
    QQmlEngine* engine() { return &m_engine; }

    // Creates the QML file at url on the window's content item.
    QQuickItem* create(const QString& url, const QVariantMap& props = QVariantMap())
    {
        QVariant result;
        QMetaObject::invokeMethod(m_window, "create", Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, url),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(nullptr)),
                                  Q_ARG(QVariant, props));
        return qobject_cast<QQuickItem*>(result.value<QObject*>());
    }

private:
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

namespace forms {

inline void collect(QObject* root, const QString& name, QList<QQuickItem*>& out)
{
    if (!root)
        return;
    QList<QObject*> next = root->children();
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (!next.contains(child))
                next << child;
        }
    }
    for (QObject* child : next) {
        auto* item = qobject_cast<QQuickItem*>(child);
        if (item && child->objectName() == name && !out.contains(item))
            out << item;
        collect(child, name, out);
    }
}

// Every item below root (objects and visual children) with that object name.
inline QList<QQuickItem*> findAll(QObject* root, const QString& name)
{
    QList<QQuickItem*> out;
    collect(root, name, out);
    return out;
}

inline QQuickItem* find(QObject* root, const QString& name)
{
    return findAll(root, name).value(0);
}

// Whether the item and all its ancestors are visible.
inline bool shown(QQuickItem* item)
{
    return item && item->isVisible() && item->opacity() > 0;
}

inline void click(QQuickItem* item)
{
    QVERIFY(item);
    clickOn(item);
    // Lets a message box that closed go away before the next step.
    QTest::qWait(20);
}

// The message box below root that is open (not closing).
inline QQuickItem* openBox(QObject* root)
{
    const QList<QQuickItem*> buttons = findAll(root, QStringLiteral("yesButton"))
                                       + findAll(root, QStringLiteral("okButton"));
    for (QQuickItem* button : buttons) {
        for (QQuickItem* p = button; p; p = p->parentItem()) {
            if (p->property("buttonYes").isValid() && !p->property("closed").toBool()
                && p->isVisible())
                return p;
        }
    }
    return nullptr;
}

// Saves a picture of the window into IMG2TEXT_ARTIFACTS_DIR when that is set
// (the Xvfb runs); offscreen with the software renderer there is nothing to
// grab.
inline void screenshot(QQuickWindow* window, const QString& name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS_DIR"));
    if (dir.isEmpty())
        return;
    QTest::qWait(100);
    const QImage image = window->grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QDir().mkpath(dir);
    QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

} // namespace forms
