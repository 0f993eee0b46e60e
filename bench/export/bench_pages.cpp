// Page formats benchmark: recognised 300-dpi A4 pages (printed-letter pages
// drawn for the purpose, saved as JPEG and as PNG, recognised once each by
// the real engine) exported as N pages to a searchable PDF, hOCR and ALTO,
// half of them with an edited text (a word changed on every line) so that
// the alignment is timed too. Prints the time per page of each format and
// the PDF's size against the sum of its page images (JPEG pages embedded as
// they are, PNG pages stored losslessly).
//
// Usage: bench_pages [--pages N]

#include "DrawnPages.h"
#include "ExportJob.h"
#include "OcrImgItem.h"
#include "OcrItemRun.h"
#include "OcrResultsBlob.h"
#include "TestProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

struct Source
{
    QString path;
    QByteArray blob; // results and geometry
    QString html;
    QString editedHtml;
};

bool recognise(const QString& path, Source& out)
{
    OcrRunRequest request;
    request.itemId = 1;
    request.runId = 1;
    request.src = QUrl::fromLocalFile(path).toString();
    request.languages = QStringLiteral("eng");
    OcrRunOutcome outcome = OcrItemRun::recognise(request);
    if (!outcome.ok) {
        std::fprintf(stderr, "recognition failed: %s\n", qPrintable(outcome.errStr));
        return false;
    }
    out.path = path;
    out.blob = OcrResultsBlob::write(*outcome.results, outcome.geometry);
    out.html = outcome.html;
    // The edited text: the recognised lines with the second word of each
    // replaced, as the editor stores it.
    QTextDocument doc;
    doc.setHtml(out.html);
    QStringList lines = doc.toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() > 1)
            words[1] = QStringLiteral("Grüße");
        line = words.join(QLatin1Char(' '));
    }
    QTextDocument edited;
    edited.setPlainText(lines.join(QLatin1Char('\n')));
    out.editedHtml = edited.toHtml();
    return true;
}

ExportPage pageOf(const Source& s, bool edited)
{
    OcrImgItem item;
    item.setSrc(QUrl::fromLocalFile(s.path).toString());
    item.setOrgSrc(item.src());
    item.deserializeResults(s.blob);
    item.setHtmlResult(edited ? s.editedHtml : s.html);
    item.setIsRunning(false);
    item.setIsSuc(true);
    return exportPagesOf({&item}).front();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int pageCount = 100;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--pages"));
    if (at >= 0 && at + 1 < args.size())
        pageCount = std::max(2, args.at(at + 1).toInt());

    TestProfile profile(QStringLiteral("bench-pages"));
    const QString dir = profile.filesDir();
    QDir().mkpath(dir);
    QImage page = drawnpages::drawPage(drawnpages::randomLines(40, 9, 7), drawnpages::printedLetterStyle());
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    const QString jpeg = dir + QStringLiteral("/letter.jpg");
    const QString png = dir + QStringLiteral("/letter.png");
    if (!page.save(jpeg, "JPEG", 85) || !page.save(png))
        return 1;
    Source jpegSource;
    Source pngSource;
    std::printf("recognising the two source pages (2480 x 3508, 300 dpi)...\n");
    std::fflush(stdout);
    if (!recognise(jpeg, jpegSource) || !recognise(png, pngSource))
        return 1;

    struct Run
    {
        const char* name;
        const Source* source;
    };
    for (const Run& run : {Run{"JPEG pages", &jpegSource}, Run{"PNG pages", &pngSource}}) {
        QList<ExportPage> pages;
        for (int i = 0; i < pageCount; ++i)
            pages << pageOf(*run.source, i % 2 == 1);
        const qint64 imageBytes = QFileInfo(run.source->path).size() * pageCount;
        std::printf("\n%d %s (%s each, %d words):\n", pageCount, run.name,
                    qPrintable(QString::number(QFileInfo(run.source->path).size() / 1024.0, 'f', 0) + " KiB"),
                    int(pages.front().workWords.size()));
        for (ExportFormat format : {ExportFormat::Pdf, ExportFormat::Hocr, ExportFormat::Alto}) {
            ExportRequest request;
            request.format = format;
            request.folder = profile.tmpPath();
            request.mergeAll = true;
            request.mergedName = QStringLiteral("bench-%1").arg(int(format));
            std::atomic_bool cancel{false};
            QElapsedTimer timer;
            timer.start();
            const ExportOutcome outcome = ExportJob(request, pages).run(cancel);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!outcome.error.isEmpty()) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(outcome.error));
                return 1;
            }
            const qint64 size = QFileInfo(outcome.resultPath).size();
            std::printf("  %-4s %7.2f ms per page, %9.1f KiB", qPrintable(exportFormatExtension(format)),
                        ms / pageCount, size / 1024.0);
            if (format == ExportFormat::Pdf)
                std::printf(" = %.2f %% of the page images (%.1f KiB)", 100.0 * size / imageBytes,
                            imageBytes / 1024.0);
            std::printf("\n");
            std::fflush(stdout);
            QFile::remove(outcome.resultPath);
        }
    }
    return 0;
}
