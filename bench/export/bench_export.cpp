// Export benchmark: a list of recognised items (generated results: a text
// block of four lines and a 3 x 3 table with a spanning cell, the engine's
// HTML of them and their list-mode fields) exported through ExportThread to
// each of the five formats, merged into one file and one file per item,
// against a plain QFile/QTextStream loop writing the same text (each item's
// HTML and fields) in the same run, and against the cost of only parsing
// each item's HTML the way the HTML-reading formats must.
//
// Usage: bench_export [--items N] [--rounds N] [--quick]

#include "ExportThread.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractTableResult.h"
#include "TestProfile.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Words drawn for the generated results, including entries with < and &, which the HTML must
// escape, and one with non-ASCII UTF-8 bytes.
const char* const kVocabulary[] = {
    "account", "amount", "balance", "bridge", "coffee", "company", "contract", "customer", "delivery",
    "document", "evening", "example", "garden", "general", "history", "invoice", "island", "letter",
    "market", "meeting", "morning", "number", "office", "order", "paper", "payment", "people", "period",
    "picture", "price", "product", "quality", "question", "record", "report", "river", "school",
    "Stra\xC3\x9F" "e", "42", "2026", "EUR", "a<b", "R&D"};

// Each word box is 12 px wide per byte of text and 30 px high, with a confidence from 70 to 99;
// std::string size counts bytes, so a multi-byte word gets a wider box.
TesseractWord word(std::mt19937& random, int left, int top)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(kVocabulary) - 1);
    std::uniform_real_distribution<float> conf(70.0f, 99.0f);
    TesseractWord w;
    w.text = kVocabulary[pick(random)];
    w.left = left;
    w.top = top;
    w.right = left + 12 * static_cast<int>(w.text.size());
    w.bottom = top + 30;
    w.confidence = conf(random);
    return w;
}

TesseractResults itemResults(std::mt19937& random)
{
    TesseractResults results;
    std::vector<TesseractWord> words;
    for (int line = 0; line < 4; ++line) {
        for (int i = 0; i < 10; ++i)
            words.push_back(word(random, 40 + 130 * i + (i == 6 ? 400 : 0), 40 + 50 * line));
    }
    results.push_back(std::make_unique<TesseractBlockResult>(words));
    auto table = std::make_unique<TesseractTableResult>();
    // Four bounds each give three columns (300, 300 and 600 px wide) and three rows of 50 px.
    table->colBounds = {0, 300, 600, 1200};
    table->rowBounds = {0, 50, 100, 150};
    for (int r = 0; r < 3; ++r) {
        std::vector<TesseractTableCell> row;
        for (int c = 0; c < 3; ++c) {
            if (r == 0 && c == 1)
                continue; // covered by the spanning cell
            TesseractTableCell cell;
            // Row 0 has two cells, the first spanning two columns; rows 1 and 2 have three, so
            // every row fills three columns.
            cell.colspan = r == 0 && c == 0 ? 2 : 1;
            // Every cell holds two words at the same coordinates.
            cell.block.words = {word(random, 10, 10), word(random, 150, 10)};
            row.push_back(std::move(cell));
        }
        table->rows.push_back(std::move(row));
    }
    results.push_back(std::move(table));
    return results;
}

OcrImgItem* makeItem(std::mt19937& random, int i)
{
    auto* item = new OcrImgItem;
    // A file URL to an input path that need not exist; the source and the original source are the
    // same.
    const QString src = QUrl::fromLocalFile(QStringLiteral("/in/page-%1.png").arg(i)).toString();
    item->setSrc(src);
    item->setOrgSrc(src);
    TesseractResults results = itemResults(random);
    item->setHtmlResult(QString::fromStdString(tesseract_results2html(results)));
    QList<OcrImgItemField> fields;
    // One field per line returned by tesseract_results2lines, holding that line's text.
    for (const TesseractLine& line : tesseract_results2lines(results, 3)) {
        OcrImgItemField f;
        f.text = QString::fromStdString(lineText(line));
        fields << f;
    }
    item->setFields(fields);
    // results is moved only after the HTML and the fields have been built from it.
    item->setResults(std::move(results));
    item->setIsRunning(false);
    item->setIsSuc(true);
    return item;
}

