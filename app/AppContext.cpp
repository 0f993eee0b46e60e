/*
 * Publishes the product's name, version, version id and app id, along with the shared font sizes,
 * text colour and font family, as context properties that every QML file under the given context
 * reads by these global names.
 */
#include "AppContext.h"

#include "AppFolders.h"
#include "ProductInfo.h"

#include <QObject>
#include <QQmlContext>

void setAppContextProperties(QQmlContext* context)
{
    // tr runs when this is called, so the English translator must already be installed to turn the
    // name into its translated text.
    context->setContextProperty(QStringLiteral("PROD_NAME"),
                                QObject::tr("Brindlex Image To Text Converter"));
    context->setContextProperty(QStringLiteral("PROD_VER"), QString::fromLatin1(kProductVersion));
    context->setContextProperty(QStringLiteral("PROD_VERID"), kProductVersionId);
    context->setContextProperty(QStringLiteral("PROD_UID"), QString::fromLatin1(kAppId));
    context->setContextProperty(QStringLiteral("FONTSIZE_TITLE1"), 16);
    context->setContextProperty(QStringLiteral("FONTSIZE_TITLE"), 14);
    context->setContextProperty(QStringLiteral("FONTSIZE_DEF"), 12);
    context->setContextProperty(QStringLiteral("FONTSIZE_SUB"), 11);
    context->setContextProperty(QStringLiteral("TEXTCOLOR_MAIN"), QStringLiteral("black"));
    context->setContextProperty(QStringLiteral("FONTFAMILY_MAIN"), QStringLiteral("Arial"));
}
