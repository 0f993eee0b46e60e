/*
 * Turns the convert command's arguments into a ConvertOptions and says what the caller should do
 * next: run, print help or the version, list languages, or stop with a usage error.
 * parseConvertOptions builds a Parser, a QCommandLineParser that holds its own option objects, and
 * answers help, version and --list-langs before any other check. It then copies the flags, reads
 * the shard from --shard or else from the scheduler's environment, checks each numeric range, and
 * expands the inputs. chooseFormat and checkCombinations run last, in that order, and combinations
 * may still turn on merge, listMode and splitPdf. Each helper writes into the options only on
 * success, so a failure leaves the caller's defaults in place.
 */
#include "ConvertOptions.h"

#include "PageRange.h"

#include "ProductInfo.h"

#include <tesseract/baseapi.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The canonical format names, split by kind. A name in kListFormats switches list mode on in
// checkCombinations, and isKnownFormat accepts a name from either list.
const QStringList kFilesFormats = {QStringLiteral("txt"),  QStringLiteral("html"), QStringLiteral("docx"),
                                   QStringLiteral("pdf"),  QStringLiteral("hocr"), QStringLiteral("alto")};
const QStringList kListFormats = {QStringLiteral("csv"), QStringLiteral("xlsx")};

// The export's own aliases fold into the format names offered.
QString canonicalFormat(QString format)
{
    // Lowercased first, so "HTM" and "XLS" fold as well. Any other string comes back only
    // lowercased: "TXT" gives "txt", and an empty suffix stays empty, which isKnownFormat then
    // rejects.
    format = format.toLower();
    if (format == QLatin1String("htm"))
        return QStringLiteral("html");
    if (format == QLatin1String("xls"))
        return QStringLiteral("xlsx");
    // ALTO files are XML files.
    if (format == QLatin1String("xml"))
        return QStringLiteral("alto");
    return format;
}

// Expects a name that has already passed through canonicalFormat. "htm" on its own is not in
// either list.
bool isKnownFormat(const QString& format)
{
    return kFilesFormats.contains(format) || kListFormats.contains(format);
}

// Language keys name files in a language data folder: only letters, digits,
// "_" and "-" so that a key can never reach outside that folder.
bool isValidLanguageKey(const QString& key)
{
    // Built once, because it is static. The anchors make the whole key match and "+" needs at
    // least one character, so "" fails, and so does "../eng" on its "." and "/".
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(key).hasMatch();
}

const char kDescription[] =
    "Converts images and PDF documents to text with the same recognition as the window.\n"
    "\n"
    "INPUT is an image (jpg, jpeg, jpe, jfif, jif, jfi, png, bmp, tif, tiff, any letter case),\n"
    "a PDF document, or a folder (taken recursively, in file-name order). \"-\" reads standard\n"
    "input: an image or PDF document when its first bytes are one (PNG, JPEG, TIFF, BMP, PDF),\n"
    "otherwise one path per line.\n"
    "OUTPUT is exactly the file named with --merge, in list mode (csv, xlsx) and with a single\n"
    "INPUT that is not a folder, whatever the format; else (or when OUTPUT is a folder or ends\n"
    "with \"/\") a folder that gets one file per source. \"-o -\" writes merged text (or\n"
    "hOCR or ALTO, whose dewarped pages then name no page image) to standard output.\n"
    "-q prints nothing but errors: no progress and none of the engine's own messages.\n"
    "\n"
    "Exit status: 0 every page recognised, 1 some pages or the output failed, or a page\n"
    "was recognised with a warning (a file cut short, a page read at a reduced size)\n"
    "(each is printed with its reason), 2 usage error, 130 stopped by Ctrl+C.\n"
    "A second Ctrl+C abandons the pages still being recognised.";

