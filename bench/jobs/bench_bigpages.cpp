// Peak memory of one recognition of a large page, for pages of 10, 50 and
// 144 megapixels, each through a fresh image list in a child process.
// Prints the growth of the peak resident set (VmHWM over the resident set
// before the run), the estimate the image list admits the run with, and
// both against the 300 MiB per worker the pool sizing budgets; and the
// growth that the image normalisation alone causes (another child), so that
// the share of the recognition engine shows.
//
// Recognition runs with one OpenMP thread; libgomp reads OMP_THREAD_LIMIT
// when it loads, so the program restarts itself once with it set.
//
// Usage: bench_bigpages [--quick]   (quick: the 10-megapixel page only)
//        bench_bigpages --draw MEGAPIXELS FOLDER   (draws one page and keeps it)

#include "DrawnPages.h"
#include "OneOmpThread.h"
#include "ProcessFigures.h"
#include "TestProfile.h"

#include "ImageNormalize.h"
#include "MemoryAdmission.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "OcrProjectDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr double kWorkerBudgetMiB = 300.0;

// A square grey page of about megapixels million pixels with twenty lines
// of text in letters a fiftieth of the page's side high, as a very large
// scan or photograph of a page would give.
QString drawPage(const QString& dir, int megapixels)
{
    const int side = int(std::lround(std::sqrt(megapixels * 1e6)));
    drawnpages::PageStyle style;
    style.width = style.height = side;
    style.pixelSize = side / 50;
    style.lineSpacing = 2.0;
    style.margin = side / 12;
    QStringList lines;
    for (int l = 0; l < 20; ++l)
        lines << QStringLiteral("Invoice %1 of the coffee company, total amount %2 EUR").arg(l + 1).arg(42 * (l + 1));
    const QString path = QStringLiteral("%1/page%2mp.png").arg(dir).arg(megapixels);
    drawnpages::drawPage(lines, style).save(path);
    return path;
}

// Child: one page through a fresh image list; prints "key value" lines.
int childMemory(const QString& page)
{
    if (!OcrProjectDb::instance(false)->openProject(QString()))
        return 1;
    OcrImgModel model;
    const long baseline = statusKiB("VmRSS:");
    QEventLoop loop;
    QObject::connect(&model, &OcrImgModel::allFinished, &loop, [&] {
        if (model.total() == 1)
            loop.quit();
    });
    ImgUrlInputItem in;
    in.src = in.orgSrc = QUrl::fromLocalFile(page).toString();
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &model, [&] { model.addItems({in}); });
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long peak = statusKiB("VmHWM:");
    OcrImgItem* item = model.item(0);
    if (!item->isSuc())
        std::fprintf(stderr, "recognition failed: %s\n", qPrintable(item->errStr()));
    std::printf("baseline_kib %ld\npeak_kib %ld\nseconds %.2f\nok %d\n", baseline, peak, seconds,
                item->isSuc() ? 1 : 0);
    OcrProjectDb::instance(false)->closeProject();
    return 0;
}

// Child: the image normalisation of one page alone; prints "key value" lines.
int childNormalise(const QString& page)
{
    QTemporaryDir dir;
    const long baseline = statusKiB("VmRSS:");
    std::string err;
    const bool ok = tesseract_transimg(QFile::encodeName(page).constData(),
                                       QFile::encodeName(dir.filePath(QStringLiteral("work.jpg"))).constData(),
                                       false, false, &err);
    if (!ok)
        std::fprintf(stderr, "normalisation failed: %s\n", err.c_str());
    std::printf("baseline_kib %ld\npeak_kib %ld\nok %d\n", baseline, statusKiB("VmHWM:"), ok ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ensureOneOmpThread(argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool isChild = argc > 1 && std::strncmp(argv[1], "--child-", 8) == 0;
    std::unique_ptr<TestProfile> profile = isChild ? nullptr : std::make_unique<TestProfile>(QStringLiteral("bench-bigpages"));
    if (profile)
        profile->useTmpAsRuntimeDir();
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("img2text.*.debug=false"));
    const QStringList args = app.arguments();
    if (isChild && args.size() == 3)
        return args.at(1) == QStringLiteral("--child-normalise") ? childNormalise(args.at(2)) : childMemory(args.at(2));
    // Draws one page into a folder and keeps it, to look into one size alone.
    if (args.size() == 4 && args.at(1) == QStringLiteral("--draw")) {
        std::printf("%s\n", qPrintable(drawPage(args.at(3), args.at(2).toInt())));
        return 0;
    }

    const QList<int> sizes = args.contains(QStringLiteral("--quick")) ? QList<int>{10} : QList<int>{10, 50, 144};
    std::printf("peak memory of one recognition (plain), OMP_THREAD_LIMIT=%s\n", std::getenv("OMP_THREAD_LIMIT"));
    std::printf("%6s  %12s  %10s  %12s  %10s  %10s  %8s  %12s\n", "pixels", "peak growth", "process", "estimate",
                "est./peak", "peak/300M", "seconds", "normalising");
    bool failed = false;
    for (int mp : sizes) {
        const QString page = drawPage(profile->filesDir(), mp);
        const qint64 pixels = MemoryAdmission::pixelCount(page);
        const double estimate = MemoryAdmission::estimatePageBytes(pixels) / 1048576.0;
        const ChildFigures values = runChildFigures({QStringLiteral("--child-memory"), page});
        const ChildFigures normalising = runChildFigures({QStringLiteral("--child-normalise"), page});
        QFile::remove(page);
        if (values.empty() || values.at(QStringLiteral("ok")) != 1.0) {
            std::fprintf(stderr, "%d-megapixel page failed\n", mp);
            failed = true;
            continue;
        }
        const double base = values.at(QStringLiteral("baseline_kib")) / 1024.0;
        const double peak = values.at(QStringLiteral("peak_kib")) / 1024.0;
        double normalisingGrowth = -1;
        if (!normalising.empty() && normalising.at(QStringLiteral("ok")) == 1.0)
            normalisingGrowth = (normalising.at(QStringLiteral("peak_kib")) - normalising.at(QStringLiteral("baseline_kib"))) / 1024.0;
        std::printf("%4d MP  %8.0f MiB  %6.0f MiB  %8.0f MiB  %10.2f  %10.2f  %8.1f  %8.0f MiB\n", mp, peak - base, peak,
                    estimate, estimate / (peak - base), (peak - base) / kWorkerBudgetMiB,
                    values.at(QStringLiteral("seconds")), normalisingGrowth);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
