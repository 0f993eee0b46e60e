#include "DocumentPages.h"

#include "ConversionSession.h"
#include "ImageFileTypes.h"
#include "JobsLog.h"
#include "MemoryAdmission.h"

#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// mutool starts in well under a second; only its start is bounded, a page
// may take as long as it needs.
constexpr int kStartTimeoutMs = 2000;
// While mutool runs, the caller wakes this often to see whether it was cancelled.
constexpr int kPollSliceMs = 50;
// How long a stopped mutool may take to end after SIGTERM before it is killed.
constexpr int kTerminateGraceMs = 2000;
// The largest page drawn, whatever the memory: 100 megapixels (an A0 poster
// at about 250 dpi) take mutool 300 MB as RGB and recognition about 1.1 GB.
// The largest page a PDF can have (14400 pt square) would be 900 megapixels
// at 150 dpi.
constexpr double kMaxPagePixels = 100e6;
// Longest file name most file systems take, in bytes.
constexpr int kMaxNameBytes = 255;

QString localPathOf(const QString& pathOrUrl)
{
    const QUrl u(pathOrUrl);
    return u.isLocalFile() ? u.toLocalFile() : pathOrUrl;
}

bool isCancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load();
}

struct PixDeleter
{
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};

// A name beside the page image for the drawing under way, private to this
// process and this drawing, so two drawings of one page never share a file.
QString drawingName(const QString& pageImage)
{
    static std::atomic<int> counter{0};
    return QFileInfo(pageImage).absolutePath()
           + QStringLiteral("/.drawing-%1-%2.png").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// The signals that end a program when the user interrupts or ends the
// whole process group.
bool endedByInterrupt(const QProcess& proc)
{
    if (proc.exitStatus() != QProcess::CrashExit)
        return false;
    // NOTE: Qt reports the signal that ended a crashed child as its exit code.
    const int sig = proc.exitCode();
    return sig == SIGINT || sig == SIGTERM || sig == SIGHUP || sig == SIGQUIT;
}

QList<QSizeF> parsePdfPages(const QString& report)
{
    // One <page> element per page, with its MediaBox and, when the page has
    // one, its CropBox, which is what mutool draws.
    static const QRegularExpression page(QStringLiteral("<page pagenum=\"(\\d+)\">(.*?)</page>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression box(
        QStringLiteral("<(MediaBox|CropBox) l=\"([-0-9.]+)\" b=\"([-0-9.]+)\" r=\"([-0-9.]+)\" t=\"([-0-9.]+)\""));
    QList<QSizeF> pages;
    auto it = page.globalMatch(report);
    while (it.hasNext()) {
        const auto m = it.next();
        QSizeF size;
        auto boxes = box.globalMatch(m.captured(2));
        while (boxes.hasNext()) {
            const auto b = boxes.next();
            const QSizeF s(std::abs(b.captured(4).toDouble() - b.captured(2).toDouble()),
                           std::abs(b.captured(5).toDouble() - b.captured(3).toDouble()));
            if (b.captured(1) == QLatin1String("CropBox") || size.isEmpty())
                size = s;
        }
        // mutool lists the pages of a broken page tree without their boxes.
        if (size.isEmpty())
            return {};
        pages << size;
    }
    return pages;
}

// The sizes of the PDF's pages, or of the one page onlyPage (from 1) names:
// drawing a page inspects just that page, so a long document is not read
// through once for each of its pages.
DocumentPages::Inspection inspectPdf(const QString& path, const std::atomic<bool>* cancel, int onlyPage = 0)
{
    DocumentPages::Inspection result;
    if (!QFileInfo::exists(path)) {
        result.error = QStringLiteral("cannot open %1: No such file or directory").arg(path);
        return result;
    }
    QProcess proc;
    proc.setProgram(QStringLiteral("mutool"));
    QStringList args{QStringLiteral("pages"), path};
    if (onlyPage > 0)
        args << QString::number(onlyPage);
    proc.setArguments(args);
    proc.start();
    if (!proc.waitForStarted(kStartTimeoutMs)) {
        DocumentPages::stopProgram(proc);
        result.cancelled = isCancelled(cancel);
        result.error = proc.errorString();
        return result;
    }
    QByteArray out;
    while (proc.state() != QProcess::NotRunning) {
        if (isCancelled(cancel)) {
            DocumentPages::stopProgram(proc);
            result.cancelled = true;
            return result;
        }
        proc.waitForFinished(kPollSliceMs);
        out += proc.readAllStandardOutput();
    }
    out += proc.readAllStandardOutput();
    if (isCancelled(cancel)) {
        result.cancelled = true;
        return result;
    }
    if (endedByInterrupt(proc)) {
        result.interrupted = true;
        return result;
    }
    QString report = QString::fromUtf8(out);
    if (onlyPage > 0) {
        // NOTE: mutool answers a page past the end with the last page, so
        // only the entry of the page asked for counts.
        const QString start = QStringLiteral("<page pagenum=\"%1\">").arg(onlyPage);
        const int from = report.indexOf(start);
        const int to = from < 0 ? -1 : report.indexOf(QStringLiteral("</page>"), from);
        report = to < 0 ? QString() : report.mid(from, to + 7 - from);
    }
    result.pages = parsePdfPages(report);
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || result.pages.isEmpty()) {
        result.error = DocumentPages::processReport(proc);
        if (result.error == QLatin1String("mutool wrote no page file"))
            result.error = onlyPage > 0 ? QStringLiteral("the document has no page %1 any more").arg(onlyPage)
                                        : QStringLiteral("the document has no pages");
        result.pages.clear();
    }
    return result;
}

DocumentPages::Inspection inspectTiff(const QString& path)
{
    DocumentPages::Inspection result;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    l_int32 count = 0;
    if (!file || tiffGetCount(file.get(), &count) != 0 || count < 1) {
        result.error = QStringLiteral("not a TIFF image that can be read: %1").arg(path);
        return result;
    }
    for (int i = 0; i < count; ++i)
        result.pages << QSizeF();
    return result;
}

DocumentPages::Drawing failure(DocumentPages::Status status, const QString& text)
{
    DocumentPages::Drawing d;
    d.status = status;
    d.text = text;
    return d;
}

DocumentPages::Drawing drawPdfPage(const QString& document, int page, const QString& target,
                                   const std::atomic<bool>* cancel, quint64 budget)
{
    using Status = DocumentPages::Status;
    const DocumentPages::Inspection info = inspectPdf(document, cancel, page);
    if (info.cancelled)
        return failure(Status::Cancelled, QString());
    if (info.interrupted)
        return failure(Status::Interrupted, QStringLiteral("Interrupted: the page was not drawn."));
    if (!info.error.isEmpty())
        return failure(Status::Failed, QStringLiteral("pdf2img failed. ") + info.error);
    const int dpi = DocumentPages::resolutionFor(info.pages.first(), budget);

    const QString temp = drawingName(target);
    QProcess proc;
    proc.setProgram(QStringLiteral("mutool"));
    proc.setArguments({QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("png"),
                       QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-o"), temp, document,
                       QString::number(page)});
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.start();
    if (!proc.waitForStarted(kStartTimeoutMs)) {
        DocumentPages::stopProgram(proc);
        QFile::remove(temp);
        if (isCancelled(cancel))
            return failure(Status::Cancelled, QString());
        return failure(Status::Failed, QStringLiteral("pdf2img failed. ") + proc.errorString());
    }
    const bool finished = DocumentPages::waitUnlessCancelled(proc, cancel);
    if (!finished || isCancelled(cancel)) {
        QFile::remove(temp);
        return failure(Status::Cancelled, QString());
    }
    if (endedByInterrupt(proc)) {
        QFile::remove(temp);
        return failure(Status::Interrupted, QStringLiteral("Interrupted: the page was not drawn."));
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || !QFileInfo::exists(temp)) {
        const QString report = DocumentPages::processReport(proc);
        QFile::remove(temp);
        return failure(Status::Failed, QStringLiteral("pdf2img failed. ") + report);
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        // Another run drew the same page first.
        if (QFileInfo::exists(target))
            return {};
        return failure(Status::Failed, QStringLiteral("pdf2img failed. cannot write %1").arg(target));
    }
    DocumentPages::Drawing d;
    d.status = Status::Drawn;
    return d;
}

DocumentPages::Drawing drawTiffPage(const QString& document, int page, const QString& target)
{
    using Status = DocumentPages::Status;
    PixPtr pix(pixReadTiff(QFile::encodeName(document).constData(), page - 1));
    if (!pix)
        return failure(Status::Failed, QStringLiteral("page %1 of %2 cannot be read").arg(page).arg(document));
    const QString temp = drawingName(target);
    if (pixWrite(QFile::encodeName(temp).constData(), pix.get(), IFF_PNG) != 0) {
        QFile::remove(temp);
        return failure(Status::Failed, QStringLiteral("cannot write %1").arg(target));
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        if (QFileInfo::exists(target))
            return {};
        return failure(Status::Failed, QStringLiteral("cannot write %1").arg(target));
    }
    DocumentPages::Drawing d;
    d.status = Status::Drawn;
    return d;
}

} // namespace

