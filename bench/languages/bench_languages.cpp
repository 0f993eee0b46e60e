// Language benchmark, each part against a reference in the same run:
// 1. OcrLangDb::searchKeys (installed-first order through the SQL function
//    "fvalid", which looks for a file per row) against the same query
//    ordered by English name only, on the catalogue's working copy.
// 2. A DownloadFileThread run (progress updates, MD5 check, copy into tdata)
//    against a bare HttpClient download of the same answer into a file.
//
// Usage: bench_languages [--rounds N] [--mib N] [--quick]

#include "DownloadFileThread.h"
#include "HttpClient.h"
#include "LoopbackHttpServer.h"
#include "OcrLangDb.h"
#include "Sqlite3DB.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

// Runs body the given number of times and returns the shortest wall time in milliseconds, so a
// slow first round or a passing stall does not count; with zero rounds the result stays 1e300.
double bestMs(int rounds, const std::function<void()>& body)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void benchSearch(int rounds)
{
    OcrLangDb langDb;
    int found = 0;
    // The empty key lists every row, and found keeps that count for the printed heading.
    const double withFvalid = bestMs(rounds, [&] { found = langDb.searchKeys(QString()).size(); });
    const double filtered = bestMs(rounds, [&] { langDb.searchKeys("ger"); });

    // Opens the same working copy directly, so the reference query reads the same rows as
    // searchKeys, only without the installed-first ordering.
    Sqlite3DB reference;
    reference.open(OcrLangDb::workingCopyPath(), QByteArray(), Sqlite3DB::OpenReadWrite);
    const double plain = bestMs(rounds, [&] {
        Sqlite3Row row = reference.query(Sqlite3Stmt("select file from tdata order by eng asc"));
        // Steps through every row and reads its text, so the reference does the row work that a
        // search returning keys must also do.
        while (row.next())
            row.getText(0);
    });
    std::printf("catalogue search, %d keys, best of %d\n", found, rounds);
    std::printf("  plain query by English name  %7.3f ms\n", plain);
    std::printf("  searchKeys(\"\")               %7.3f ms  ratio %.1f\n", withFvalid, withFvalid / plain);
    std::printf("  searchKeys(\"ger\")            %7.3f ms  ratio %.1f\n", filtered, filtered / plain);
}

void benchDownload(int rounds, int mib, const QString& tdata)
{
    // The body is mib MiB of the low byte of i * 31, e.g. byte 9 is 279, which wraps to 23, so its
    // content does not repeat within a short stretch.
    QByteArray body(mib * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 31);
    const QByteArray md5 = QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex();
    // Every request gets the same answer, with the body's hex MD5 in the X-MD5SUM header.
    LoopbackHttpServer server([&](const Request&, Responder& r) {
        r.respond("HTTP/1.1 200 OK", {"X-MD5SUM: " + md5}, body);
    });
    // Without a listening server the download part prints nothing at all.
    if (!server.listen())
        return;

    QTemporaryDir scratch;
    const double bare = bestMs(rounds, [&] {
        QFile file(scratch.filePath("bare.bin"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        HttpClient client;
        client.setRequest(server.url("/tdata.php?k=fra"));
        client.perform(&file);
    });
    int updates = 0;
    const double thread = bestMs(rounds, [&] {
        // The previous round's file is removed first, so each round writes a new file into tdata.
        QFile::remove(tdata + "/fra.traineddata");
        DownloadFileThread download;
        download.setDownloadUrl(QString::fromUtf8(server.url("/tdata.php?k=fra")));
        download.setSavePath(tdata + "/fra.traineddata");
        // The count is reset each round, so the printed number of progress signals comes from the
        // last round only.
        updates = 0;
        QObject::connect(&download, &DownloadFileThread::progressUpdate, [&] { ++updates; });
        download.start();
        download.wait();
        if (download.hasErr())
            std::fprintf(stderr, "download failed: %s\n", qPrintable(download.lastErr()));
    });
    std::printf("download of %d MiB over loopback, best of %d\n", mib, rounds);
    std::printf("  bare HttpClient into a file  %8.1f ms\n", bare);
    std::printf("  DownloadFileThread           %8.1f ms  ratio %.2f  (%d progress signals)\n", thread,
                thread / bare, updates);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    int rounds = quick ? 2 : 20;
    int mib = quick ? 2 : 32;
    if (args.indexOf("--rounds") > 0)
        rounds = args.value(args.indexOf("--rounds") + 1).toInt();
    if (args.indexOf("--mib") > 0)
        mib = args.value(args.indexOf("--mib") + 1).toInt();

    // HOME and TMPDIR point at a throwaway folder before OcrLangDb is constructed, so that any
    // paths it derives from them fall inside that folder.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("TMPDIR", QFile::encodeName(home.path()));
    OcrLangDb langDb;
    // An empty file under the eng language path gives at least one row whose file exists for the
    // installed-first ordering.
    QFile eng(langDb.langFilePath("eng"));
    eng.open(QIODevice::WriteOnly);
    eng.close();

    benchSearch(rounds);
    // The download uses a quarter of the rounds and at least one: 20 rounds give 5, and the quick
    // 2 give 2 / 4 = 0, raised to 1.
    benchDownload(std::max(1, rounds / 4), mib, langDb.tdataPath());
    return 0;
}
