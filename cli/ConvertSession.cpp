#include "ConvertSession.h"

#include "ConvertOutput.h"
#include "ExportPage.h"
#include "ExportRequest.h"
#include "InputGathering.h"
#include "ProgressReporter.h"

#include "AppFolders.h"
#include "DocumentPages.h"
#include "HandleImgUrlsThread.h"
#include "LanguageDataPath.h"
#include "OcrImgItem.h"
#include "ConversionSession.h"
#include "OcrProjectDb.h"
#include "Platform.h"
#include "ProjectReader.h"
#include "TesseractWord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QString localPath(const QString& url)
{
    const QUrl u(url);
    return u.isLocalFile() ? u.toLocalFile() : url;
}

// The project file a --project name stands for, in the projects folder
// where the window's Recent Projects lists it.
QString projectFileName(const QString& name)
{
    const QString safe = toSafeFileName(name);
    return safe.endsWith(QLatin1String(".brindpro")) ? safe : safe + QStringLiteral(".brindpro");
}

double meanConfidence(const OcrImgItem* item)
{
    double sum = 0;
    int count = 0;
    item->withResults([&](const TesseractResults& results) {
        std::vector<TesseractLine> lines;
        for (const auto& result : results)
            result->appendLines(lines, 100);
        for (const TesseractLine& line : lines) {
            for (const TesseractWord& word : line.words) {
                sum += word.confidence;
                ++count;
            }
        }
    });
    return count > 0 ? sum / count : -1;
}

// The process's peak resident memory so far (Linux reports KiB).
qint64 peakMemoryKiB()
{
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) : -1;
}

} // namespace

ConvertSession::ConvertSession(ConvertOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_clock.start();
}

ConvertSession::~ConvertSession() = default;

void ConvertSession::fail(const QString& text)
{
    std::fprintf(stderr, "img2text-convert: %s\n", text.toLocal8Bit().constData());
}

int ConvertSession::start()
{
    QString error;
    QStringList keys = QStringList{m_options.mainlang} + m_options.otherlangs;
    // The orientation data sits beside the languages, where the runs look for it.
    if (!m_options.noRotate && !keys.contains(QLatin1String("osd")))
        keys << QStringLiteral("osd");
    if (!m_languages.resolve(keys, m_options.tessdata, &error)) {
        fail(error);
        return ExitUsage;
    }
    setLanguageDataPathOverride(m_languages.dataPath());

    int status = ExitSomeFailed;
    if (!openProject(&error, &status)) {
        fail(error);
        closeAndClean();
        return status;
    }

    QFile pathList;
    if (m_options.inputs.contains(QStringLiteral("-")))
        pathList.open(stdin, QIODevice::ReadOnly);
    m_records = gatherInputs(m_options.inputs, &pathList, m_options.dewarp, m_options.tables, nullptr,
                             m_options.pages);
    if (m_records.isEmpty()) {
        fail(QStringLiteral("no input: no images or PDF documents in %1")
                 .arg(m_options.inputs.join(QStringLiteral(", "))));
        closeAndClean();
        return ExitUsage;
    }

    const QList<ImgUrlInputItem> chosen = chooseRecords(m_records);
    if (chosen.isEmpty() && (m_options.sharded() || m_skipped > 0)) {
        // More shards than pages, or every output there already: nothing
        // to do is a success.
        if (!m_options.quiet)
            fail(m_skipped > 0 ? QStringLiteral("nothing to convert: the output of every page is there")
                               : QStringLiteral("share %1/%2: no pages to convert")
                                     .arg(m_options.shardIndex).arg(m_options.shardCount));
        closeAndClean();
        return ExitAllRecognised;
    }

    m_model = std::make_unique<ConversionSession>();
    connect(m_model.get(), &ConversionSession::itemStarted, this,
            [this](OcrImgItem* item) { m_startedAt.insert(item, m_clock.elapsed()); });
    connect(m_model.get(), &ConversionSession::itemFinished, this, &ConvertSession::itemStatus);
    m_addedAt = m_clock.elapsed();
    // A resumed project's pages come back first (its unfinished ones are
    // queued again at once); the settings of this command replace its own.
    if (m_resuming && !ProjectReader::loadInto(OcrProjectDb::instance(false), m_model.get())) {
        fail(QStringLiteral("cannot read the project %1: %2")
                 .arg(m_options.project, OcrProjectDb::instance(false)->lastError()));
        m_model->dropAll();
        closeAndClean();
        return ExitSomeFailed;
    }
    m_model->setMainlang(m_options.mainlang);
    m_model->setOtherlangs(QVariantList(m_options.otherlangs.begin(), m_options.otherlangs.end()));
    m_model->setPageDewarp(m_options.dewarp);
    m_model->setDetectTables(m_options.tables);
    m_model->setTurnPages(!m_options.noRotate);
    m_model->setFieldCspan(m_options.fieldSpacing);
    if (m_options.jobs > 0)
        m_model->threadPool()->setMaxThreadCount(m_options.jobs);
    m_model->setPageTimeLimit(m_options.pageTimeout);
    addRecords(chosen);
    m_progress = std::make_unique<ProgressReporter>(runTotal(), m_options.quiet,
                                                    ::isatty(STDERR_FILENO) == 1);
    startOutput();
    for (OcrImgItem* item : qAsConst(m_runItems)) {
        if (item->isRunning())
            continue;
        if (m_resumedDone.contains(item))
            keepPage(item);
        else
            pageFinished(item); // failed already in the intake
    }
    QMetaObject::invokeMethod(this, [this] {
        if (m_finished.size() == runTotal())
            allDone();
    }, Qt::QueuedConnection);
    return -1;
}