bool DocumentPages::isPdf(const QString& pathOrUrl)
{
    return ImageFileTypes::isPdf(pathOrUrl);
}

bool DocumentPages::isTiff(const QString& pathOrUrl)
{
    const QString ext = ImageFileTypes::extensionOf(pathOrUrl).toLower();
    return ext == QLatin1String("tif") || ext == QLatin1String("tiff");
}

DocumentPages::Inspection DocumentPages::inspect(const QString& path, const std::atomic<bool>* cancel)
{
    return isTiff(path) ? inspectTiff(path) : inspectPdf(path, cancel);
}

QString DocumentPages::pageFileName(const QString& documentPath, int page)
{
    const QString name = QFileInfo(documentPath).fileName() + QStringLiteral("-page%1.png").arg(page);
    if (QFile::encodeName(name).size() <= kMaxNameBytes)
        return name;
    return QStringLiteral("page%1.png").arg(page);
}

int DocumentPages::pageNumberOf(const QString& src)
{
    static const QRegularExpression pattern(QStringLiteral("(?:^|/|-)page(\\d+)\\.png$"));
    const auto match = pattern.match(src);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool DocumentPages::isDocumentPage(const QString& src, const QString& orgSrc)
{
    if (src.isEmpty() || src == orgSrc || !(isPdf(orgSrc) || isTiff(orgSrc)))
        return false;
    return pageNumberOf(src) > 0;
}

int DocumentPages::resolutionFor(const QSizeF& points, quint64 budgetBytes)
{
    if (points.isEmpty())
        return kPdfDpi;
    for (int dpi = kPdfDpi; dpi > 1; --dpi) {
        const double pixels = (points.width() / 72.0 * dpi) * (points.height() / 72.0 * dpi);
        if (pixels <= kMaxPagePixels
            && (budgetBytes == 0 || MemoryAdmission::estimatePageBytes(static_cast<qint64>(pixels)) <= budgetBytes))
            return dpi;
    }
    return 1;
}

quint64 DocumentPages::memoryBudget()
{
    return ConversionSession::recognitionMemoryBudget(platform::physicalMemoryBytes());
}

QString DocumentPages::reducedResolutionNote(int dpi)
{
    return QStringLiteral("This page is too large to draw at %1 dpi within the memory; it was drawn at %2 dpi.")
        .arg(kPdfDpi)
        .arg(dpi);
}

DocumentPages::Drawing DocumentPages::ensurePageImage(const QString& src, const QString& orgSrc,
                                                      const std::atomic<bool>* cancel, quint64 budgetBytes)
{
    if (!isDocumentPage(src, orgSrc))
        return {};
    const QString target = localPathOf(src);
    if (QFileInfo::exists(target))
        return {};
    const QString document = localPathOf(orgSrc);
    if (!QFileInfo::exists(document))
        return failure(Status::DocumentGone,
                       QStringLiteral("The page image is gone and its document is no longer at %1.").arg(document));
    // Page images are drawn only into page folders of the private
    // temporary folder, never where a project file might point elsewhere.
    const QString temp = platform::privateTempDir();
    const QString folder = QFileInfo(target).absolutePath();
    if (temp.isEmpty() || QFileInfo(folder).absolutePath() != temp)
        return failure(Status::Failed, QStringLiteral("The page image %1 is gone.").arg(target));
    QDir().mkpath(folder);
    const int page = pageNumberOf(src);
    const Drawing drawn = isTiff(document)
                              ? drawTiffPage(document, page, target)
                              : drawPdfPage(document, page, target, cancel,
                                            budgetBytes > 0 ? budgetBytes : memoryBudget());
    if (drawn.status == Status::Failed)
        qCWarning(lcJobs) << "drawing page" << page << "of" << document << "failed:" << drawn.text;
    return drawn;
}

void DocumentPages::stopProgram(QProcess& proc)
{
    if (proc.state() == QProcess::NotRunning)
        return;
    proc.terminate();
    if (!proc.waitForFinished(kTerminateGraceMs)) {
        proc.kill();
        proc.waitForFinished(-1);
    }
}

bool DocumentPages::waitUnlessCancelled(QProcess& proc, const std::atomic<bool>* cancel)
{
    while (proc.state() != QProcess::NotRunning) {
        if (isCancelled(cancel)) {
            stopProgram(proc);
            return false;
        }
        proc.waitForFinished(kPollSliceMs);
    }
    return !isCancelled(cancel);
}

QString DocumentPages::processReport(QProcess& proc)
{
    const QString err = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
    if (!err.isEmpty()) {
        const QStringList lines = err.split(QLatin1Char('\n'));
        return lines.mid(std::max(0, lines.size() - 5)).join(QLatin1Char(' '));
    }
    if (proc.error() != QProcess::UnknownError)
        return proc.errorString();
    if (proc.exitCode() != 0)
        return QStringLiteral("mutool exited with status %1").arg(proc.exitCode());
    return QStringLiteral("mutool wrote no page file");
}
