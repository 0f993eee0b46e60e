/*
 * Backs the QML singleton AppSettings. The fixed addresses come straight from AppConfig. The
 * export folder and the update-check switch are read from and written to the INI file at
 * settingsPath on every access, and no value is cached in the object. Each setter compares with
 * the stored value first, then writes, syncs and emits, so a rebinding QML reads the value already
 * on disk.
 */
#include "AppSettings.h"

#include "AppConfig.h"
#include "AppFolders.h"
#include "ProductInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

QString AppSettings::serviceBaseUrl() const { return AppConfig::serviceBaseUrl(); }
QString AppSettings::helpUrl() const { return AppConfig::helpUrl(); }
QString AppSettings::homeUrl() const { return AppConfig::homeUrl(); }
QString AppSettings::promotionUrl() const { return AppConfig::promotionUrl(); }
QString AppSettings::promotionText() const { return AppConfig::promotionText(); }

QString AppSettings::updatePageUrl() const
{
    // For example, an app id "x" and version id 42 give the service base followed by
    // "/check_update.php?pid=x&ver=42".
    return AppConfig::serviceBaseUrl()
           + QStringLiteral("/check_update.php?pid=%1&ver=%2").arg(QString::fromLatin1(kAppId)).arg(kProductVersionId);
}

void AppSettings::registerQmlSingleton()
{
    qmlRegisterSingletonType<AppSettings>(
        "AppSettings", 1, 0, "AppSettings",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AppSettings; });
}

QString AppSettings::fileDialogFolder(const QString& lastFolder) const
{
    // A URL that is empty or not a local file gives an empty path, which falls through to the
    // desktop.
    const QString last = QUrl(lastFolder).toLocalFile();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QUrl::fromLocalFile(last).toString();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir() && desktop != QDir::homePath())
        return QUrl::fromLocalFile(desktop).toString();
    return QUrl::fromLocalFile(QDir::homePath()).toString();
}

QString AppSettings::settingsPath()
{
    return configDir(true).filePath(QStringLiteral("settings.ini"));
}

QString AppSettings::exportFolder() const
{
    return QSettings(settingsPath(), QSettings::IniFormat).value(QStringLiteral("export/folder")).toString();
}

void AppSettings::setExportFolder(const QString& url)
{
    if (url == exportFolder())
        return;
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("export/folder"), url);
    settings.sync();
    emit exportFolderChanged();
}

bool AppSettings::updateCheckLocked()
{
    const QByteArray value = qgetenv("IMG2TEXT_NO_UPDATE_CHECK").trimmed();
    // For example, "1", "yes" or " true " lock the check, while unset, blank or "0" do not.
    return !value.isEmpty() && value != "0";
}

bool AppSettings::updateCheckEnabled() const
{
    if (updateCheckLocked())
        return false;
    return QSettings(settingsPath(), QSettings::IniFormat).value(QStringLiteral("network/updateCheck"), true).toBool();
}

void AppSettings::setUpdateCheckEnabled(bool enabled)
{
    // While the check is locked, the stored choice stays untouched and no signal fires.
    if (updateCheckLocked() || enabled == updateCheckEnabled())
        return;
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("network/updateCheck"), enabled);
    settings.sync();
    emit updateCheckEnabledChanged();
}