namespace {

// A page's identity across runs: its document (or image) and page number.
// The page image's own name holds the process that drew it.
QString pageKey(const QString& src, const QString& orgSrc)
{
    const int page = DocumentPages::isDocumentPage(src, orgSrc) ? DocumentPages::pageNumberOf(src) : 0;
    return QDir::cleanPath(localPath(orgSrc)) + QLatin1Char('#') + QString::number(page);
}

// The output file a page goes to with one file per source, as the export
// names it: the source's file name (the page image's with --split-pdf) and
// the format's extension.
QString outputFileOf(const ImgUrlInputItem& record, const ConvertOptions& options)
{
    const QString key = options.splitPdf ? record.src : record.orgSrc;
    // The export's own extension: ALTO files end in ".xml", not in the format's name.
    const QString extension = exportFormatExtension(ConvertOutput::formatFor(options.format));
    const QString name = toSafeFileName(QFileInfo(localPath(key)).fileName() + QLatin1Char('.') + extension);
    return QDir(QDir::cleanPath(QFileInfo(options.output).absoluteFilePath())).filePath(name);
}

} // namespace

// The pages this process converts: its share of the sorted pages with
// --shard (consecutive pages, so a long document falls into page ranges),
// without those whose output file is there with --skip-existing.
QList<ImgUrlInputItem> ConvertSession::chooseRecords(const QList<ImgUrlInputItem>& records)
{
    QList<ImgUrlInputItem> chosen = records;
    if (m_options.sharded()) {
        std::stable_sort(chosen.begin(), chosen.end(), [](const ImgUrlInputItem& a, const ImgUrlInputItem& b) {
            const QString pa = QDir::cleanPath(localPath(a.orgSrc));
            const QString pb = QDir::cleanPath(localPath(b.orgSrc));
            if (pa != pb)
                return pa < pb;
            return DocumentPages::pageNumberOf(a.src) < DocumentPages::pageNumberOf(b.src);
        });
        const qint64 total = chosen.size();
        const qint64 n = m_options.shardCount;
        const qint64 k = m_options.shardIndex;
        // Share k holds the pages i with floor(i * n / total) == k.
        const int first = int((k * total + n - 1) / n);
        const int end = int(((k + 1) * total + n - 1) / n);
        chosen = chosen.mid(first, end - first);
    }
    if (m_options.skipExisting) {
        QList<ImgUrlInputItem> left;
        for (const ImgUrlInputItem& record : qAsConst(chosen)) {
            if (!record.hasErr && QFileInfo::exists(outputFileOf(record, m_options)))
                reportSkipped(record);
            else
                left << record;
        }
        chosen = left;
    }
    return chosen;
}

