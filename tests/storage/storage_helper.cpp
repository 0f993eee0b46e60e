// A child process for the project store's tests.
//   storage_helper write <project file name>
//     opens the project and stores one field after another, printing
//     "ok <n>" after each write has returned, until it is killed.
//   storage_helper open [attempts]
//     starts a new project and prints "opened" or "failed: <last error>";
//     with attempts, tries that many times (as every later save would).
//   storage_helper hold <project file name>
//     opens the project, prints "opened" and keeps it open until its
//     standard input ends or it is killed.
//   storage_helper create <project file name>
//     creates the project exclusively (it must not exist), prints "opened"
//     or "failed: <last error>", and keeps it open until its standard input
//     ends.
#include "OcrProjectDb.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("write")) {
        OcrProjectDb* store = OcrProjectDb::instance(false);
        if (!store->openProject(args.at(2))) {
            std::printf("failed: %s\n", qPrintable(store->lastError()));
            return 2;
        }
        for (int i = 0;; ++i) {
            if (!store->saveField(QStringLiteral("crash"), i, QStringLiteral("row %1").arg(i), i % 101)) {
                std::printf("failed: %s\n", qPrintable(store->lastError()));
                return 3;
            }
            std::printf("ok %d\n", i);
            std::fflush(stdout);
        }
    }
    if (args.size() >= 2 && args.at(1) == QLatin1String("open")) {
        const int attempts = args.size() >= 3 ? args.at(2).toInt() : 1;
        for (int i = 0; i < attempts; ++i) {
            OcrProjectDb* store = OcrProjectDb::instance(true);
            if (store->isOpen())
                std::printf("opened\n");
            else
                std::printf("failed: %s\n", qPrintable(store->lastError()));
        }
        OcrProjectDb::instance(false)->closeProject();
        return 0;
    }
    if (args.size() >= 3 && args.at(1) == QLatin1String("hold")) {
        OcrProjectDb* store = OcrProjectDb::instance(false);
        if (!store->openProject(args.at(2))) {
            std::printf("failed: %s\n", qPrintable(store->lastError()));
            return 2;
        }
        // A first write makes SQLite create the log files beside the project.
        store->saveField(QStringLiteral("held"), 0, QStringLiteral("x"), 1);
        std::printf("opened\n");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        store->closeProject();
        return 0;
    }
    if (args.size() >= 3 && args.at(1) == QLatin1String("create")) {
        OcrProjectDb* store = OcrProjectDb::instance(false);
        if (!store->openProject(args.at(2), OcrProjectDb::CreateOnly)) {
            std::printf("failed: %s\n", qPrintable(store->lastError()));
            std::fflush(stdout);
            return 2;
        }
        store->saveField(QStringLiteral("created"), 0, QStringLiteral("x"), 1);
        std::printf("opened\n");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        store->closeProject();
        return 0;
    }
    std::fprintf(stderr, "usage: storage_helper write <name> | open [attempts] | hold <name> | create <name>\n");
    return 1;
}
