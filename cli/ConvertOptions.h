#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What one run of the command-line converter was asked to do.
struct ConvertOptions
{
    QStringList inputs;      // paths as given; "-" reads stdin: an image or PDF, else a list of paths
    QString output;          // -o: a file (merged, list mode, one input), a folder (one file per source), "-" for stdout
    QString format;          // txt, html, docx, pdf, hocr, alto, csv or xlsx (aliases htm, xls, xml folded)
    QString mainlang;        // first language of --lang
    QStringList otherlangs;  // the rest, in order
    QString tessdata;        // --tessdata DIR
    bool dewarp = false;
    bool tables = false;
    bool noRotate = false;   // --no-rotate: pages are not turned upright by detection
    bool merge = false;
    bool splitPdf = false;
    bool listMode = false;
    int fieldSpacing = 3;    // list-mode gap factor
    int jobs = 0;            // 0: the image list's own pool sizing
    QString pages;           // --pages RANGE, as PageRange writes it; empty for every page
    QString project;         // --project NAME
    int pageTimeout = -1;    // --page-timeout SECONDS; 0 no limit, -1 the image list's own choice
    bool json = false;
    bool quiet = false;
    bool resume = false;       // --resume: go on with an existing --project, keeping its finished pages
    bool skipExisting = false; // --skip-existing: sources whose output file is there are not converted
    int shardIndex = 0;        // --shard K/N: this process takes share K (0 <= K < N) of the pages
    int shardCount = 1;        //   ... of N; 1 for all pages

    bool sharded() const { return shardCount > 1; }

    bool toStdout() const { return output == QLatin1String("-"); }
};

// Outcome of reading the command line.
enum class ParseOutcome { Run, Help, Version, ListLangs, UsageError };

// Reads the arguments (the program name first). On a usage error, *error
// names what is wrong; for Help and Version, *text is what to print. For
// ListLangs, options->tessdata holds --tessdata (the caller lists the
// languages, which needs the folders).
// expandInputs, when given, turns the INPUT list into the files meant
// before the rules between the options are checked (the program replaces
// "-" by what standard input holds, so that one image there counts as one
// input); false from it, with its *error, is a usage error.
using InputExpander = std::function<bool(QStringList* inputs, QString* error)>;
ParseOutcome parseConvertOptions(const QStringList& arguments, ConvertOptions* options,
                                 QString* error, QString* text,
                                 const InputExpander& expandInputs = InputExpander());

// Exit statuses of the converter.
enum ExitStatus {
    ExitAllRecognised = 0,
    ExitSomeFailed = 1,
    ExitUsage = 2,
    ExitInterrupted = 130, // 128 + SIGINT, as shells report a Ctrl+C
};