void ConvertSession::reportSkipped(const ImgUrlInputItem& record)
{
    ++m_skipped;
    PageOutcome o;
    o.path = localPath(record.orgSrc);
    o.pdfPage = DocumentPages::isDocumentPage(record.src, record.orgSrc);
    o.page = o.pdfPage ? DocumentPages::pageNumberOf(record.src) : 1;
    o.state = PageOutcome::Skipped;
    if (m_options.sharded())
        o.shard = QStringLiteral("%1/%2").arg(m_options.shardIndex).arg(m_options.shardCount);
    printJson(o);
}

void ConvertSession::trackItem(OcrImgItem* item)
{
    // A page of a document has the document as its orgSrc and its page
    // number in its image's name.
    const bool pdfPage = DocumentPages::isDocumentPage(item->src(), item->orgSrc());
    m_isPdfPage.insert(item, pdfPage);
    m_pageOf.insert(item, pdfPage ? DocumentPages::pageNumberOf(item->src()) : 1);
    m_indexOf.insert(item, m_runItems.size());
    m_runItems << item;
    if (m_options.project.isEmpty()) {
        m_traces.addWorkingImages(localPath(item->src()));
        if (item->src() != item->orgSrc())
            m_traces.addFolder(QFileInfo(localPath(item->src())).absolutePath());
    }
}

// The records become items of this run in their order: pages a resumed
// project holds are taken from it (finished ones kept, failed ones
// recognised again, unfinished ones already queued by the load), the rest
// are added.
void ConvertSession::addRecords(const QList<ImgUrlInputItem>& records)
{
    QHash<QString, OcrImgItem*> loaded;
    for (OcrImgItem* item : m_model->items()) {
        loaded.insert(pageKey(item->src(), item->orgSrc()), item);
        if (DocumentPages::isDocumentPage(item->src(), item->orgSrc())) {
            ImgUrlInputItem page;
            page.src = item->src();
            page.orgSrc = item->orgSrc();
            m_loadedPages << page;
        }
    }
    QList<ImgUrlInputItem> added;
    QList<int> order; // index into records of each item of this run, added ones as -1
    QList<OcrImgItem*> fromProject;
    for (const ImgUrlInputItem& record : records) {
        OcrImgItem* item = loaded.value(pageKey(record.src, record.orgSrc));
        if (!item || record.hasErr) {
            added << record;
            fromProject << nullptr;
            continue;
        }
        fromProject << item;
        if (!item->isRunning() && item->isSuc()) {
            m_resumedDone.insert(item);
        } else if (!item->isRunning()) {
            item->setMainlang(m_options.mainlang);
            item->setOtherlangs(QVariantList(m_options.otherlangs.begin(), m_options.otherlangs.end()));
            m_model->rerun(m_model->rowOf(item));
        }
    }
    const int before = m_model->items().size();
    m_model->addFiles(added);
    const QList<OcrImgItem*> all = m_model->items();
    int next = before;
    for (OcrImgItem* item : qAsConst(fromProject)) {
        if (item) {
            trackItem(item);
        } else if (next < all.size()) {
            trackItem(all.at(next++));
        }
    }
}

// A page the resumed project holds finished: reported, not recognised again.
void ConvertSession::keepPage(OcrImgItem* item)
{
    m_finished.insert(item);
    const PageOutcome o = outcomeOf(item, PageOutcome::Skipped);
    m_progress->pageFinished(o);
    printJson(o);
    outputPage(item);
    releasePage(item);
}

