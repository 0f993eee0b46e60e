// The converter's output stage through the window's export: a drawn page and
// a drawn two-page PDF recognised for real and written in every format, one
// file, one file per source, one per PDF page and text on standard output;
// each result read back (python3-docx and openpyxl for the Office files).
// The result appears only under the name asked for, never half-written.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include <QtTest>

namespace {

const QStringList kWords = {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")};

QString python()
{
    // Debian's own interpreter carries python3-docx and python3-openpyxl.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

QString runPython(const QString& script, const QString& path)
{
    QProcess proc;
    proc.start(python(), {QStringLiteral("-c"), script, path});
    proc.waitForFinished(120000);
    if (proc.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromLocal8Bit(proc.readAllStandardError());
    return QString::fromUtf8(proc.readAllStandardOutput());
}

// The text of a written file, whatever its format.
QString readBack(const QString& path)
{
    if (path.endsWith(QLatin1String(".docx")))
        return runPython(QStringLiteral("import docx,sys\nd=docx.Document(sys.argv[1])\n"
                                        "print('\\n'.join(p.text for p in d.paragraphs))\n"
                                        "for t in d.tables:\n"
                                        "  for r in t.rows:\n"
                                        "    print('\\t'.join(c.text for c in r.cells))"),
                         path);
    if (path.endsWith(QLatin1String(".pdf"))) {
        QProcess proc;
        proc.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        proc.waitForFinished(120000);
        return QString::fromUtf8(proc.readAllStandardOutput());
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray content = f.readAll();
    // A sheet named without its extension is still a zip file.
    if (!path.endsWith(QLatin1String(".xlsx")) && content.startsWith("PK")) {
        // openpyxl goes by the name; read a copy that carries the extension.
        QFile::copy(path, path + QStringLiteral(".copy.xlsx"));
        const QString text = readBack(path + QStringLiteral(".copy.xlsx"));
        QFile::remove(path + QStringLiteral(".copy.xlsx"));
        return text;
    }
    if (path.endsWith(QLatin1String(".xlsx")))
        return runPython(QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                        "for row in ws.iter_rows(values_only=True):\n"
                                        "  print('\\t'.join(str(v) for v in row if v is not None))"),
                         path);
    return QString::fromUtf8(content).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
}

// True when the words appear in this order.
bool inOrder(const QString& text, const QStringList& words)
{
    int at = 0;
    for (const QString& w : words) {
        at = text.indexOf(w, at);
        if (at < 0)
            return false;
    }
    return true;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestConvertOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("output"));
        m_inputs = m_profile->homePath() + QStringLiteral("/in");
        QDir().mkpath(m_inputs);
        const QString page = m_profile->textPagePath(QStringLiteral("a.png"), {QStringLiteral("Alpha invoice")});
        QVERIFY(QFile::rename(page, m_inputs + QStringLiteral("/a.png")));
        drawPdf(m_inputs + QStringLiteral("/doc.pdf"), {QStringLiteral("Bravo letter"), QStringLiteral("Charlie report")});
    }

    // Each row: the options, then the files expected in the output folder
    // (the name of the one file for a merged result) and the words each
    // holds, in order.
    void formats_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<QStringList>>("words");
        const QList<QStringList> all = {kWords};
        QTest::newRow("txt merged") << QStringList{QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/all.txt")}
                                    << QStringList{QStringLiteral("all.txt")} << all;
        QTest::newRow("html merged") << QStringList{QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/all.html")}
                                     << QStringList{QStringLiteral("all.html")} << all;
        QTest::newRow("docx merged") << QStringList{QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/all.docx")}
                                     << QStringList{QStringLiteral("all.docx")} << all;
        QTest::newRow("csv list mode") << QStringList{QStringLiteral("-o"), QStringLiteral("{out}/sheet.csv")}
                                       << QStringList{QStringLiteral("sheet.csv")} << all;
        QTest::newRow("xlsx list mode") << QStringList{QStringLiteral("--list-mode"), QStringLiteral("-o"), QStringLiteral("{out}/sheet")}
                                        << QStringList{QStringLiteral("sheet")} << all;
        QTest::newRow("docx per source")
            << QStringList{QStringLiteral("-f"), QStringLiteral("docx"), QStringLiteral("-o"), QStringLiteral("{out}/out")}
            << QStringList{QStringLiteral("a.png.docx"), QStringLiteral("doc.pdf.docx")}
            << QList<QStringList>{{QStringLiteral("Alpha")}, {QStringLiteral("Bravo"), QStringLiteral("Charlie")}};
        // The page formats: the PDF's pages (and a document's pages in its
        // own file) in page order, hOCR and ALTO with the words in order.
        QTest::newRow("pdf merged") << QStringList{QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/all.pdf")}
                                    << QStringList{QStringLiteral("all.pdf")} << all;
        QTest::newRow("pdf per source")
            << QStringList{QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), QStringLiteral("{out}/out")}
            << QStringList{QStringLiteral("a.png.pdf"), QStringLiteral("doc.pdf.pdf")}
            << QList<QStringList>{{QStringLiteral("Alpha")}, {QStringLiteral("Bravo"), QStringLiteral("Charlie")}};
        QTest::newRow("hocr per source")
            << QStringList{QStringLiteral("-f"), QStringLiteral("hocr"), QStringLiteral("-o"), QStringLiteral("{out}/out")}
            << QStringList{QStringLiteral("a.png.hocr"), QStringLiteral("doc.pdf.hocr")}
            << QList<QStringList>{{QStringLiteral("Alpha")}, {QStringLiteral("Bravo"), QStringLiteral("Charlie")}};
        QTest::newRow("alto merged") << QStringList{QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/all.xml")}
                                     << QStringList{QStringLiteral("all.xml")} << all;
        QTest::newRow("txt per PDF page")
            << QStringList{QStringLiteral("--split-pdf"), QStringLiteral("-o"), QStringLiteral("{out}/out")}
            << QStringList{QStringLiteral("a.png.txt"), QStringLiteral("doc.pdf-page1.png.txt"), QStringLiteral("doc.pdf-page2.png.txt")}
            << QList<QStringList>{{QStringLiteral("Alpha")}, {QStringLiteral("Bravo")}, {QStringLiteral("Charlie")}};
    }

    void formats()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, files);
        QFETCH(QList<QStringList>, words);
        const QString outDir = m_profile->homePath() + QStringLiteral("/out-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir().mkpath(outDir);
        QStringList args = {m_inputs, QStringLiteral("-q")};
        for (QString o : options)
            args << o.replace(QStringLiteral("{out}"), outDir);

        const ConvertRun run = runConvert(args);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const bool merged = !options.contains(QStringLiteral("{out}/out"));
        const QString folder = merged ? outDir : outDir + QStringLiteral("/out");
        QCOMPARE(entries(folder), files);
        if (!merged)
            QCOMPARE(entries(outDir), QStringList{QStringLiteral("out")}); // no staging left
        for (int i = 0; i < files.size(); ++i) {
            const QString text = readBack(folder + QLatin1Char('/') + files.at(i));
            QVERIFY2(inOrder(text, words.at(i)), qPrintable(files.at(i) + QStringLiteral(": ") + text));
        }
    }

    // "-o -": all pages as text on standard output, nothing else there.
    void textOnStandardOutput()
    {
        const ConvertRun run = runConvert({m_inputs, QStringLiteral("-o"), QStringLiteral("-")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(inOrder(QString::fromUtf8(run.out), kWords), run.out.constData());
        QVERIFY(!run.out.contains("img2text-convert"));
    }

    // "-o -" of a page of several lines: every line starts as the window
    // shows it, without a leading space.
    void linesOnStandardOutputStartWithoutASpace()
    {
        const QString page = m_profile->textPagePath(QStringLiteral("lines.png"),
                                                     {QStringLiteral("Delta first line"),
                                                      QStringLiteral("Echo second line"),
                                                      QStringLiteral("Foxtrot third line")});
        const ConvertRun run = runConvert({page, QStringLiteral("-o"), QStringLiteral("-")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 3, run.out.constData());
        for (const QString& line : lines)
            QVERIFY2(!line.at(0).isSpace(), qPrintable(QStringLiteral("'%1'").arg(line)));
        QVERIFY2(inOrder(QString::fromUtf8(run.out), {QStringLiteral("Delta"), QStringLiteral("Echo"),
                                                       QStringLiteral("Foxtrot")}),
                 run.out.constData());
    }

    // An input that cannot be read or is missing gets no output file; the
    // readable one next to it does.
    void inputsWithoutTextGetNoOutput_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected"); // entries of the output folder
        QTest::newRow("one file per source")
            << QStringList{QStringLiteral("-o"), QStringLiteral("{out}/out")} << QStringList{QStringLiteral("out")};
        QTest::newRow("merged") << QStringList{QStringLiteral("--merge"), QStringLiteral("-o"), QStringLiteral("{out}/all.txt")}
                                << QStringList{QStringLiteral("all.txt")};
    }

    void inputsWithoutTextGetNoOutput()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString outDir = m_profile->homePath() + QStringLiteral("/bad-") + tag;
        QDir().mkpath(outDir);
        // GIVEN an unreadable image, a missing one and a readable one
        const QString broken = m_profile->homePath() + QStringLiteral("/broken.png");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
        f.close();
        const QString missing = m_profile->homePath() + QStringLiteral("/missing.png");
        const QString good = m_inputs + QStringLiteral("/a.png");
        QStringList bad = {broken, missing, QStringLiteral("-q")};
        for (QString o : options)
            bad << o.replace(QStringLiteral("{out}"), outDir);
        // WHEN only the bad ones are converted
        const ConvertRun badRun = runConvert(bad);
        // THEN the run fails and leaves no output at all
        QVERIFY2(badRun.status != 0, qPrintable(badRun.err));
        QCOMPARE(entries(outDir), QStringList());
        QVERIFY2(badRun.err.contains(QStringLiteral("nothing written to ")), qPrintable(badRun.err));
        // WHEN the good one comes with them
        const ConvertRun run = runConvert(QStringList{good} + bad);
        QVERIFY2(run.status != 0, qPrintable(run.err));
        // THEN only the good one is written
        QCOMPARE(entries(outDir), expected);
        if (expected.first() == QLatin1String("out"))
            QCOMPARE(entries(outDir + QStringLiteral("/out")), QStringList{QStringLiteral("a.png.txt")});
        const QString text = readBack(outDir + QLatin1Char('/') + (expected.first() == QLatin1String("out")
                                                                       ? QStringLiteral("out/a.png.txt")
                                                                       : expected.first()));
        QVERIFY2(text.contains(QLatin1String("Alpha")), qPrintable(text));
        QVERIFY2(!text.startsWith(QLatin1String("\n")), qPrintable(text));
    }

    // An output that cannot be written fails the run with the reason; the
    // pages themselves were recognised.
    void unwritableOutputFails()
    {
        const ConvertRun run = runConvert({m_inputs + QStringLiteral("/a.png"), QStringLiteral("--merge"),
                                           QStringLiteral("-o"), QStringLiteral("/proc/img2text/out.txt"),
                                           QStringLiteral("--json")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("output failed: ")), qPrintable(run.err));
        QCOMPARE(run.jsonLines().value(0).value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
    }

private:
    std::unique_ptr<TestProfile> m_profile;
    QString m_inputs;
};

QTEST_MAIN(TestConvertOutput)
#include "tst_convert_output.moc"
