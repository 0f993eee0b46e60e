#include "OcrItemRun.h"

#include "DewarpWorkingImage.h"
#include "DocumentPages.h"
#include "JobsLog.h"
#include "LanguageDataPath.h"
#include "MemoryAdmission.h"

#include "ImageNormalize.h"
#include "Platform.h"
#include "RecogniseWithTables.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace {

// The working image of one run: named after the source (so stale ones are
// recognised as such) and after this process and run, so that two runs of
// one source, in this process or another, never write one file.
QString workingImagePath(const QString& localPath, quint64 runId)
{
    return platform::tempPathFor(localPath, QStringLiteral("-%1-%2.jpg")
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(runId));
}

OcrRunOutcome failed(const OcrRunRequest& request, const QString& text)
{
    OcrRunOutcome outcome;
    outcome.itemId = request.itemId;
    outcome.runId = request.runId;
    outcome.errStr = text;
    outcome.results = std::make_shared<TesseractResults>();
    return outcome;
}

// The user's sentence for a working image that could not be made; the
// library's own text goes to the log.
QString workingImageFailure(const WorkingImageReport& report, const QString& localPath)
{
    qCDebug(lcJobs, "preparing %s for recognition failed: %s", qPrintable(localPath), report.detail.c_str());
    const QString name = QFileInfo(localPath).fileName();
    switch (report.failure) {
    case WorkingImageReport::Unreadable:
        return QStringLiteral("This file could not be read as an image: %1.").arg(name);
    case WorkingImageReport::NotWritten:
        return QStringLiteral("The working copy of this image could not be written (the disk may be full): %1.")
            .arg(name);
    case WorkingImageReport::Processing:
    case WorkingImageReport::NoFailure:
        break;
    }
    return QStringLiteral("This image could not be prepared for recognition: %1.").arg(name);
}

// What the user should know about a page that was recognised.
QString workingImageWarning(const WorkingImageReport& report)
{
    QStringList parts;
    if (report.truncated)
        parts << QStringLiteral("This image file is incomplete (it ends early); only the part it holds was "
                                "recognised.");
    if (report.reducedBy > 1)
        parts << QStringLiteral("This image (%1 × %2 pixels) is too large for the memory available; it was "
                                "recognised at 1/%3 of its width and height.")
                     .arg(report.width0)
                     .arg(report.height0)
                     .arg(report.reducedBy);
    return parts.join(QLatin1Char(' '));
}

// The page image of a document page is drawn from its document when it is
// not there (not drawn yet, or an emptied temporary folder). False, with
// *outcome saying why, when the run cannot go on.
bool pageImageReady(const OcrRunRequest& request, const std::atomic<bool>* cancel, OcrRunOutcome* outcome)
{
    const DocumentPages::Drawing drawing = DocumentPages::ensurePageImage(request.src, request.orgSrc, cancel);
    if (drawing.ok())
        return true;
    if (drawing.status == DocumentPages::Status::Cancelled) {
        *outcome = OcrRunOutcome();
        outcome->itemId = request.itemId;
        outcome->runId = request.runId;
        outcome->cancelled = true;
    } else {
        *outcome = failed(request, drawing.text);
    }
    return false;
}

} // namespace

OcrItemRun::OcrItemRun(OcrRunRequest request, std::shared_ptr<OcrRunTicket> ticket, Callbacks callbacks)
    : m_request(std::move(request))
    , m_ticket(std::move(ticket))
    , m_callbacks(std::move(callbacks))
{
    setAutoDelete(true);
}

void OcrItemRun::run()
{
    // Cancelled while it waited in the queue: the session has already put
    // the item back as it was.
    if (m_ticket && m_ticket->cancelled())
        return;
    {
        OcrRunOutcome notDrawn;
        if (!pageImageReady(m_request, m_ticket ? m_ticket->flag() : nullptr, &notDrawn)) {
            if (!notDrawn.cancelled && m_callbacks.finished)
                m_callbacks.finished(std::move(notDrawn));
            return;
        }
    }
    std::unique_ptr<MemoryAdmissionScope> admitted;
    if (m_admission) {
        qint64 pixels = MemoryAdmission::pixelCount(QUrl(m_request.src).toLocalFile());
        // A page larger than the whole budget is decoded at a size that
        // fits, and charged at that size.
        if (pixels > 0) {
            m_request.reduceBy = MemoryAdmission::reductionToFit(pixels, m_admission->budget());
            if (m_request.reduceBy > 1)
                pixels /= qint64(m_request.reduceBy) * m_request.reduceBy;
        }
        admitted = std::make_unique<MemoryAdmissionScope>(*m_admission, MemoryAdmission::estimatePageBytes(pixels));
    }
    if (m_ticket && m_ticket->cancelled())
        return;
    if (m_callbacks.started)
        m_callbacks.started(m_request.itemId, m_request.runId);
    OcrRunOutcome outcome = recognise(m_request, m_ticket ? m_ticket->flag() : nullptr);
    if (m_callbacks.finished)
        m_callbacks.finished(std::move(outcome));
}

