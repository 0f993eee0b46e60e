/*
 * Registers each creatable QML type under a module and type name equal to its class name, version
 * 1.0, and then the settings singleton.
 */
#include "QmlTypes.h"

#include "AppSettings.h"

#include "CheckUpdateThread.h"
#include "DownloadFileThread.h"
#include "ExportThread.h"
#include "HandleImgUrlsThread.h"
#include "ListModeEditFieldsModel.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrLangDb.h"
#include "OcrLangsModel.h"
#include "ProofreadDocument.h"
#include "WordOnPage.h"
#include "RecentProjectsModel.h"

#include <QQmlEngine>

namespace {

template <typename T>
void registerType(const char* name)
{
    // For example, registerType<OcrImgModel>("OcrImgModel") makes the type usable after "import
    // OcrImgModel 1.0".
    qmlRegisterType<T>(name, 1, 0, name);
}

} // namespace

void registerQmlTypes()
{
    // NOTE: the order is part of the program's contract with its QML.
    registerType<OcrImgItem>("OcrImgItem");
    registerType<OcrImgModel>("OcrImgModel");
    registerType<ListModeEditFieldsModel>("ListModeEditFieldsModel");
    registerType<HandleImgUrlsThread>("HandleImgUrlsThread");
    registerType<OcrLangDb>("OcrLangDb");
    registerType<OcrLangsModel>("OcrLangsModel");
    registerType<DownloadFileThread>("DownloadFileThread");
    registerType<ExportThread>("ExportThread");
    registerType<RecentProjectsModel>("RecentProjectsModel");
    registerType<CheckUpdateThread>("CheckUpdateThread");
    registerType<ProofreadDocument>("ProofreadDocument");
    registerType<WordOnPage>("WordOnPage");
    // The singleton's factory creates a new AppSettings for each engine that asks for it.
    AppSettings::registerQmlSingleton();
}