// Keeps the parser and its option objects together so that later code can ask isSet and value of
// the same objects. Help and version are plain options rather than the parser's built-in ones, so
// parse() returns and parseConvertOptions answers them itself.
struct Parser
{
    QCommandLineParser p;
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Where the result goes (\"-\": standard output)."),
                              QStringLiteral("OUTPUT")};
    QCommandLineOption lang{{QStringLiteral("l"), QStringLiteral("lang")},
                            QStringLiteral("Languages, main first, joined by \"+\" (default: eng)."),
                            QStringLiteral("LANGS")};
    QCommandLineOption tessdata{QStringLiteral("tessdata"),
                                QStringLiteral("A further folder of *.traineddata files "
                                               "(also $TESSDATA_PREFIX)."),
                                QStringLiteral("DIR")};
    QCommandLineOption dewarp{QStringLiteral("dewarp"), QStringLiteral("Straighten curved, photographed pages.")};
    QCommandLineOption tables{QStringLiteral("tables"), QStringLiteral("Detect ruled tables.")};
    QCommandLineOption noRotate{QStringLiteral("no-rotate"),
                                QStringLiteral("Do not turn pages that lie sideways or upside down "
                                               "upright (crooked pages are still straightened).")};
    QCommandLineOption format{{QStringLiteral("f"), QStringLiteral("format")},
                              QStringLiteral("txt, html, docx, pdf (searchable: the page images with the text "
                                             "on its words), hocr, alto (ALTO XML), csv or xlsx (default: OUTPUT's "
                                             "extension, else txt)."),
                              QStringLiteral("FORMAT")};
    QCommandLineOption merge{QStringLiteral("merge"), QStringLiteral("Write all pages into one file.")};
    QCommandLineOption splitPdf{QStringLiteral("split-pdf"),
                                QStringLiteral("One file per PDF page instead of one per document.")};
    QCommandLineOption listMode{QStringLiteral("list-mode"),
                                QStringLiteral("One row of text fields per page (csv or xlsx; "
                                               "default xlsx).")};
    QCommandLineOption fieldSpacing{QStringLiteral("field-spacing"),
                                    QStringLiteral("List mode: gap, in line heights, that starts a "
                                                   "new field (0-100, default 3)."),
                                    QStringLiteral("N")};
    QCommandLineOption jobs{{QStringLiteral("j"), QStringLiteral("jobs")},
                            QStringLiteral("Pages recognised at once (default: by processors and "
                                           "memory)."),
                            QStringLiteral("N")};
    QCommandLineOption pages{QStringLiteral("pages"),
                             QStringLiteral("Only these pages of each PDF or multi-page TIFF "
                                            "document, e.g. 1-3,7 or 5- (default: all)."),
                             QStringLiteral("RANGE")};
    QCommandLineOption project{QStringLiteral("project"),
                               QStringLiteral("Also keep the work in the encrypted project NAME, "
                                              "listed in the window's Recent Projects."),
                               QStringLiteral("NAME")};
    QCommandLineOption pageTimeout{QStringLiteral("page-timeout"),
                                   QStringLiteral("Stop recognising a page after SECONDS and count it as "
                                                  "failed; 0: no limit (default: ten times the median "
                                                  "page so far, at least 60 s; 300 s until a page is "
                                                  "done)."),
                                   QStringLiteral("SECONDS")};
    QCommandLineOption resume{QStringLiteral("resume"),
                              QStringLiteral("With --project NAME: go on with the project if it exists, "
                                             "keeping its finished pages and recognising the rest.")};
    QCommandLineOption skipExisting{QStringLiteral("skip-existing"),
                                    QStringLiteral("Leave out sources whose output file is already in "
                                                   "OUTPUT (one file per source).")};
    QCommandLineOption shard{QStringLiteral("shard"),
                             QStringLiteral("Take share K of N (0 <= K < N) of the pages, by the sorted "
                                            "source list (default: $SLURM_ARRAY_TASK_ID of "
                                            "$SLURM_ARRAY_TASK_COUNT, or $JOB_COMPLETION_INDEX of "
                                            "$IMG2TEXT_SHARD_COUNT)."),
                             QStringLiteral("K/N")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("One JSON object per page on standard output.")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Print errors only (no progress, no engine messages).")};
    QCommandLineOption listLangs{QStringLiteral("list-langs"),
                                 QStringLiteral("List the installed languages, one per line (with "
                                                "--tessdata, that folder's too).")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and the engine's.")};

    // The members are built before this body runs, so addOptions registers finished options. Each
    // of the 23 members is listed here.
    Parser()
    {
        p.setApplicationDescription(QString::fromLatin1(kDescription));
        p.addOptions({output, lang, tessdata, dewarp, tables, noRotate, format, merge, splitPdf, listMode,
                      fieldSpacing, jobs, pages, project, pageTimeout, resume, skipExisting, shard, json,
                      quiet, listLangs, help, version});
        p.addPositionalArgument(QStringLiteral("INPUT"),
                                QStringLiteral("Images, PDF documents, folders, or \"-\" (standard "
                                               "input)."),
                                QStringLiteral("INPUT..."));
    }
};

// The range is inclusive: readInt("0", 1, 256, ...) fails, and readInt("256", 1, 256, ...)
// succeeds. On failure *value is left untouched, so the default already in ConvertOptions
// survives.
bool readInt(const QString& text, int low, int high, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// Language list: "eng+deu" is main eng, other deu; empty parts are dropped.
bool readLanguages(const QString& text, ConvertOptions* o, QString* error)
{
    // SkipEmptyParts makes "eng++deu" read as eng and deu, while "+" alone leaves no key at all.
    // Duplicates are kept: "eng+eng" gives main eng and other eng. otherlangs may be empty.
    const QStringList keys = text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (keys.isEmpty()) {
        *error = QStringLiteral("no language in --lang \"%1\"").arg(text);
        return false;
    }
    for (const QString& key : keys) {
        if (!isValidLanguageKey(key)) {
            *error = QStringLiteral("invalid language name \"%1\"").arg(key);
            return false;
        }
    }
    o->mainlang = keys.first();
    o->otherlangs = keys.mid(1);
    return true;
}

// "K/N" with 0 <= K < N.
bool readShard(const QString& text, int* index, int* count)
{
    // N is read first because it sets K's upper bound: "2/4" reads n=4, then k within 0..3. "4/4"
    // fails on K, and "1/2/3" fails the size check. Nothing is written unless both parts pass.
    const QStringList parts = text.split(QLatin1Char('/'));
    int k = -1;
    int n = 0;
    if (parts.size() != 2 || !readInt(parts.at(1).trimmed(), 1, 1000000, &n)
        || !readInt(parts.at(0).trimmed(), 0, n - 1, &k))
        return false;
    *index = k;
    *count = n;
    return true;
}

// The share a scheduler gave this process when --shard is not given: a
// Slurm job array's task (its id counted from the array's first), or a
// Kubernetes Indexed Job's completion index with the count the job sets in
// IMG2TEXT_SHARD_COUNT. False, with *error, when what is there cannot be
// read; true without a change when there is nothing.
bool shardFromEnvironment(ConvertOptions* o, QString* error)
{
    // first is the array's lowest task id, 0 when not given. It is subtracted so that task ids
    // starting above zero become a 0-based share.
    QString index;
    QString count;
    QString source;
    int first = 0;
    // When both pairs of variables are set, this first pair wins and the second is never read.
    if (qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_ID") && qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_COUNT")) {
        index = qEnvironmentVariable("SLURM_ARRAY_TASK_ID");
        count = qEnvironmentVariable("SLURM_ARRAY_TASK_COUNT");
        source = QStringLiteral("SLURM_ARRAY_TASK_ID/SLURM_ARRAY_TASK_COUNT");
        if (qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_MIN")
            && !readInt(qEnvironmentVariable("SLURM_ARRAY_TASK_MIN"), 0, 1000000, &first)) {
            *error = QStringLiteral("SLURM_ARRAY_TASK_MIN is not a number");
            return false;
        }
    } else if (qEnvironmentVariableIsSet("JOB_COMPLETION_INDEX") && qEnvironmentVariableIsSet("IMG2TEXT_SHARD_COUNT")) {
        index = qEnvironmentVariable("JOB_COMPLETION_INDEX");
        count = qEnvironmentVariable("IMG2TEXT_SHARD_COUNT");
        source = QStringLiteral("JOB_COMPLETION_INDEX/IMG2TEXT_SHARD_COUNT");
    } else {
        // No scheduler variables at all is not an error. shardIndex and shardCount keep whatever
        // they held.
        return true;
    }
    // The id is shifted by first, and the count is handed to readShard unparsed so that it is
    // checked there. For example, MIN 5, ID 7 and COUNT 4 give "2/4". An id below first fails, and
    // the error quotes the raw values.
    int k = 0;
    if (!readInt(index.trimmed(), 0, 1000000, &k) || k < first
        || !readShard(QStringLiteral("%1/%2").arg(k - first).arg(count.trimmed()), &o->shardIndex, &o->shardCount)) {
        *error = QStringLiteral("%1 is \"%2/%3\", not a share K/N with 0 <= K < N").arg(source, index, count);
        return false;
    }
    return true;
}

// The format from -f, else from OUTPUT's extension when it names one, else
// xlsx in list mode and txt otherwise.
bool chooseFormat(const Parser& ps, ConvertOptions* o, QString* error)
{
    // An explicit -f beats OUTPUT's extension. An unknown name is reported in the user's own
    // spelling, not the lowercased one.
    if (ps.p.isSet(ps.format)) {
        o->format = canonicalFormat(ps.p.value(ps.format));
        if (!isKnownFormat(o->format)) {
            *error = QStringLiteral("unknown format \"%1\" (txt, html, docx, pdf, hocr, alto, csv or xlsx)")
                         .arg(ps.p.value(ps.format));
            return false;
        }
        return true;
    }
    // "report.HTM" gives html. Standard output and unknown suffixes such as ".dat" fall back to
    // the default. At this point listMode reflects only --list-mode, because checkCombinations has
    // not yet run.
    const QString suffix = canonicalFormat(QFileInfo(o->output).suffix());
    if (!o->toStdout() && isKnownFormat(suffix))
        o->format = suffix;
    else
        o->format = o->listMode ? QStringLiteral("xlsx") : QStringLiteral("txt");
    return true;
}

// -o FILE with a single INPUT that is not a folder (a file, or "-" left
// for standard input to fill) names
// the one file to write, whatever its extension; an OUTPUT that is a folder
// or ends with "/" stays a folder of one file per source.
bool writesOneFile(const ConvertOptions& o)
{
    // Only one input with a real output path can name a single file. Standard output and an empty
    // OUTPUT never do.
    if (o.inputs.size() != 1 || o.output.isEmpty() || o.toStdout())
        return false;
    // A trailing "/" marks a folder even when it does not exist yet, and an existing folder counts
    // without the slash.
    if (o.output.endsWith(QLatin1Char('/')) || QFileInfo(o.output).isDir())
        return false;
    // "-" counts as one file. A folder input stands for many sources, so it keeps folder output.
    return o.inputs.first() == QLatin1String("-") || !QFileInfo(o.inputs.first()).isDir();
}

// Rules between the options, each failing with what is wrong.
bool checkCombinations(ConvertOptions* o, QString* error)
{
    // The order of these checks matters. Flags that are forced on (list mode, merge, splitPdf) are
    // set before the checks that read them, and the single-file merge is held back for shard and
    // skip-existing runs so that their later checks do not trip on it.
    if (o->inputs.isEmpty()) {
        *error = QStringLiteral("no input: give image files, PDF documents, folders or \"-\"");
        return false;
    }
    // OUTPUT may be left out only when --json or --project gives the results somewhere else to go.
    if (o->output.isEmpty() && !o->json && o->project.isEmpty()) {
        *error = QStringLiteral("no output: give -o OUTPUT (or --json, or --project NAME)");
        return false;
    }
    // A csv or xlsx format switches list mode on even without --list-mode. --list-mode together
    // with any other format is an error.
    if (kListFormats.contains(o->format))
        o->listMode = true;
    else if (o->listMode) {
        *error = QStringLiteral("--list-mode writes csv or xlsx, not %1").arg(o->format);
        return false;
    }
    if (o->toStdout()) {
        // Formats that are text: standard output takes them as a stream.
        if (o->format != QLatin1String("txt") && o->format != QLatin1String("hocr")
            && o->format != QLatin1String("alto")) {
            *error = QStringLiteral("-o - writes text, hocr or alto only, not %1").arg(o->format);
            return false;
        }
        if (o->json) {
            *error = QStringLiteral("--json and -o - would both write to standard output");
            return false;
        }
        // Standard output is one stream, so everything written there is merged.
        o->merge = true;
    }
    if (o->splitPdf && (o->merge || o->listMode)) {
        *error = QStringLiteral("--split-pdf applies only to one file per source (without --merge "
                                "or list mode)");
        return false;
    }
    // List mode counts as merged. Its splitPdf clash was already caught just above by the explicit
    // listMode test.
    if (o->listMode)
        o->merge = true; // list mode always makes one sheet
    // Merge is implied only for a plain run. Sharded and skip-existing runs would otherwise fail
    // their merge checks further down.
    if (!o->merge && !o->splitPdf && !o->sharded() && !o->skipExisting && writesOneFile(*o))
        o->merge = true; // one source, one file: exactly the one named
    if (!o->output.isEmpty() && !o->toStdout()) {
        // Both sides are absolute, cleaned paths, so "./a.png" and "a.png" compare equal in the
        // input loop below.
        const QFileInfo target(QDir::cleanPath(QFileInfo(o->output).absoluteFilePath()));
        if (o->merge && target.isDir()) {
            *error = QStringLiteral("%1 is a folder; --merge and list mode write one file").arg(o->output);
            return false;
        }
        // "-" is skipped because standard input has no path that could be overwritten.
        for (const QString& input : qAsConst(o->inputs)) {
            if (input != QLatin1String("-")
                && QDir::cleanPath(QFileInfo(input).absoluteFilePath()) == target.filePath()) {
                *error = QStringLiteral("%1 is an input; the output would replace it").arg(o->output);
                return false;
            }
        }
        // A target that does not exist yet passes here. Only an existing plain file blocks
        // one-file-per-source output.
        if (!o->merge && target.exists() && !target.isDir()) {
            *error = QStringLiteral("%1 is a file; one file per source needs a folder (or --merge)")
                         .arg(o->output);
            return false;
        }
    }
    if (o->resume && o->project.isEmpty()) {
        *error = QStringLiteral("--resume goes on with a --project NAME (without one, --skip-existing "
                                "leaves out the sources already converted)");
        return false;
    }
    if (o->sharded() && (o->merge || o->listMode)) {
        *error = QStringLiteral("--shard writes one file per source or page, not --merge or list mode");
        return false;
    }
    if (o->sharded() && !o->project.isEmpty()) {
        *error = QStringLiteral("--shard and --project: shards share no project; give each shard its own "
                                "run without --project");
        return false;
    }
    // Set after the split-pdf check above, so sharding never trips that rule itself.
    if (o->sharded())
        o->splitPdf = true; // a document's pages may fall to several shards
    if (o->skipExisting && (o->merge || o->output.isEmpty() || o->toStdout())) {
        *error = QStringLiteral("--skip-existing needs -o OUTPUT with one file per source (not --merge, "
                                "list mode or standard output)");
        return false;
    }
    // project stays null unless --project was given, so a null name passes. A name that was given
    // but is blank, such as " ", is rejected, and so are "." and "..".
    if (o->project == QLatin1String(".") || o->project == QLatin1String("..")
        || (!o->project.isNull() && o->project.trimmed().isEmpty())) {
        *error = QStringLiteral("invalid project name \"%1\"").arg(o->project);
        return false;
    }
    return true;
}

} // namespace

