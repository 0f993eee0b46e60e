#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

// The configuration settings QML needs (the maker's addresses and the
// promotion line) and the choices the window remembers (kept in
// "settings.ini" in the settings folder), offered as the singleton "AppSettings" 1.0:
//   import AppSettings 1.0 ... AppSettings.helpUrl
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString serviceBaseUrl READ serviceBaseUrl CONSTANT)
    Q_PROPERTY(QString helpUrl READ helpUrl CONSTANT)
    Q_PROPERTY(QString homeUrl READ homeUrl CONSTANT)
    Q_PROPERTY(QString promotionUrl READ promotionUrl CONSTANT)
    Q_PROPERTY(QString promotionText READ promotionText CONSTANT)
    // The update web page: the service's check page without the quiet flag.
    Q_PROPERTY(QString updatePageUrl READ updatePageUrl CONSTANT)
    // The folder (a URL) the last export went to; kept in the application
    // folder's "settings.ini", so it holds for the session and after a
    // restart. Empty until the first export folder is chosen.
    Q_PROPERTY(QString exportFolder READ exportFolder WRITE setExportFolder NOTIFY exportFolderChanged)
    // Whether the program asks the update service at start (the only time
    // it goes online by itself). On by default; the user's choice is kept in
    // "settings.ini". IMG2TEXT_NO_UPDATE_CHECK set to anything but "" or "0"
    // switches it off whatever the setting says (for deployments), and then
    // updateCheckLocked is true and the window offers no switch.
    Q_PROPERTY(bool updateCheckEnabled READ updateCheckEnabled WRITE setUpdateCheckEnabled NOTIFY
                   updateCheckEnabledChanged)
    Q_PROPERTY(bool updateCheckLocked READ updateCheckLocked CONSTANT)

public:
    using QObject::QObject;

    QString serviceBaseUrl() const;
    QString helpUrl() const;
    QString homeUrl() const;
    QString promotionUrl() const;
    QString promotionText() const;
    QString updatePageUrl() const;
    QString exportFolder() const;
    void setExportFolder(const QString& url);
    bool updateCheckEnabled() const;
    void setUpdateCheckEnabled(bool enabled);
    static bool updateCheckLocked();
    // The settings file.
    static QString settingsPath();

    // The folder the file dialog opens in, as a URL: lastFolder (a URL)
    // when it still exists, else the desktop folder, else the home folder.
    Q_INVOKABLE QString fileDialogFolder(const QString& lastFolder) const;

    static void registerQmlSingleton();

signals:
    void exportFolderChanged();
    void updateCheckEnabledChanged();
};
