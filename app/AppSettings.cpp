#include "AppSettings.h"

#include "AppConfig.h"
#include "AppFolders.h"
#include "ProductInfo.h"

#include <QQmlEngine>

QString AppSettings::serviceBaseUrl() const { return AppConfig::serviceBaseUrl(); }
QString AppSettings::helpUrl() const { return AppConfig::helpUrl(); }
QString AppSettings::homeUrl() const { return AppConfig::homeUrl(); }
QString AppSettings::promotionUrl() const { return AppConfig::promotionUrl(); }
QString AppSettings::promotionText() const { return AppConfig::promotionText(); }

QString AppSettings::updatePageUrl() const
{
    return AppConfig::serviceBaseUrl()
           + QStringLiteral("/check_update.php?pid=%1&ver=%2").arg(QString::fromLatin1(kAppId)).arg(kProductVersionId);
}

void AppSettings::registerQmlSingleton()
{
    qmlRegisterSingletonType<AppSettings>(
        "AppSettings", 1, 0, "AppSettings",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AppSettings; });
}
