// HTTP client benchmark: receiving a large body over loopback through
// HttpClient (into memory, into an open device, with performToFile, and with
// performToFile and a progress function) against reading the same answer
// with a plain blocking QTcpSocket, in the same run. Prints time per round
// and the ratio to the socket reference.
//
// Usage: bench_httpclient [--mib N] [--rounds N] [--quick]

#include "HttpClient.h"
#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using Request = LoopbackHttpServer::Request;
using Responder = LoopbackHttpServer::Responder;

// Best of rounds, in milliseconds.
double bestMs(int rounds, const std::function<qint64()>& body, qint64 expected)
{
    // Starts above any real time, so the first round always sets the best; only the fastest round
    // is kept, so one slow round does not count.
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The time covers everything the body does, such as making the client and opening the
        // file, not only the transfer.
        const qint64 got = body();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        // A wrong byte count ends the whole program with status 1, so no timing is printed for an
        // incomplete transfer; socketRead's -1 for a failed connection ends it here too.
        if (got != expected) {
            std::fprintf(stderr, "received %lld bytes, expected %lld\n", got, expected);
            std::exit(1);
        }
    }
    return best;
}

qint64 socketRead(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return -1;
    // The server's answer carries Connection: close, so the end of the body is found by the peer
    // closing, not by reading a length header.
    socket.write("GET /body HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray head;
    qint64 body = 0;
    // Each pass waits up to 5 seconds for more data; bytes already buffered are still read after a
    // failed wait, and 5 seconds of silence end the loop.
    while (socket.waitForReadyRead(5000) || socket.bytesAvailable()) {
        QByteArray chunk = socket.readAll();
        // Chunks gather in head until the blank line that ends the headers appears; the chunk that
        // completes it may already carry body bytes.
        if (!head.contains("\r\n\r\n")) {
            head += chunk;
            const int end = head.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            // Counts the body bytes behind the headers: e.g. a head of 4096 bytes with the blank
            // line at 180 gives 4096 - 180 - 4 = 3912.
            body += head.size() - end - 4;
        } else {
            body += chunk.size();
        }
        // Stops once the server has closed and nothing is left to read.
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
    }
    return body;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool quick = args.contains("--quick");
    int mib = quick ? 4 : 64;
    int rounds = quick ? 1 : 5;
    // Index 0 is the program itself, so only an option after it counts; a missing value reads as
    // 0.
    if (args.indexOf("--mib") > 0)
        mib = args.value(args.indexOf("--mib") + 1).toInt();
    if (args.indexOf("--rounds") > 0)
        rounds = args.value(args.indexOf("--rounds") + 1).toInt();

    QTemporaryDir dir;
    // Every round expects exactly mib MiB, 64 by default and 4 with --quick.
    const QByteArray body(mib * 1024 * 1024, 'x');
    LoopbackHttpServer server([&](const Request&, Responder& r) {
        r.respond("HTTP/1.1 200 OK", {"Connection: close"}, body);
    });
    if (!server.listen())
        return 1;

    // The plain socket runs first and is the divisor of every ratio below.
    const double socketMs = bestMs(rounds, [&] { return socketRead(server.port()); }, body.size());
    const double memoryMs = bestMs(rounds, [&] {
        HttpClient client;
        client.setRequest(server.url("/body"));
        // The benchmark reads a body of known size; answers of the program
        // itself are capped far lower.
        return qint64(client.performToBytes(body.size()).size());
    }, body.size());
    const double fileMs = bestMs(rounds, [&] {
        QFile file(dir.filePath("body.bin"));
        // Truncating each round keeps the file size that of this round alone, which is what the
        // size check compares.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        HttpClient client;
        client.setRequest(server.url("/body"));
        client.perform(&file);
        file.close();
        return QFileInfo(file.fileName()).size();
    }, body.size());

    const double toFileMs = bestMs(rounds, [&] {
        HttpClient client;
        client.setRequest(server.url("/body"));
        client.performToFile(dir.filePath("body2.bin"));
        return QFileInfo(dir.filePath("body2.bin")).size();
    }, body.size());
    // Reset inside each round, so the printed call count is that of the last round.
    qint64 reports = 0;
    const double progressMs = bestMs(rounds, [&] {
        HttpClient client;
        client.setRequest(server.url("/body"));
        reports = 0;
        client.setProgressFunction([&](const HttpClient::Progress&) {
            ++reports;
            return true;
        });
        client.performToFile(dir.filePath("body3.bin"));
        return QFileInfo(dir.filePath("body3.bin")).size();
    }, body.size());

    std::printf("%d MiB over loopback, best of %d rounds\n", mib, rounds);
    // Throughput from the best time: e.g. 64 MiB in 80 ms gives 64 / 80 * 1000 = 800 MiB/s.
    std::printf("  QTcpSocket reference      %8.1f ms  %7.0f MiB/s\n", socketMs, mib / socketMs * 1000);
    std::printf("  HttpClient into memory    %8.1f ms  ratio %.2f\n", memoryMs, memoryMs / socketMs);
    std::printf("  HttpClient into a file    %8.1f ms  ratio %.2f\n", fileMs, fileMs / socketMs);
    std::printf("  performToFile             %8.1f ms  ratio %.2f\n", toFileMs, toFileMs / socketMs);
    std::printf("  performToFile + progress  %8.1f ms  ratio %.2f  (%lld calls)\n", progressMs,
                progressMs / socketMs, static_cast<long long>(reports));
    return 0;
}