bool ConvertSession::openProject(QString* error, int* status)
{
    OcrProjectDb* store = OcrProjectDb::instance(false);
    QString path;
    OcrProjectDb::OpenMode mode = OcrProjectDb::OpenOrCreate;
    if (!m_options.project.isEmpty()) {
        path = projectsDir().absoluteFilePath(projectFileName(m_options.project));
        // Created exclusively: of two runs with the same new name one
        // fails. --resume goes on with the one there (an empty file, what a
        // kill during creation leaves, is a new project).
        mode = m_options.resume ? OcrProjectDb::OpenOrCreate : OcrProjectDb::CreateOnly;
        m_resuming = m_options.resume && QFileInfo(path).size() > 0;
    } else {
        const QString temp = platform::privateTempDir(error);
        if (temp.isEmpty())
            return false;
        path = QStringLiteral("%1/convert-%2-%3").arg(temp).arg(QCoreApplication::applicationPid())
                   .arg(OcrProjectDb::newProjectFileName());
        m_traces.addProject(path);
    }
    if (!store->openProject(path, mode)) {
        if (store->lastOpenFailure() == OcrProjectDb::OpenFailure::Exists) {
            *error = QStringLiteral("project %1 already exists (%2); choose another name, or --resume to go on with it")
                         .arg(m_options.project, path);
            *status = ExitUsage;
        } else {
            *error = QStringLiteral("cannot open the project %1: %2").arg(path, store->lastError());
        }
        return false;
    }
    return true;
}

PageOutcome ConvertSession::outcomeOf(OcrImgItem* item, PageOutcome::State state) const
{
    PageOutcome o;
    o.path = localPath(item->orgSrc());
    o.page = m_pageOf.value(item, 1);
    o.pdfPage = m_isPdfPage.value(item, false);
    o.state = state;
    if (state == PageOutcome::Failed)
        o.error = item->isSuc() ? unsavedText(item) : item->errStr();
    else if (state == PageOutcome::Recognised)
        o.warning = item->warning();
    if (state != PageOutcome::Stopped) {
        o.seconds = (m_clock.elapsed() - m_startedAt.value(item, m_addedAt)) / 1000.0;
        o.confidence = state == PageOutcome::Recognised ? meanConfidence(item) : -1;
    }
    o.peakMemoryKiB = peakMemoryKiB();
    if (m_options.sharded())
        o.shard = QStringLiteral("%1/%2").arg(m_options.shardIndex).arg(m_options.shardCount);
    return o;
}

void ConvertSession::itemStatus(OcrImgItem* item)
{
    if (m_finished.contains(item) || !m_pageOf.contains(item))
        return;
    if (item->isRunning())
        return;
    pageFinished(item);
    if (m_finished.size() == runTotal() || (m_interrupted && m_model->pendingRuns() == 0))
        allDone();
}

QString ConvertSession::unsavedText(const OcrImgItem* item) const
{
    return QStringLiteral("recognised, but not saved in the project %1: %2").arg(m_options.project, item->saveErr());
}

void ConvertSession::pageFinished(OcrImgItem* item)
{
    m_finished.insert(item);
    // With --project the project is what the user keeps: a page it does not
    // hold has failed, whatever its recognition did.
    const bool unsaved = !m_options.project.isEmpty() && !item->saveErr().isEmpty();
    if (unsaved && item->isSuc())
        m_unsaved.insert(item);
    const PageOutcome o =
        outcomeOf(item, item->isSuc() && !unsaved ? PageOutcome::Recognised : PageOutcome::Failed);
    m_progress->pageFinished(o);
    printJson(o);
    outputPage(item);
    releasePage(item);
}

// The output stage starts with the run, so that each page is written as
// soon as it and the pages before it are finished: nothing of the pages
// waits in memory for the end of the run. An output that cannot be written
// fails the run at its end; the pages are recognised (and with --project
// stored) all the same.
void ConvertSession::startOutput()
{
    if (m_options.output.isEmpty())
        return;
    QStringList keys;
    for (const OcrImgItem* item : qAsConst(m_runItems))
        keys << (m_options.splitPdf ? item->src() : item->orgSrc());
    m_output = std::make_unique<ConvertOutput>(keys, m_options);
    connect(m_output.get(), &ConvertOutput::finished, this, &ConvertSession::outputFinished);
    if (!m_output->start(&m_outputError))
        m_output.reset();
}

