// The converter's conventions, as users of the engine's own command line and
// of PDF tools expect them: -o FILE with one input (or --merge) writes
// exactly that file; -q leaves only errors on standard error, none of the
// engine's own messages; --list-langs lists the installed languages; "-" takes
// an image or PDF document on standard input as well as a list of paths; a
// folder's images whose names are not valid in the system's encoding are
// listed as skipped with the reason.

#include "ConvertRunner.h"
#include "Platform.h"
#include "TestProfile.h"

#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

namespace {

const QString kSystemEnglish = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata");

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copies of standard input's images the converter made, if any are left.
QStringList stdinCopies()
{
    return QDir(platform::privateTempDir()).entryList({QStringLiteral("stdin-*")}, QDir::AllEntries);
}

QProcessEnvironment withoutTessdataPrefix()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TESSDATA_PREFIX"));
    return env;
}

} // namespace

class TestConvertConventions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("conventions"));
        m_page = m_profile->textPagePath(QStringLiteral("page.png"), {QStringLiteral("Hello conventions")});
        m_second = m_profile->textPagePath(QStringLiteral("second.png"), {QStringLiteral("Second sheet")});
    }

    // Each row: the options (after the inputs), the inputs, and what is at
    // {out}/<expected> afterwards: a file whose content starts with
    // `starts` and holds `word`, or a folder (`starts` empty) holding the
    // page's text file.
    void outputNamesExactlyTheFile_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("txt") << QStringList{QStringLiteral("-o"), QStringLiteral("{out}/result.txt")} << 1
                             << QStringLiteral("result.txt") << QByteArray("Hello");
        QTest::newRow("no extension") << QStringList{QStringLiteral("-o"), QStringLiteral("{out}/result")} << 1
                                      << QStringLiteral("result") << QByteArray("Hello");
        QTest::newRow("docx") << QStringList{QStringLiteral("-o"), QStringLiteral("{out}/result.docx")} << 1
                              << QStringLiteral("result.docx") << QByteArray("PK");
        QTest::newRow("html named .txt")
            << QStringList{QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-o"), QStringLiteral("{out}/result.txt")}
            << 1 << QStringLiteral("result.txt") << QByteArray("<");
        QTest::newRow("two inputs merged")
            << QStringList{QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/both.txt")} << 2
            << QStringLiteral("both.txt") << QByteArray("Hello");
        QTest::newRow("an existing folder stays a folder")
            << QStringList{QStringLiteral("-o"), QStringLiteral("{out}")} << 1 << QString() << QByteArray();
        QTest::newRow("a name ending in / is a folder")
            << QStringList{QStringLiteral("-o"), QStringLiteral("{out}/new/")} << 1 << QStringLiteral("new")
            << QByteArray();
    }

    void outputNamesExactlyTheFile()
    {
        QFETCH(QStringList, options);
        QFETCH(int, inputs);
        QFETCH(QString, expected);
        QFETCH(QByteArray, starts);
        // GIVEN an empty output folder
        const QString out = m_profile->homePath() + QStringLiteral("/out-") + QString::number(++m_runs);
        QVERIFY(QDir().mkpath(out));
        options.replaceInStrings(QStringLiteral("{out}"), out);
        QStringList args{m_page};
        if (inputs == 2)
            args << m_second;

        // WHEN the converter runs
        const ConvertRun run = runConvert(args + options + QStringList{QStringLiteral("-q")});

        // THEN the named file is the one thing written, holding the text
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString target = QDir(out).filePath(expected);
        if (starts.isEmpty()) {
            QVERIFY(QFileInfo(target).isDir());
            QVERIFY2(QDir(target).entryList(QDir::Files).join(',').startsWith(QStringLiteral("page")),
                     qPrintable(QDir(target).entryList(QDir::Files).join(',')));
            return;
        }
        QVERIFY2(QFileInfo(target).isFile(), qPrintable(listing(out).join(',')));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{expected});
        const QByteArray content = contentOf(target);
        QVERIFY2(content.startsWith(starts), content.left(80).constData());
        if (!starts.startsWith("PK"))
            QVERIFY2(content.contains("Hello"), content.constData());
        if (inputs == 2)
            QVERIFY2(content.contains("Second"), content.constData());
    }

    void outputThatIsAnInputIsRefused()
    {
        const QByteArray before = contentOf(m_page);
        const ConvertRun run = runConvert({m_page, QStringLiteral("-o"), m_page});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("is an input; the output would replace it")), qPrintable(run.err));
        QCOMPARE(contentOf(m_page), before);
    }

    // The engine complains on standard error when a language does not load;
    // with -q only the converter's own failure line (with its reason) is left.
    void quietLeavesOnlyErrors()
    {
        // GIVEN a language whose data file is damaged, and a good page
        const QString folder = m_profile->homePath() + QStringLiteral("/damaged-tessdata");
        QVERIFY(QDir().mkpath(folder));
        QFile damaged(folder + QStringLiteral("/bad.traineddata"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(contentOf(kSystemEnglish).left(100000));
        damaged.close();

        // WHEN the page is converted quietly with it, and with a good language
        const ConvertRun bad = runConvert({m_page, QStringLiteral("-l"), QStringLiteral("bad"), QStringLiteral("--tessdata"),
                                           folder, QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-")});
        const ConvertRun good = runConvert({m_page, QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-")});

        // THEN the failure is reported by the converter alone
        QCOMPARE(bad.status, 1);
        const QStringList lines = bad.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "no error reported");
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("img2text-convert: ")), qPrintable(bad.err));
        QVERIFY2(bad.err.contains(QStringLiteral("failed: ")), qPrintable(bad.err));
        // AND a good run prints its text and nothing else
        QCOMPARE(good.status, 0);
        QCOMPARE(good.err, QString());
        QVERIFY(good.out.contains("Hello"));
    }

    void listLangsListsTheInstalledLanguages()
    {
        // GIVEN a further folder with one more language (and a file of another kind)
        const QString folder = m_profile->homePath() + QStringLiteral("/more-tessdata");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(kSystemEnglish, folder + QStringLiteral("/xyz.traineddata")));
        QVERIFY(QFile::copy(kSystemEnglish, folder + QStringLiteral("/notes.txt")));

        const ConvertRun plain = runConvert({QStringLiteral("--list-langs")}, {}, withoutTessdataPrefix());
        const ConvertRun more = runConvert({QStringLiteral("--list-langs"), QStringLiteral("--tessdata"), folder}, {},
                                           withoutTessdataPrefix());

        // THEN each lists one key per line: the carried languages, and the further one
        QCOMPARE(plain.status, 0);
        QCOMPARE(plain.out, QByteArray("eng\nosd\n"));
        QCOMPARE(more.status, 0);
        QCOMPARE(more.out, QByteArray("eng\nosd\nxyz\n"));
        QCOMPARE(more.err, QString());
    }

    void versionNamesTheEngine()
    {
        const ConvertRun run = runConvert({QStringLiteral("--version")});
        QCOMPARE(run.status, 0);
        const QString text = QString::fromLocal8Bit(run.out);
        QVERIFY2(text.startsWith(QStringLiteral("img2text-convert ")), qPrintable(text));
        QVERIFY2(QRegularExpression(QStringLiteral("\nTesseract \\d+\\.\\d+\\.\\d+")).match(text).hasMatch(),
                 qPrintable(text));
    }

    void standardInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a PNG image") << QStringLiteral("png");
        QTest::newRow("a JPEG image") << QStringLiteral("jpg");
        QTest::newRow("a PDF document") << QStringLiteral("pdf");
        QTest::newRow("a list of paths") << QStringLiteral("list");
    }

    void standardInput()
    {
        QFETCH(QString, kind);
        // GIVEN the page's bytes (or its path) on standard input
        QByteArray input;
        if (kind == QLatin1String("png")) {
            input = contentOf(m_page);
        } else if (kind == QLatin1String("jpg")) {
            const QString jpeg = m_profile->homePath() + QStringLiteral("/page.jpg");
            QVERIFY(QImage(m_page).save(jpeg, "JPG", 95));
            input = contentOf(jpeg);
        } else if (kind == QLatin1String("pdf")) {
            const QString pdf = m_profile->homePath() + QStringLiteral("/page.pdf");
            drawPdf(pdf, {QStringLiteral("Hello document")});
            input = contentOf(pdf);
        } else {
            input = QFile::encodeName(m_page) + '\n';
        }
        QVERIFY(!input.isEmpty());

        // WHEN "-" is converted to standard output
        const ConvertRun run = runConvert({QStringLiteral("-"), QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-")},
                                          input);

        // THEN the text comes out, and no copy of the input is left behind
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains("Hello"), run.out.constData());
        QCOMPARE(stdinCopies(), QStringList());
    }

    void standardInputImageWritesTheNamedFile()
    {
        const QString out = m_profile->homePath() + QStringLiteral("/stdin-out");
        QVERIFY(QDir().mkpath(out));
        const ConvertRun run = runConvert({QStringLiteral("-"), QStringLiteral("-q"), QStringLiteral("-o"),
                                           out + QStringLiteral("/from-stdin.txt")},
                                          contentOf(m_page));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(contentOf(out + QStringLiteral("/from-stdin.txt")).contains("Hello"));
        QCOMPARE(stdinCopies(), QStringList());
    }

    void listOfSeveralPathsStillFillsAFolder()
    {
        const QString out = m_profile->homePath() + QStringLiteral("/listed-out");
        const ConvertRun run = runConvert({QStringLiteral("-"), QStringLiteral("-q"), QStringLiteral("-o"), out},
                                          QFile::encodeName(m_page) + '\n' + QFile::encodeName(m_second) + '\n');
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(QFileInfo(out).isDir());
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
    }

    // A name with bytes that are not UTF-8 cannot be opened through Qt's
    // paths: the converter lists it as skipped, with the reason.
    void unreadableNameIsListedAsSkipped()
    {
        // GIVEN a folder with a page and a copy of it under a name with invalid bytes
        const QString folder = m_profile->homePath() + QStringLiteral("/names");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(m_page, folder + QStringLiteral("/good.png")));
        QVERIFY(QFile::copy(m_page, folder + QStringLiteral("/renamed.png")));
        const QByteArray raw = QFile::encodeName(folder);
        QCOMPARE(::rename((raw + "/renamed.png").constData(), (raw + "/scan\xff\xfe.png").constData()), 0);
        const QString out = m_profile->homePath() + QStringLiteral("/names-out");

        // WHEN the folder is converted, quietly
        const ConvertRun run = runConvert({folder, QStringLiteral("-q"), QStringLiteral("-o"), out});

        // THEN the good page is written, the other is a failure naming the
        // file and why, and the exit status says that not everything was done
        QCOMPARE(run.status, 1);
        QVERIFY(QFileInfo(out + QStringLiteral("/good.txt")).isFile() || QFileInfo(out + QStringLiteral("/good.png.txt")).isFile());
        QVERIFY2(run.err.contains(QStringLiteral("skipped: the name is not valid in the system's encoding")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(folder + QStringLiteral("/scan\\xff\\xfe.png")), qPrintable(run.err));
    }

private:
    std::unique_ptr<TestProfile> m_profile;
    QString m_page;
    QString m_second;
    int m_runs = 0;
};

QTEST_MAIN(TestConvertConventions)
#include "tst_convert_conventions.moc"