void emptyFolder(const QString& folder)
{
    // Removes and recreates the folder, so each export or reference run starts from an empty
    // target.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Seconds for one export, from handing over the list (where the export
// copies its pages) to the file in place; negative when it failed.
double exportOnce(OcrImgModel* model, const QString& folder, const QString& typeInfo, bool merged)
{
    emptyFolder(folder);
    ExportThread thread;
    QElapsedTimer timer;
    // The timer starts before the model is handed over, so the time includes what the thread does
    // on receiving the list.
    timer.start();
    thread.setModel(QVariant::fromValue<QObject*>(model));
    thread.setSaveUrl(QUrl::fromLocalFile(folder).toString());
    thread.setTypeInfo(typeInfo);
    thread.setMergeAll(merged);
    thread.start();
    // wait() blocks until the thread's run has finished, so the time covers the whole export.
    thread.wait();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (thread.hasErr()) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(typeInfo), qPrintable(thread.lastErr()));
        // A failure returns -1, which best() keeps as the minimum, so main sees it and exits with
        // 1.
        return -1;
    }
    return seconds;
}

void writeItemText(QTextStream& out, OcrImgItem* item)
{
    // The item's HTML, then every field text followed by a comma, including a trailing one.
    out << item->htmlResult() << '\n';
    for (const OcrImgItemField& f : item->fields())
        out << f.text << ',';
    out << '\n';
}