// A finished page goes to the output as a value: its text, its list-mode
// fields and, for the page formats, its words and page image.
void ConvertSession::outputPage(OcrImgItem* item)
{
    if (!m_output)
        return;
    if (m_options.listMode && item->isSuc())
        m_model->fieldsOf(m_model->rowOf(item));
    const QList<ExportPage> pages = exportPagesOf({item});
    // The page formats read the drawn page image when they write the page:
    // it goes once the page is written.
    QString removeAfter;
    if (m_isPdfPage.value(item, false) && isPageFormat() && !item->isRunning() && item->saveErr().isEmpty())
        removeAfter = localPath(item->src());
    m_output->addPage(m_indexOf.value(item), pages.value(0), removeAfter);
}

bool ConvertSession::isPageFormat() const
{
    const ExportFormat format = ConvertOutput::formatFor(m_options.format);
    return format == ExportFormat::Pdf || format == ExportFormat::Hocr || format == ExportFormat::Alto;
}

// What a finished page no longer needs in memory or in the temporary folder:
// its content, text and recognition results both (the project holds them,
// and the output has taken its own copy of the text and words), and its
// drawn page image (drawn again from the document should a project need it;
// the page formats' output removes it once it has written the page). Memory
// then stays flat however many pages a run has: an item keeps its row only.
void ConvertSession::releasePage(OcrImgItem* item)
{
    if (item->isRunning() || !item->saveErr().isEmpty())
        return;
    if (m_options.listMode && item->isSuc())
        m_model->fieldsOf(m_model->rowOf(item));
    // Only content the project holds as it is goes; what it could not
    // store stays with the item for the retry at the end.
    item->releaseContent();
    if (m_isPdfPage.value(item, false) && !(m_output && isPageFormat()))
        QFile::remove(localPath(item->src()));
}

