#include "OcrItemRun.h"

#include "JobsLog.h"
#include "LanguageDataPath.h"
#include "OcrImgItem.h"

#include "ImageNormalize.h"
#include "OcrProjectDb.h"
#include "Platform.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QUrl>

OcrItemRun::OcrItemRun(OcrImgItem* item)
    : m_item(item)
{
    setAutoDelete(true);
}

void OcrItemRun::run()
{
    m_item->setIsRunning(true);
    emit m_item->statusUpdated(m_item);

    const bool ok = pipeline();
    m_item->setIsSuc(ok);
    m_item->setIsRunning(false);

    OcrProjectDb::instance(true)->saveItem(m_item);
    OcrProjectDb::instance(true)->saveItemFields(m_item);

    emit m_item->statusUpdated(m_item);
}

bool OcrItemRun::pipeline()
{
    const std::string tdataPath = languageDataPath();
    const QString localPath = QUrl(m_item->src()).toLocalFile();
    const QString workPath = platform::tempPathFor(localPath, QStringLiteral(".jpg"));
    if (workPath.isEmpty()) {
        m_item->setErrStr(QStringLiteral("tesseract_transimg failed. no private temporary folder"));
        return false;
    }
    const QByteArray work8 = QFile::encodeName(workPath);

    std::string err;
    std::string info;
    if (!tesseract_transimg(QFile::encodeName(localPath).constData(), work8.constData(),
                            m_item->detectTables(), false, &err, &info)) {
        m_item->setErrStr(QString::fromStdString(err));
        return false;
    }
    qCDebug(lcJobs, "tesseract_fixdpi: %s, %s", info.c_str(), work8.constData());

    // Page dewarping and table detection plug in here; until they exist the
    // two flags are stored with the item but change nothing else.
    const QByteArray langs = m_item->languageString().toUtf8();
    TesseractResults results =
        tesseract_img2html(tdataPath.c_str(), langs.constData(), work8.constData(), &err);
    const std::string html = tesseract_results2html(results, kDefaultGapFactor);
    m_item->setResults(std::move(results));

    const bool ok = err.empty();
    if (!ok)
        m_item->setErrStr(QString::fromStdString(err));
    QFile::remove(workPath);
    m_item->setHtmlResult(QString::fromStdString(html));
    m_item->setFields({});
    return ok;
}