// Outcomes are decided in a fixed order: a parse error first, then help, version and list-langs.
// So "-h" answers with help even when other options are invalid, as long as they parse.
ParseOutcome parseConvertOptions(const QStringList& arguments, ConvertOptions* o, QString* error,
                                 QString* text, const InputExpander& expandInputs)
{
    Parser ps;
    if (!ps.p.parse(arguments)) {
        *error = ps.p.errorText();
        return ParseOutcome::UsageError;
    }
    if (ps.p.isSet(ps.help)) {
        *text = ps.p.helpText();
        return ParseOutcome::Help;
    }
    if (ps.p.isSet(ps.version)) {
        *text = QStringLiteral("img2text-convert %1\nTesseract %2\n")
                    .arg(QString::fromLatin1(kProductVersion),
                         QString::fromLatin1(tesseract::TessBaseAPI::Version()));
        return ParseOutcome::Version;
    }
    // Listing languages needs only --tessdata. Nothing else is read or checked on this path.
    if (ps.p.isSet(ps.listLangs)) {
        o->tessdata = ps.p.value(ps.tessdata);
        if (ps.p.isSet(ps.tessdata) && !QFileInfo(o->tessdata).isDir()) {
            *error = QStringLiteral("--tessdata: no folder %1").arg(o->tessdata);
            return ParseOutcome::UsageError;
        }
        return ParseOutcome::ListLangs;
    }

    o->inputs = ps.p.positionalArguments();
    o->output = ps.p.value(ps.output);
    o->tessdata = ps.p.value(ps.tessdata);
    o->dewarp = ps.p.isSet(ps.dewarp);
    o->tables = ps.p.isSet(ps.tables);
    o->noRotate = ps.p.isSet(ps.noRotate);
    o->merge = ps.p.isSet(ps.merge);
    o->splitPdf = ps.p.isSet(ps.splitPdf);
    o->listMode = ps.p.isSet(ps.listMode);
    o->json = ps.p.isSet(ps.json);
    o->quiet = ps.p.isSet(ps.quiet);
    // Assigned only when given, which keeps project null otherwise; the blank-name check in
    // checkCombinations relies on that.
    if (ps.p.isSet(ps.project))
        o->project = ps.p.value(ps.project);
    o->resume = ps.p.isSet(ps.resume);
    o->skipExisting = ps.p.isSet(ps.skipExisting);
    // An explicit --shard overrides the scheduler's environment, and an invalid --shard is an
    // error rather than a fallback to it.
    if (ps.p.isSet(ps.shard)) {
        if (!readShard(ps.p.value(ps.shard), &o->shardIndex, &o->shardCount)) {
            *error = QStringLiteral("--shard wants K/N with 0 <= K < N, not \"%1\"").arg(ps.p.value(ps.shard));
            return ParseOutcome::UsageError;
        }
    } else if (!shardFromEnvironment(o, error)) {
        return ParseOutcome::UsageError;
    }

    // Without -l the main language is eng and there are no others.
    if (!readLanguages(ps.p.isSet(ps.lang) ? ps.p.value(ps.lang) : QStringLiteral("eng"), o, error))
        return ParseOutcome::UsageError;
    // Each numeric option goes through readInt. -j accepts 1 to 256, and --page-timeout accepts 0
    // to 604800 s (7*24*3600, one week).
    if (ps.p.isSet(ps.jobs) && !readInt(ps.p.value(ps.jobs), 1, 256, &o->jobs)) {
        *error = QStringLiteral("-j wants a number of workers from 1 to 256, not \"%1\"")
                     .arg(ps.p.value(ps.jobs));
        return ParseOutcome::UsageError;
    }
    if (ps.p.isSet(ps.fieldSpacing)
        && !readInt(ps.p.value(ps.fieldSpacing), 0, 100, &o->fieldSpacing)) {
        *error = QStringLiteral("--field-spacing wants a number from 0 to 100, not \"%1\"")
                     .arg(ps.p.value(ps.fieldSpacing));
        return ParseOutcome::UsageError;
    }
    if (ps.p.isSet(ps.pageTimeout)
        && !readInt(ps.p.value(ps.pageTimeout), 0, 7 * 24 * 3600, &o->pageTimeout)) {
        *error = QStringLiteral("--page-timeout wants a number of seconds (0 for no limit), not \"%1\"")
                     .arg(ps.p.value(ps.pageTimeout));
        return ParseOutcome::UsageError;
    }
    if (ps.p.isSet(ps.pages)) {
        PageRange range;
        QString why;
        if (!PageRange::parse(ps.p.value(ps.pages), &range, &why)) {
            *error = QStringLiteral("--pages: %1").arg(why);
            return ParseOutcome::UsageError;
        }
        // The parsed range's own text is stored, not the raw argument.
        o->pages = range.text();
    }
    if (ps.p.isSet(ps.tessdata) && !QFileInfo(o->tessdata).isDir()) {
        *error = QStringLiteral("--tessdata: no folder %1").arg(o->tessdata);
        return ParseOutcome::UsageError;
    }
    // The expander is optional; an empty function is skipped. It runs before chooseFormat and
    // checkCombinations so that writesOneFile counts the expanded inputs.
    if (expandInputs && !expandInputs(&o->inputs, error))
        return ParseOutcome::UsageError;
    // chooseFormat must come first, because checkCombinations reads o->format to switch list mode
    // on and to check what standard output can take.
    if (!chooseFormat(ps, o, error) || !checkCombinations(o, error))
        return ParseOutcome::UsageError;
    return ParseOutcome::Run;
}
