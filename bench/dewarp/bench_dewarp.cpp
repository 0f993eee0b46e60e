// Dewarp benchmark.
//
// Generated curved pages of phone-photo size (2400 x 3200 by default) are
// dewarped and both the curved and the dewarped page are recognised with
// Tesseract. Per page it prints the time of each dewarp stage, the size of
// the model fit and where its time goes (inside the error function, inside
// the decompositions, the rest of the minimiser), the peak memory the
// dewarp added, the recognition times and the character error rates of the
// curved and the dewarped page against the drawn text, and their ratios.
//
// Usage: bench_dewarp [--quick] [--size WxH] [--only-dewarp] [--keep DIR]

#include "CurvedPage.h"
#include "ProcessFigures.h"
#include "TextErrors.h"

#include "DewarpPage.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

namespace {

// Language data folder of Debian's tesseract package, passed to tesseract_img2html for both the
// curved and the dewarped page.
const char* const kTessdata = "/usr/share/tesseract-ocr/5/tessdata";

// The lines of curvedpage::bookLines followed by 14 more, which makes a longer page than bookLines
// alone.
std::vector<std::string> longPage()
{
    std::vector<std::string> lines = curvedpage::bookLines();
    const std::vector<std::string> more = {
        "There were a king with a large jaw and a",
        "queen with a plain face on the throne of",
        "England; there were a king with a large",
        "jaw and a queen with a fair face on the",
        "throne of France. In both countries it",
        "was clearer than crystal to the lords of",
        "the State preserves of loaves and fishes,",
        "that things in general were settled for",
        "ever. It was the year of Our Lord one",
        "thousand seven hundred and seventy-five.",
        "Spiritual revelations were conceded to",
        "England at that favoured period, as at",
        "this. Mrs. Southcott had recently attained",
        "her five-and-twentieth blessed birthday."};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Lets the peak resident size start again from the current one.
void resetPeak()
{
    // On Linux, writing 5 to /proc/self/clear_refs resets VmHWM to the current resident size, so
    // VmHWM read afterwards shows only the peak reached since.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Recognises the image at path and stores the wall time of that call alone in *seconds, which must
// not be null. The words of every block result are joined, each followed by one space; results of
// other types are skipped.
std::string readText(const std::string& path, double* seconds)
{
    QElapsedTimer timer;
    timer.start();
    const TesseractResults results = tesseract_img2html(kTessdata, "eng", path.c_str());
    *seconds = timer.nsecsElapsed() / 1e9;
    std::string text;
    for (const auto& r : results)
        if (const auto* block = dynamic_cast<const TesseractBlockResult*>(r.get()))
            for (const TesseractWord& w : block->words)
                text += w.text + " ";
    return text;
}

// Two lines joined into one, twice over: a page of long, dense lines.
std::vector<std::string> densePage()
{
    const std::vector<std::string> lines = longPage();
    std::vector<std::string> dense;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i + 1 < lines.size(); i += 2)
            dense.push_back(lines[i] + " " + lines[i + 1]);
    return dense;
}

// alpha and beta go to curvedpage::photograph as they stand; dense picks the joined lines, both
// for the drawn page and for the truth text.
struct PageCase
{
    const char* name;
    double alpha;
    double beta;
    bool dense;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    const bool onlyDewarp = args.contains("--only-dewarp");
    // --size overrides the default even with --quick; a missing or non-numeric part becomes 0
    // through toInt.
    cv::Size size = quick ? cv::Size(1200, 1600) : cv::Size(2400, 3200);
    const int sizeAt = args.indexOf("--size");
    if (sizeAt >= 0 && sizeAt + 1 < args.size()) {
        const QStringList wh = args.at(sizeAt + 1).split('x');
        size = cv::Size(wh.value(0).toInt(), wh.value(1).toInt());
    }
    std::vector<PageCase> cases = {{"gentle", 0.3, -0.2, false},
                                   {"book", 0.6, -0.5, false},
                                   {"strong", 0.9, -0.8, false},
                                   {"dense", 0.6, -0.5, true}};
    // --quick keeps only the first case, gentle.
    if (quick)
        cases.resize(1);

    QTemporaryDir dir;
    const std::vector<std::string> lines = longPage(), dense = densePage();
    // The flat page is 92% of the photo width. The third argument is width/1200 for normal text
    // and width/1950 for dense text; at 2400 wide this gives 2.0 and about 1.23.
    const cv::Mat flat = curvedpage::flatPage(lines, int(size.width * 0.92), size.width / 1200.0);
    const cv::Mat flatDense = curvedpage::flatPage(dense, int(size.width * 0.92), size.width / 1950.0);

    std::printf("page size %dx%d; %zu lines of text, dense: %zu lines\n", size.width, size.height,
                lines.size(), dense.size());
    std::printf("%-7s %6s %5s | %6s %6s %6s %6s %6s %6s | %8s %6s %6s | %7s | %6s %6s %6s %6s\n",
                "page", "params", "spans", "read", "spans", "fit", "measure", "remap", "write",
                "evals", "f s", "svd s", "peak MB", "ocr0 s", "ocr1 s", "cer0", "cer1");
    for (const PageCase& c : cases) {
        // The images go to the --keep folder when it is given; otherwise they go to the temporary
        // folder, which is removed on exit.
        const int keepAt = args.indexOf("--keep");
        const QString folder = keepAt >= 0 && keepAt + 1 < args.size() ? args.at(keepAt + 1) : dir.path();
        const std::string src = (folder + "/" + c.name + ".png").toStdString();
        // The suffix is appended to the whole name, giving for example book.png_dewarp.jpg.
        const std::string dst = src + "_dewarp.jpg";
        const std::string truth = curvedpage::joinLines(c.dense ? dense : lines);
        cv::imwrite(src, curvedpage::photograph(c.dense ? flatDense : flat, size, c.alpha, c.beta));

        dewarp::DewarpTimings t;
        dewarp::PraxisStats stats;
        dewarp::DewarpOptions options;
        options.timings = &t;
        options.fitStats = &stats;
        // VmRSS is read before the reset, and VmHWM right after dewarpPage. Their difference is
        // the memory the dewarp added on top of what was resident before it.
        const long before = statusKiB("VmRSS:");
        resetPeak();
        const bool ok = dewarp::dewarpPage(src.c_str(), dst.c_str(), options);
        const long peak = statusKiB("VmHWM:");

        // A cer of -1 marks a rate that was not measured, with --only-dewarp or a failed dewarp;
        // the matching ocr time then stays 0.
        double ocr0 = 0, ocr1 = 0, cer0 = -1, cer1 = -1;
        if (!onlyDewarp) {
            // The dewarped page is only read when dewarpPage succeeded, since dst may not have
            // been written otherwise.
            cer0 = texterrors::characterErrorRate(readText(src, &ocr0), truth);
            if (ok)
                cer1 = texterrors::characterErrorRate(readText(dst, &ocr1), truth);
        }
        std::printf("%-7s %6d %5d | %6.2f %6.2f %6.2f %6.3f %6.2f %6.2f | %8lld %6.2f %6.2f | %7.1f "
                    "| %6.2f %6.2f %6.3f %6.3f%s\n",
                    c.name, t.parameters, t.spanCount, t.read, t.spans, t.fit, t.measure, t.remap,
                    t.write, stats.evaluations, stats.evaluationSeconds, stats.decompositionSeconds,
                    (peak - before) / 1024.0, ocr0, ocr1, cer0, cer1, ok ? "" : "  (dewarp failed)");
        // The ratios need cer0 > 0 to avoid dividing by zero. The fit share is taken over the sum
        // of the six stage times; the f and svd shares are taken over the fit time.
        if (!onlyDewarp && ok && cer0 > 0)
            std::printf("        ratios: cer dewarped/curved %.2f, ocr time dewarped/curved %.2f, "
                        "fit share of dewarp %.0f%%, f share of fit %.0f%%, svd share of fit %.0f%%\n",
                        cer1 / cer0, ocr1 / ocr0,
                        100 * t.fit / (t.read + t.spans + t.fit + t.measure + t.remap + t.write),
                        100 * stats.evaluationSeconds / t.fit, 100 * stats.decompositionSeconds / t.fit);
        // Flushing after each row shows every page's figures as soon as it is done, even when
        // stdout is a pipe.
        std::fflush(stdout);
    }
    return 0;
}
