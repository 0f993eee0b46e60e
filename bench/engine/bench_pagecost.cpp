// Where one page's recognition run spends its CPU, step by step, against the
// engine alone on the original file (page mode 6, as the tesseract program
// with --psm 6 reads it).
//
// For each file: engine start (language data loaded), the working image
// without and with the orientation and skew measures, the engine on the
// working image and on the original. The engine reads the working image as
// the recognition run does: a page handed over in memory (column "as":
// mem) as it is, any other from the working JPEG (jpg). CPU times of this thread; run it with
// OMP_THREAD_LIMIT=1 in the environment (libgomp reads it when it loads).
//
// Usage: bench_pagecost [--tessdata DIR] FILE...

#include "ImageNormalize.h"
#include "PageUpright.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <ctime>
#include <cstdio>

namespace {

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

size_t textSize(const TesseractResults& results)
{
    size_t n = 0;
    for (const auto& block : results) {
        if (const auto* words = dynamic_cast<const TesseractBlockResult*>(block.get())) {
            for (const TesseractWord& word : words->words)
                n += word.text.size();
        }
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QByteArray tessdata("/usr/share/tesseract-ocr/5/tessdata");
    const int at = args.indexOf(QStringLiteral("--tessdata"));
    if (at >= 0 && at + 1 < args.size()) {
        tessdata = QFile::encodeName(args.at(at + 1));
        args.removeAt(at + 1);
        args.removeAt(at);
    }
    std::printf("%-28s %8s %8s %8s %8s %8s %8s %12s %7s %7s %7s %7s %5s %4s\n", "file", "init ms", "work ms",
                "upr ms", "ocr ms", "orig ms", "ratio", "working", "ch ours", "ch orig", "osd ms", "skew ms", "turn",
                "as");
    for (const QString& file : args) {
        const QByteArray src = QFile::encodeName(file);
        const QByteArray work = src + "-pagecost.jpg";
        double t = threadCpuMs();
        { TessBaseApiPtr engine = initTessEngine(tessdata.constData(), "eng"); }
        const double initMs = threadCpuMs() - t;

        t = threadCpuMs();
        WorkingImageReport plain;
        make_working_image(src.constData(), work.constData(), false, false, 1, &plain, nullptr);
        const double workMs = threadCpuMs() - t;

        UprightRequest upright;
        upright.detectTurn = true;
        upright.straighten = true;
        upright.tdataPath = tessdata.toStdString();
        t = threadCpuMs();
        WorkingImageReport made;
        PixPtr asRead;
        make_working_image(src.constData(), work.constData(), false, false, 1, &made, &upright, &asRead);
        const double uprightMs = threadCpuMs() - t;

        std::string err;
        t = threadCpuMs();
        const TesseractResults ours =
            asRead ? tesseract_pix2html(tessdata.constData(), "eng", asRead.get(), &err)
                   : tesseract_img2html(tessdata.constData(), "eng", work.constData(), &err);
        const double ocrMs = threadCpuMs() - t;
        t = threadCpuMs();
        const TesseractResults orig = tesseract_img2html(tessdata.constData(), "eng", src.constData(), &err);
        const double origMs = threadCpuMs() - t;
        QFile::remove(QString::fromLocal8Bit(work));
        std::printf("%-28s %8.0f %8.0f %8.0f %8.0f %8.0f %8.2f %5dx%-6d %7zu %7zu %7.0f %7.0f %5d %4s\n",
                    qPrintable(QFileInfo(file).fileName()), initMs, workMs, uprightMs, ocrMs, origMs,
                    (uprightMs + ocrMs) / origMs, made.width, made.height, textSize(ours), textSize(orig),
                    made.upright.orientationMs, made.upright.skewMs, made.upright.quarterTurns,
                    made.handedOver ? "mem" : "jpg");
        std::fflush(stdout);
    }
    return 0;
}