void ConvertSession::printJson(const PageOutcome& outcome)
{
    if (!m_options.json)
        return;
    const QByteArray line = pageJsonLine(outcome);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

void ConvertSession::allDone()
{
    if (m_ending)
        return;
    m_ending = true;
    if (m_interrupted) {
        // Pages that never ran stay in the project as waiting: the window
        // recognises them when the project is opened.
        for (OcrImgItem* item : qAsConst(m_runItems)) {
            if (!m_finished.contains(item))
                printJson(outcomeOf(item, PageOutcome::Stopped));
        }
        m_progress->message(QStringLiteral("stopped: %1 of %2 pages recognised")
                                .arg(m_finished.size()).arg(runTotal()));
        // The pages handed to the output are written: files per source
        // that are whole go into place, the one not whole yet and a merged
        // file are thrown away.
        if (m_output)
            m_output->discard();
        end(ExitInterrupted);
        return;
    }
    m_progress->finish();
    // One more try at what the project could not store; a page stored by
    // now (by this try or by a retry during the run) is no longer a
    // failure, and the end says so.
    if (!m_options.project.isEmpty() && !m_model->saveErr().isEmpty())
        m_model->retrySaves();
    for (OcrImgItem* item : qAsConst(m_runItems)) {
        if (m_unsaved.contains(item) && item->saveErr().isEmpty()) {
            ++m_savedLater;
            fail(QStringLiteral("saved after all: %1").arg(outcomeOf(item, PageOutcome::Recognised).label()));
        }
    }
    const int failed = m_progress->failed() - m_savedLater;
    if (failed > 0)
        fail(QStringLiteral("%1 of %2 pages failed").arg(failed).arg(runTotal()));
    if (m_progress->warned() > 0)
        fail(QStringLiteral("%1 of %2 pages recognised with a warning").arg(m_progress->warned())
                 .arg(runTotal()));
    // What the project could not store at the end (a page saved once and
    // not again, the settings row) fails the run as well.
    if (!m_options.project.isEmpty() && !m_model->saveErr().isEmpty()) {
        m_projectIncomplete = true;
        fail(QStringLiteral("the project %1 is incomplete: %2").arg(m_options.project, m_model->saveErr()));
    }
    if (m_options.output.isEmpty()) {
        end(recognitionStatus());
        return;
    }
    if (!m_output) {
        outputFinished(false, m_outputError);
        return;
    }
    // Every page is with the output: the merged file is finished.
    m_writingOutput = true;
    m_output->finish();
    if (!m_options.quiet && !m_options.toStdout() && m_options.merge)
        m_progress->message(QStringLiteral("writing %1").arg(m_options.output));
}

int ConvertSession::recognitionStatus() const
{
    const int failed = m_progress->failed() - m_savedLater;
    return failed > 0 || m_progress->warned() > 0 || m_projectIncomplete ? ExitSomeFailed : ExitAllRecognised;
}

void ConvertSession::outputFinished(bool ok, const QString& error)
{
    if (m_interrupted) {
        end(ExitInterrupted);
        return;
    }
    if (!ok) {
        fail(QStringLiteral("output failed: %1").arg(error));
        end(ExitSomeFailed);
        return;
    }
    // "writing" was announced; a run whose pages all lack text writes nothing
    // and says so, also under -q, since the run fails.
    if (m_output && m_output->filesWritten() == 0)
        fail(QStringLiteral("nothing written to %1: no page has text")
                 .arg(m_options.toStdout() ? QStringLiteral("standard output") : m_options.output));
    // The output is whole and says no more than is true; the user learns
    // how to get the images as well.
    if (m_output && m_output->imagesLeftOut() > 0)
        fail(QStringLiteral("warning: %1 dewarped page(s) name no page image in the %2 on standard output, which has "
                            "no folder to write it in; write to a file (-o FILE) to have it beside that file")
                 .arg(m_output->imagesLeftOut())
                 .arg(m_options.format == QLatin1String("alto") ? QStringLiteral("ALTO") : QStringLiteral("hOCR")));
    end(recognitionStatus());
}

void ConvertSession::interrupt()
{
    if (m_writingOutput && !m_interrupted) {
        // The merged file is thrown away instead of put in place.
        m_interrupted = true;
        m_output->discard();
        m_progress->message(QStringLiteral("stopping: the output is not written"));
        return;
    }
    if (m_ending)
        return;
    if (m_interrupted) {
        abandon();
        return;
    }
    m_interrupted = true;
    if (!m_model) {
        end(ExitInterrupted);
        return;
    }
    // Pages that have not started stay queued in the project; the running
    // ones finish and are saved, and the last of them ends the run.
    m_model->dropQueued();
    m_progress->message(QStringLiteral("stopping: finishing the pages being recognised (Ctrl+C "
                                       "again abandons them)"));
    if (m_model->pendingRuns() == 0)
        QMetaObject::invokeMethod(this, &ConvertSession::allDone, Qt::QueuedConnection);
}

// A second signal: the running pages are given up. Closing the project waits
// for a save in progress and refuses later ones, so the file stays whole.
void ConvertSession::abandon()
{
    m_progress->message(QStringLiteral("abandoned the pages being recognised"));
    m_ending = true;
    m_abandoned = true;
    end(ExitInterrupted);
}

void ConvertSession::closeAndClean()
{
    if (m_closed)
        return;
    m_closed = true;
    // Pages are saved on this thread as they finish; after a second signal
    // the pages still running are cancelled and not saved.
    if (m_model && m_abandoned)
        m_model->dropAll();
    // Page drawings that an interrupt cancelled end (and remove their
    // files) before the page folders are cleaned away.
    if (m_model && !m_abandoned) {
        m_model->dropQueued();
        m_model->threadPool()->waitForDone();
    }
    // The output thread ends (the file it was writing, not whole yet, is
    // thrown away) before the page images it reads are removed.
    m_output.reset();
    // Page images are drawn again from their documents when a project
    // needs them, so none is left behind.
    HandleImgUrlsThread::removePageFolders(m_records);
    HandleImgUrlsThread::removePageFolders(m_loadedPages);
    OcrProjectDb::instance(false)->closeProject();
    m_languages.removePrivateFolder();
    if (m_options.project.isEmpty())
        m_traces.clean();
}

void ConvertSession::end(int status)
{
    if (m_progress)
        m_progress->finish();
    closeAndClean();
    emit finished(status);
}