OcrRunOutcome OcrItemRun::recognise(const OcrRunRequest& request, const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    {
        OcrRunOutcome notDrawn;
        if (!pageImageReady(request, cancel, &notDrawn))
            return notDrawn;
    }
    const std::string tdataPath = languageDataPath();
    const QString localPath = QUrl(request.src).toLocalFile();
    if (!QFileInfo::exists(localPath))
        return failed(request, QStringLiteral("tesseract_transimg failed. the image file is missing: %1")
                                   .arg(localPath));
    const QString workPath = workingImagePath(localPath, request.runId);
    if (workPath.isEmpty())
        return failed(request, QStringLiteral("tesseract_transimg failed. no private temporary folder"));
    const QByteArray work8 = QFile::encodeName(workPath);

    if (request.reduceBy < 1) {
        const QImageReader reader(localPath);
        return failed(request, QStringLiteral("This image (%1 × %2 pixels) is too large for the memory available "
                                              "and was not recognised: %3.")
                                   .arg(reader.size().width())
                                   .arg(reader.size().height())
                                   .arg(QFileInfo(localPath).fileName()));
    }

    std::string err;
    WorkingImageReport made;
    // NOTE: the page is turned upright and straightened first, so that
    // its lines are measured, and dewarping and table detection work, on
    // the page as it will be read.
    UprightRequest upright;
    upright.detectTurn = request.detectTurn;
    upright.quarterTurns = request.quarterTurns;
    upright.straighten = request.straighten;
    upright.tdataPath = tdataPath;
    // A page recognised as it is (no dewarping, no tables) that needs no
    // working image of its own comes back in memory, as the engine reads it.
    const bool plainRecognition = !request.pageDewarp && !request.detectTables;
    PixPtr page;
    if (!make_working_image(QFile::encodeName(localPath).constData(), work8.constData(), request.detectTables,
                            false, request.reduceBy, &made, &upright, plainRecognition ? &page : nullptr))
        return failed(request, workingImageFailure(made, localPath));
    qCDebug(lcJobs, "tesseract_fixdpi: (%d,%d)->(%d,%d) at 1/%d, %s", made.width0, made.height0, made.width,
            made.height, made.reducedBy, work8.constData());
    qCDebug(lcJobs, "upright: %d quarter turn(s)%s, straightened by %.2f degrees (measured %.2f), %.0f + %.0f ms",
            made.upright.quarterTurns,
            made.upright.orientation.measured
                ? qPrintable(QStringLiteral(" (detected %1, confidence %2)")
                                 .arg(made.upright.orientation.quarterTurns)
                                 .arg(double(made.upright.orientation.confidence), 0, 'f', 2))
                : "",
            made.upright.skewDegrees, made.upright.measuredSkew, made.upright.orientationMs, made.upright.skewMs);

    // Cancelled (or past its time limit) while the working image was made:
    // the engine is not started at all.
    if (cancelled()) {
        QFile::remove(workPath);
        OcrRunOutcome outcome;
        outcome.itemId = request.itemId;
        outcome.runId = request.runId;
        outcome.cancelled = true;
        return outcome;
    }

    // A dewarped page replaces the working image; tables are then found on
    // whichever page is recognised. A blank page (one grey tone) has
    // nothing to read: it is not recognised, and gives one block without
    // words, as the engine gives for it.
    const QString imagePath =
        request.pageDewarp && !cancelled() ? dewarpWorkingImage(workPath) : workPath;
    PageGeometry geometry = made.geometry;
    if (imagePath != workPath) {
        // The dewarped image is the page the boxes belong to; it was made of
        // the upright page, so it needs no turn of its own.
        const QSize dewarped = QImageReader(imagePath).size();
        geometry = PageGeometry();
        geometry.pageWidth = geometry.workWidth = dewarped.width();
        geometry.pageHeight = geometry.workHeight = dewarped.height();
    }
    const QByteArray langs = request.languages.toUtf8();
    auto results = std::make_shared<TesseractResults>();
    if (made.blank)
        results->push_back(std::make_unique<TesseractBlockResult>());
    else if (request.detectTables)
        *results = recogniseWithTables(tdataPath.c_str(), langs.constData(), imagePath, &err, cancel);
    else if (page && imagePath == workPath)
        *results = tesseract_pix2html(tdataPath.c_str(), langs.constData(), page.get(), &err, cancel);
    else {
        // A page that the working image holds exactly as in its file is
        // read from the file (no JPEG round trip to decode and read through).
        const QString readFrom = made.sourceAsIs && imagePath == workPath ? localPath : imagePath;
        *results = tesseract_img2html(tdataPath.c_str(), langs.constData(), QFile::encodeName(readFrom).constData(),
                                      &err, cancel);
    }
    page.reset();
    QFile::remove(imagePath);

    OcrRunOutcome outcome;
    outcome.itemId = request.itemId;
    outcome.runId = request.runId;
    if (cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    outcome.ok = err.empty();
    outcome.errStr = QString::fromStdString(err);
    if (outcome.ok)
        outcome.warning = workingImageWarning(made);
    outcome.html = QString::fromStdString(tesseract_results2html(*results, kDefaultGapFactor));
    outcome.results = std::move(results);
    outcome.quarterTurns = made.upright.quarterTurns;
    outcome.geometry = geometry;
    return outcome;
}
