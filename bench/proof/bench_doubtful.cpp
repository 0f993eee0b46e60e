// Doubtful-word benchmark: how well the pale yellow marks (words recognised
// with a confidence below 90) point the proofreader at the errors.
//
// Per recipe of page damage (clean, noise with specks, skew both ways, low
// contrast, and a combination), pages of known words are drawn here, made
// into working images as the image list makes them, and recognised. The
// recognised words are aligned to the drawn ones (a word-level edit
// alignment); a recognised word is wrong when it is not matched to an equal
// drawn word. Prints per recipe and in total:
//   - marked errors: the share of the wrong words that are marked yellow;
//   - marked words: the share of all recognised words that are marked;
//   - marked right: the share of the marked words that were right.
//
// Usage: bench_doubtful [--pages N] [--quick]

#include "DrawnPages.h"
#include "OneOmpThread.h"

#include "ImageNormalize.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kSystemTessdata[] = "/usr/share/tesseract-ocr/5/tessdata/";

struct Recipe
{
    const char* name;
    std::function<void(drawnpages::PageStyle&)> style;
    std::function<void(QImage&, unsigned)> damage;
};

struct Counts
{
    int words = 0;
    int wrong = 0;
    int marked = 0;
    int markedWrong = 0;

    void add(const Counts& o)
    {
        words += o.words;
        wrong += o.wrong;
        marked += o.marked;
        markedWrong += o.markedWrong;
    }
};

// For each recognised word, whether a word-level edit alignment matches it
// to an equal drawn word.
std::vector<bool> rightWords(const std::vector<std::string>& read, const std::vector<std::string>& drawn)
{
    const size_t n = read.size();
    const size_t m = drawn.size();
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        cost[i][0] = int(i);
    for (size_t j = 0; j <= m; ++j)
        cost[0][j] = int(j);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const int sub = cost[i - 1][j - 1] + (read[i - 1] == drawn[j - 1] ? 0 : 1);
            cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1, sub});
        }
    }
    std::vector<bool> right(n, false);
    size_t i = n;
    size_t j = m;
    while (i > 0 && j > 0) {
        if (cost[i][j] == cost[i - 1][j - 1] + (read[i - 1] == drawn[j - 1] ? 0 : 1)) {
            right[i - 1] = read[i - 1] == drawn[j - 1];
            --i;
            --j;
        } else if (cost[i][j] == cost[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return right;
}

Counts measurePage(const QImage& page, const QStringList& lines, const QString& folder, int index)
{
    Counts c;
    const QString src = QDir(folder).filePath(QStringLiteral("page%1.png").arg(index));
    const QString work = QDir(folder).filePath(QStringLiteral("page%1-work.jpg").arg(index));
    if (!page.save(src))
        return c;
    WorkingImageReport report;
    if (!make_working_image(src.toLocal8Bit().constData(), work.toLocal8Bit().constData(), false, false, 1,
                            &report))
        return c;
    std::string err;
    const TesseractResults results
        = tesseract_img2html(kSystemTessdata, "eng", work.toLocal8Bit().constData(), &err);
    std::vector<std::string> read;
    std::vector<bool> marked;
    for (const TesseractLine& line : tesseract_results2lines(results)) {
        for (const TesseractWord& w : line.words) {
            read.push_back(w.text);
            marked.push_back(w.confidence < kHighlightBelowConfidence);
        }
    }
    std::vector<std::string> drawn;
    for (const QString& l : lines) {
        for (const QString& w : l.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            drawn.push_back(w.toStdString());
    }
    const std::vector<bool> right = rightWords(read, drawn);
    c.words = int(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        c.wrong += right[i] ? 0 : 1;
        c.marked += marked[i] ? 1 : 0;
        c.markedWrong += (marked[i] && !right[i]) ? 1 : 0;
    }
    // A drawn word the recognition lost is an error no mark can show.
    c.wrong += std::max(0, int(drawn.size()) - int(read.size()));
    return c;
}

double share(int part, int whole)
{
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

void print(const char* name, const Counts& c)
{
    std::printf("%-16s %6d %6d %6d   %6.1f%%   %6.1f%%   %6.1f%%\n", name, c.words, c.wrong, c.marked,
                share(c.markedWrong, c.wrong), share(c.marked, c.words),
                share(c.marked - c.markedWrong, c.marked));
}

} // namespace

int main(int argc, char* argv[])
{
    ensureOneOmpThread(argv);
    QGuiApplication app(argc, argv);
    int pages = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            pages = 1;
        else if (!std::strcmp(argv[i], "--pages") && i + 1 < argc)
            pages = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    const std::vector<Recipe> recipes = {
        {"clean", [](drawnpages::PageStyle&) {}, [](QImage&, unsigned) {}},
        {"noise", [](drawnpages::PageStyle&) {},
         [](QImage& p, unsigned seed) {
             drawnpages::addNoise(p, 40, seed);
             drawnpages::addSpecks(p, 600, seed, 5);
         }},
        {"skew+2", [](drawnpages::PageStyle& s) { s.skewDegrees = 2.0; }, [](QImage&, unsigned) {}},
        {"skew-3", [](drawnpages::PageStyle& s) { s.skewDegrees = -3.0; }, [](QImage&, unsigned) {}},
        {"low-contrast", [](drawnpages::PageStyle& s) { s.ink = 150; s.paper = 200; },
         [](QImage& p, unsigned seed) { drawnpages::addNoise(p, 12, seed); }},
        {"small+noise+skew", [](drawnpages::PageStyle& s) { s.pixelSize = 20; s.skewDegrees = 1.5; },
         [](QImage& p, unsigned seed) {
             drawnpages::addNoise(p, 35, seed);
             drawnpages::addSpecks(p, 400, seed, 3);
         }},
    };

    std::printf("Doubtful words (confidence below %.0f) against recognition errors, %d page(s) per recipe\n",
                double(kHighlightBelowConfidence), pages);
    std::printf("%-16s %6s %6s %6s   %7s   %7s   %7s\n", "recipe", "words", "wrong", "marked",
                "errors marked", "words marked", "marked right");
    Counts total;
    int index = 0;
    for (const Recipe& r : recipes) {
        Counts rc;
        for (int p = 0; p < pages; ++p) {
            const unsigned seed = 1000u + unsigned(p) * 17u + unsigned(index);
            drawnpages::PageStyle style;
            r.style(style);
            const QStringList lines = drawnpages::randomLines(12, 7, seed);
            QImage page = drawnpages::drawPage(lines, style);
            r.damage(page, seed);
            rc.add(measurePage(page, lines, folder.path(), index++));
        }
        print(r.name, rc);
        total.add(rc);
    }
    print("all", total);
    return 0;
}
