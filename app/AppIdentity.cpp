/*
 * Sets the application-wide organisation name and domain, and installs the English translation
 * bundled in the resources.
 */
#include "AppIdentity.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

void setOrganizationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("brindlex"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brindlex.com"));
}

bool installEnglishTexts(QTranslator& translator)
{
    if (!translator.load(QStringLiteral(":/brindlex_en_US.qm")))
        return false;
    // Qt keeps only the translator's address, so the translator must outlive its installation.
    return QCoreApplication::installTranslator(&translator);
}
