#include "OcrItemRun.h"

#include "DewarpWorkingImage.h"
#include "ItemStore.h"
#include "JobsLog.h"
#include "LanguageDataPath.h"
#include "MemoryAdmission.h"
#include "OcrImgItem.h"

#include "ImageNormalize.h"
#include "OcrProjectDb.h"
#include "Platform.h"
#include "RecogniseWithTables.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QFile>
#include <QUrl>

OcrRunTicket::OcrRunTicket(std::function<void()> onReleased)
    : m_onReleased(std::move(onReleased))
{
}

OcrRunTicket::~OcrRunTicket()
{
    if (m_onReleased)
        m_onReleased();
}

void OcrRunTicket::withdraw()
{
    QMutexLocker lock(&m_lock);
    m_withdrawn = true;
}

bool OcrRunTicket::withdrawn() const
{
    QMutexLocker lock(&m_lock);
    return m_withdrawn;
}

void OcrRunTicket::saveUnlessWithdrawn(const std::function<void()>& save)
{
    QMutexLocker lock(&m_lock);
    if (!m_withdrawn)
        save();
}

OcrItemRun::OcrItemRun(OcrImgItem* item, std::shared_ptr<OcrRunTicket> ticket)
    : m_item(item)
    , m_ticket(std::move(ticket))
{
    setAutoDelete(true);
}

void OcrItemRun::run()
{
    // The item was removed from the list while this run waited in the queue.
    if (m_ticket && m_ticket->withdrawn())
        return;
    std::unique_ptr<MemoryAdmissionScope> admitted;
    if (m_admission) {
        const qint64 pixels = MemoryAdmission::pixelCount(QUrl(m_item->src()).toLocalFile());
        admitted = std::make_unique<MemoryAdmissionScope>(*m_admission, MemoryAdmission::estimatePageBytes(pixels));
    }
    m_item->setIsRunning(true);
    emit m_item->statusUpdated(m_item);

    const bool ok = pipeline();
    m_item->setIsSuc(ok);
    m_item->setIsRunning(false);

    // A removed item is not written back into the project. A save that
    // fails (a full disk) is kept on the item, which keeps its text in
    // memory and shows that it is not stored.
    const auto save = [this] { ItemStore::saveWithFields(m_item); };
    if (m_ticket)
        m_ticket->saveUnlessWithdrawn(save);
    else
        save();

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

    // A dewarped page replaces the working image; tables are then found on
    // whichever page is recognised.
    const QString imagePath = m_item->pageDewarp() ? dewarpWorkingImage(workPath) : workPath;
    const QByteArray langs = m_item->languageString().toUtf8();
    TesseractResults results =
        m_item->detectTables()
            ? recogniseWithTables(tdataPath.c_str(), langs.constData(), imagePath, &err)
            : tesseract_img2html(tdataPath.c_str(), langs.constData(),
                                 QFile::encodeName(imagePath).constData(), &err);
    const std::string html = tesseract_results2html(results, kDefaultGapFactor);
    m_item->setResults(std::move(results));

    const bool ok = err.empty();
    if (!ok)
        m_item->setErrStr(QString::fromStdString(err));
    QFile::remove(imagePath);
    m_item->setHtmlResult(QString::fromStdString(html));
    m_item->setFields({});
    return ok;
}