// The reference: the same text through a plain QTextStream loop.
double referenceOnce(OcrImgModel* model, const QString& folder, bool merged)
{
    emptyFolder(folder);
    QElapsedTimer timer;
    timer.start();
    // Merged mode writes all items to all.txt; otherwise one file per item, numbered from 0 in
    // model order.
    if (merged) {
        QFile file(folder + QStringLiteral("/all.txt"));
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        // Written as UTF-8, so the non-ASCII vocabulary entry is encoded the same way in every
        // file.
        out.setCodec("UTF-8");
        for (OcrImgItem* item : model->items())
            writeItemText(out, item);
    } else {
        int n = 0;
        for (OcrImgItem* item : model->items()) {
            QFile file(folder + QStringLiteral("/%1.txt").arg(n++));
            file.open(QIODevice::WriteOnly);
            QTextStream out(&file);
            out.setCodec("UTF-8");
            writeItemText(out, item);
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// What reading the HTML alone costs, the floor under the HTML-reading
// formats: the XML DOM parse (HTML, DOCX) or the rich-text document (TXT)
// of every item, with the reference loop's writing.
double parseFloorOnce(OcrImgModel* model, const QString& folder, bool richText)
{
    // The floor includes the merged reference write, so it is compared only with merged exports.
    const double write = referenceOnce(model, folder, true);
    QElapsedTimer timer;
    timer.start();
    // sink collects a figure from every parse and feeds into the returned value, so the parse
    // results are used.
    int sink = 0;
    QTextDocument document;
    for (OcrImgItem* item : model->items()) {
        if (richText) {
            document.setHtml(item->htmlResult());
            sink += document.toPlainText().size();
        } else {
            QDomDocument dom;
            // Wrapped in one html element, so HTML with several top-level elements still parses
            // under a single root.
            dom.setContent(QStringLiteral("<html>") + item->htmlResult() + QStringLiteral("</html>"));
            sink += dom.documentElement().childNodes().count();
        }
    }
    // sink is built from sizes and counts, so it is never negative and nothing is added.
    return write + timer.nsecsElapsed() / 1e9 + (sink < 0 ? 1 : 0);
}

template <typename F>
double best(int rounds, F f)
{
    // Starts high and keeps the smallest time; with rounds of 0 or less it returns 1e9, and a
    // failure's -1 always wins.
    double result = 1e9;
    for (int i = 0; i < rounds; ++i)
        result = std::min(result, f());
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used unless one is set, so the program runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int items = 1000;
    int rounds = 3;
    const QStringList args = app.arguments();
    // --quick sets 100 items and 1 round; an --items or --rounds given after it overrides that.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--items") && i + 1 < args.size())
            items = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--quick")) {
            items = 100;
            rounds = 1;
        }
    }

    TestProfile profile(QStringLiteral("bench-export"));
    // A fixed seed, so every run exports the same items.
    std::mt19937 random(7);
    OcrImgModel model;
    QList<OcrImgItem*> list;
    for (int i = 0; i < items; ++i)
        list << makeItem(random, i);
    model.appendLoadedItems(list);
    const QString folder = profile.homePath() + QStringLiteral("/out");

    // The reference times are measured first; every format's ratio divides by them.
    const double refMerged = best(rounds, [&] { return referenceOnce(&model, folder, true); });
    const double refFiles = best(rounds, [&] { return referenceOnce(&model, folder, false); });
    std::printf("Export of %d items (best of %d), against a QFile/QTextStream loop of the same text\n",
                items, rounds);
    std::printf("%-36s %-7s %10s %12s %8s\n", "format", "mode", "total s", "per item ms", "ratio");
    std::printf("%-36s %-7s %10.3f %12.3f %8s\n", "reference QTextStream", "merged", refMerged,
                refMerged * 1000 / items, "1.0");
    std::printf("%-36s %-7s %10.3f %12.3f %8s\n", "reference QTextStream", "files", refFiles,
                refFiles * 1000 / items, "1.0");
    // Both floors are measured in merged mode only.
    const double domFloor = best(rounds, [&] { return parseFloorOnce(&model, folder, false); });
    const double textFloor = best(rounds, [&] { return parseFloorOnce(&model, folder, true); });
    std::printf("%-36s %-7s %10.3f %12.3f %8.1f\n", "floor: XML DOM parse + QTextStream", "merged",
                domFloor, domFloor * 1000 / items, domFloor / refMerged);
    std::printf("%-36s %-7s %10.3f %12.3f %8.1f\n", "floor: QTextDocument + QTextStream", "merged",
                textFloor, textFloor * 1000 / items, textFloor / refMerged);
    // The HTML-reading formats are also compared with their parse floor.
    const struct { const char* type; bool files; int floor; } formats[] = {
        {"Text Files(*.txt)", true, 2}, {"HTML Files(*.html)", true, 1}, {"Doc Files(*.docx)", true, 1},
        {"Excel Files(*.xlsx)", false, 0}, {"CSV(UTF-8 Encoding) Files(*.csv)", false, 0}};
    std::printf("%-36s %-7s %10s %12s %8s %10s\n", "", "", "", "", "", "vs floor");
    bool ok = true;
    for (const auto& format : formats) {
        for (const bool merged : {true, false}) {
            // Excel and CSV are exported merged only.
            if (!merged && !format.files)
                continue;
            const double s = best(rounds, [&] { return exportOnce(&model, folder, QString::fromLatin1(format.type), merged); });
            // A single failed export makes the exit code 1.
            ok = ok && s >= 0;
            const double ref = merged ? refMerged : refFiles;
            const double floor = format.floor == 1 ? domFloor : format.floor == 2 ? textFloor : 0;
            std::printf("%-36s %-7s %10.3f %12.3f %8.1f", format.type, merged ? "merged" : "files", s,
                        s * 1000 / items, s / ref);
            // The floor column is printed only for merged runs, since the floors were timed
            // merged.
            if (floor > 0 && merged)
                std::printf(" %10.1f", s / floor);
            std::printf("\n");
        }
    }
    // Removes the output of the last run.
    QDir(folder).removeRecursively();
    return ok ? 0 : 1;
}
