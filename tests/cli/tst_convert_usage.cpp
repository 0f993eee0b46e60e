// The converter's command line: every usage error ends with status 2 and a
// message naming what is wrong, before any work starts; help and version
// end with 0; languages come from every folder the options name.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include <QtTest>

// Each usage-error row runs the converter once and checks its exit status, both output streams and
// the projects folder; the other slots check help, version, a run with no display at all and
// languages taken from several folders.
class TestConvertUsage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt runs initTestCase before any _data slot, so the profile and the files it makes
        // already exist when the rows are built.
        m_profile = std::make_unique<TestProfile>(QStringLiteral("usage"));
        m_page = m_profile->textPagePath(QStringLiteral("page.png"), {QStringLiteral("Hello")});
        // other.txt is there so that one row can name an output that is already a plain file.
        m_profile->plainFile(QStringLiteral("other.txt"), "a file that is there");
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Rows that test some other check add --json, which by itself gives the run an output
        // (runsWithoutDisplay succeeds with it), so only the error under test is reported.
        const QString page = m_profile->filesDir() + QStringLiteral("/page.png");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate"), page}
                                        << QStringLiteral("Unknown option 'frobnicate'");
        QTest::newRow("no input") << QStringList{QStringLiteral("-o"), QStringLiteral("out.txt")}
                                  << QStringLiteral("no input");
        QTest::newRow("no output") << QStringList{page} << QStringLiteral("no output");
        QTest::newRow("unknown format")
            << QStringList{page, QStringLiteral("-f"), QStringLiteral("odt"), QStringLiteral("-o"), QStringLiteral("x")}
            << QStringLiteral("unknown format \"odt\"");
        // Languages joined with "+" are each looked up; the message names only the one that is
        // missing, zzz, and not eng.
        QTest::newRow("missing language")
            << QStringList{page, QStringLiteral("-l"), QStringLiteral("eng+zzz"), QStringLiteral("--json")}
            << QStringLiteral("missing language data: zzz");
        // A language name that holds a path is refused instead of being looked up outside the
        // language folders.
        QTest::newRow("language outside its folder")
            << QStringList{page, QStringLiteral("-l"), QStringLiteral("../eng"), QStringLiteral("--json")}
            << QStringLiteral("invalid language name \"../eng\"");
        // "+" alone leaves no language name on either side of the separator.
        QTest::newRow("empty language")
            << QStringList{page, QStringLiteral("-l"), QStringLiteral("+"), QStringLiteral("--json")}
            << QStringLiteral("no language in --lang");
        // 0 lies below the range of 1 to 256 that the message states.
        QTest::newRow("bad worker count")
            << QStringList{page, QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("--json")}
            << QStringLiteral("-j wants a number of workers from 1 to 256, not \"0\"");
        QTest::newRow("tessdata not a folder")
            << QStringList{page, QStringLiteral("--tessdata"), QStringLiteral("/nonexistent"), QStringLiteral("--json")}
            << QStringLiteral("--tessdata: no folder /nonexistent");
        QTest::newRow("stdout takes text formats only")
            << QStringList{page, QStringLiteral("-f"), QStringLiteral("docx"), QStringLiteral("-o"), QStringLiteral("-")}
            << QStringLiteral("-o - writes text, hocr or alto only, not docx");
        QTest::newRow("json and stdout")
            << QStringList{page, QStringLiteral("--json"), QStringLiteral("-o"), QStringLiteral("-")}
            << QStringLiteral("--json and -o - would both write to standard output");
        QTest::newRow("list mode in a files format")
            << QStringList{page, QStringLiteral("--list-mode"), QStringLiteral("-o"), QStringLiteral("out.docx")}
            << QStringLiteral("--list-mode writes csv or xlsx, not docx");
        QTest::newRow("split with merge")
            << QStringList{page, QStringLiteral("--merge"), QStringLiteral("--split-pdf"), QStringLiteral("-o"), QStringLiteral("out.txt")}
            << QStringLiteral("--split-pdf applies only to one file per source");
        QTest::newRow("field spacing out of range")
            << QStringList{page, QStringLiteral("--field-spacing"), QStringLiteral("101"), QStringLiteral("--json")}
            << QStringLiteral("--field-spacing wants a number from 0 to 100");
        // The output is the profile's files folder; the message is matched with contains(), so the
        // path the converter puts in front of it need not be spelled out.
        QTest::newRow("merged into a folder")
            << QStringList{page, QStringLiteral("--merge"), QStringLiteral("-o"), m_profile->filesDir()}
            << QStringLiteral("is a folder; --merge and list mode write one file");
        // The page is named twice, which gives two sources, and the output is other.txt, which
        // initTestCase made as a plain file.
        QTest::newRow("one file per source into a file")
            << QStringList{page, page, QStringLiteral("-o"), m_profile->filesDir() + QStringLiteral("/other.txt")}
            << QStringLiteral("is a file; one file per source needs a folder (or --merge)");
        QTest::newRow("output replacing an input")
            << QStringList{page, QStringLiteral("-o"), page}
            << QStringLiteral("is an input; the output would replace it");
        // The folder is made by usageErrors before each run, because the rows are built before any
        // row runs; it exists but holds no image or document.
        QTest::newRow("empty folder")
            << QStringList{m_profile->homePath() + QStringLiteral("/empty"), QStringLiteral("--json")}
            << QStringLiteral("no input: no images or PDF documents");
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // mkpath also returns true for a folder that already exists, so every row can repeat it.
        QDir().mkpath(m_profile->homePath() + QStringLiteral("/empty"));
        const ConvertRun run = runConvert(args);
        // On failure the whole error stream is printed, so a wrong message shows what was said
        // instead.
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Status 2 together with an empty standard output marks a usage error, as opposed to a
        // failed conversion.
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        // Nothing was started: no project was made.
        QVERIFY(!QFileInfo::exists(projectsDir().absolutePath()));
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("shows");
        QTest::newRow("help") << QStringLiteral("--help") << QStringLiteral("--split-pdf");
        QTest::newRow("version") << QStringLiteral("--version") << QStringLiteral("img2text-convert 3.1.3");
    }

    void helpAndVersion()
    {
        QFETCH(QString, arg);
        QFETCH(QString, shows);
        const ConvertRun run = runConvert({arg});
        QCOMPARE(run.status, 0);
        // Standard output is printed on failure so that a missing text shows what help or version
        // wrote instead.
        QVERIFY2(QString::fromLocal8Bit(run.out).contains(shows), run.out.constData());
    }

    // The converter needs no window system: it runs with no display at all.
    void runsWithoutDisplay()
    {
        // With every display variable removed, a converter that needed a window system could not
        // start; the single JSON line is the record for the one page.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const ConvertRun run = runConvert({m_page, QStringLiteral("--json"), QStringLiteral("-q")}, {}, env);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.jsonLines().size(), 1);
    }

    // Languages from the program's folder, from --tessdata and from
    // $TESSDATA_PREFIX, also mixed in one recognition; the private folder
    // that joins them is gone afterwards. "xyz" is a copy of English.
    void languagesFromSeveralFolders_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("prefix");
        // extra lies in the profile's home folder; its xyz.traineddata is copied from the English
        // data in the test slot.
        const QString extra = m_profile->homePath() + QStringLiteral("/extra-tessdata");
        // The first row finds xyz only through --tessdata, the second only through
        // TESSDATA_PREFIX, and the third mixes eng from the program's folder with xyz from extra.
        QTest::newRow("--tessdata") << QStringList{QStringLiteral("-l"), QStringLiteral("xyz"), QStringLiteral("--tessdata"), extra} << false;
        QTest::newRow("TESSDATA_PREFIX") << QStringList{QStringLiteral("-l"), QStringLiteral("xyz")} << true;
        QTest::newRow("two folders") << QStringList{QStringLiteral("-l"), QStringLiteral("eng+xyz"), QStringLiteral("--tessdata"), extra} << false;
    }

    void languagesFromSeveralFolders()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, prefix);
        const QString extra = m_profile->homePath() + QStringLiteral("/extra-tessdata");
        QDir().mkpath(extra);
        // QFile::copy does not overwrite, so on the second and third rows it fails and the copy
        // from the first row stays; its result is not checked.
        QFile::copy(tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")), extra + QStringLiteral("/xyz.traineddata"));
        const QString page = m_profile->textPagePath(QStringLiteral("lang.png"), {QStringLiteral("Language folders")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (prefix)
            env.insert(QStringLiteral("TESSDATA_PREFIX"), extra);
        // Comparing the temp folder's listing before and after the run shows that the folder
        // joining the language folders was removed.
        const QStringList tmpBefore = listing(m_profile->tmpPath());

        const ConvertRun run = runConvert(QStringList{page, QStringLiteral("--json")} + args, {}, env);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.jsonLines().value(0).value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        QCOMPARE(listing(m_profile->tmpPath()), tmpBefore);
    }

private:
    std::unique_ptr<TestProfile> m_profile;
    QString m_page;
};

QTEST_MAIN(TestConvertUsage)
#include "tst_convert_usage.moc"
