#pragma once

// The program's main window in a test: the QML engine set up as the program
// sets it up (types, translation, context, one image list), a private user
// profile with Debian's English language data, a loopback update service,
// and helpers that find the window's parts and drive them.

#include "AppContext.h"
#include "AppFolders.h"
#include "AppIdentity.h"
#include "ClickOn.h"
#include "LoopbackHttpServer.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"
#include "QmlTypes.h"
#include "FindNamed.h"
#include "TestProfile.h"
#include "Sqlite3DB.h"
#include "Sqlite3Stmt.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <memory>

// Collects the QML warnings of the run ("qrc:/x.qml:12:5: ..."), so that a
// test can fail on them; everything is passed on to the usual output.
class QmlWarnings
{
public:
    static void install()
    {
        s_previous = qInstallMessageHandler(&QmlWarnings::handle);
    }
    static QStringList take()
    {
        QStringList all = s_warnings;
        s_warnings.clear();
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg
            && QRegularExpression(QStringLiteral("\\.qml:\\d+:")).match(text).hasMatch())
            s_warnings << text;
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_warnings;
};

class WindowHarness : public TestProfile
{
public:
    // The update service answers with this body.
    std::shared_ptr<QByteArray> updateAnswer = std::make_shared<QByteArray>();

    WindowHarness()
        : TestProfile(QStringLiteral("win"))
        , m_server([answer = updateAnswer](const LoopbackHttpServer::Request&,
                                           LoopbackHttpServer::Responder& r) {
            r.respond("HTTP/1.1 200 OK", {"Content-Type: text/plain"}, *answer);
        })
    {
        if (m_server.listen())
            qputenv("IMG2TEXT_SERVICE_URL", m_server.url(""));
        setOrganizationNames();
        installEnglishTexts(m_translator);
        registerQmlTypes();
        QmlWarnings::install();
        setAppContextProperties(engine.rootContext());
        model = new OcrImgModel(&engine);
        engine.rootContext()->setContextProperty(QStringLiteral("imgmodel"), model);
    }

    ~WindowHarness() { OcrProjectDb::instance(false)->closeProject(); }

    // Loads a main window; null when it does not load.
    QQuickWindow* loadWindow()
    {
        const int before = engine.rootObjects().size();
        engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        if (engine.rootObjects().size() <= before)
            return nullptr;
        return qobject_cast<QQuickWindow*>(engine.rootObjects().last());
    }

    // The stored HTML of the image src in the open project.
    static QString storedHtml(const QString& src)
    {
        QString html;
        OcrProjectDb::instance(false)->withConnection([&](Sqlite3DB& db) {
            Sqlite3Row row = db.query(Sqlite3Stmt("select html from ocritem where src=?").bindText(src));
            if (row.next())
                html = row.getText(0);
        });
        return html;
    }

    QQmlApplicationEngine engine;
    OcrImgModel* model = nullptr;

private:
    LoopbackHttpServer m_server;
    QTranslator m_translator;
};


inline QQuickItem* findItem(QObject* root, const char* name)
{
    return qobject_cast<QQuickItem*>(findNamed(root, name));
}

// Drops the URLs on the window at pos as a file manager would.
inline void dropUrls(QQuickWindow* window, const QPoint& pos, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

inline QVariant call(QObject* obj, const char* method, const QVariant& arg = QVariant())
{
    QVariant result;
    if (arg.isValid())
        QMetaObject::invokeMethod(obj, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg));
    else
        QMetaObject::invokeMethod(obj, method, Q_RETURN_ARG(QVariant, result));
    return result;
}
