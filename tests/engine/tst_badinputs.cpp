// Bad inputs at every entry point of the engine: missing, empty and
// unreadable files, no path at all, a language without data, a data folder
// that does not exist, an output that cannot be written. Every call fails
// with its own "... failed." text (or a false return where there is no
// text), leaves its other outputs as they were, works the same without an
// error text to fill, and never throws.

#include "DrawnPages.h"
#include "TablePages.h"
#include "TestProfile.h"

#include "ImageNormalize.h"
#include "TableDetect.h"
#include "TesseractOcr.h"
#include "TesseractTableOcr.h"

#include <QFile>
#include <QtTest>

#include <memory>

#include <opencv2/imgcodecs.hpp>

namespace {

// What one call did: whether it failed, and whether its other outputs (the
// size change of a normalisation, the tables of a detection) are as they
// were before, or empty.
struct Outcome
{
    bool failed = false;
    bool otherOutputsClean = false;
};

// A file in the folder; "<null>" stands for no path at all, "" for an empty one.
QByteArray pathArgument(const QString& folder, const QString& name)
{
    if (name == QLatin1String("<null>"))
        return QByteArray();
    if (name.isEmpty())
        return QByteArray("");
    return QFile::encodeName(folder + QLatin1Char('/') + name);
}

const char* orNull(const QByteArray& path)
{
    return path.isNull() ? nullptr : path.constData();
}

// Calls the entry point by name; err may be null, as every entry point allows.
Outcome call(const QString& entry, const QByteArray& tdata, const QByteArray& langs, const QByteArray& source,
             const QByteArray& target, std::string* err)
{
    if (entry == QLatin1String("tesseract_transimg")) {
        std::string info = "untouched";
        const bool ok = tesseract_transimg(orNull(source), orNull(target), false, false, err, err ? &info : nullptr);
        return {!ok, info == "untouched"};
    }
    if (entry == QLatin1String("tesseract_img2html"))
        return {tesseract_img2html(tdata, langs, orNull(source), err).empty(), true};
    if (entry == QLatin1String("tesseract_tbimg2html"))
        return {tesseract_tbimg2html(tdata, langs, orNull(source), orNull(target), err).empty(), true};
    if (entry == QLatin1String("detect_tables")) {
        DetectedTables tables(1);
        const bool ok = detect_tables(orNull(source), orNull(target), tables);
        return {!ok, tables.empty()};
    }
    qFatal("no entry point %s", qPrintable(entry));
    return {};
}

} // namespace

class TestBadInputs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_profile;
    QString m_files;

    QString file(const QString& name) const { return m_files + QLatin1Char('/') + name; }

    void writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile f(file(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("could not write the fixture %s", qPrintable(name));
    }

    // Saves a page and normalises it as the recognition run does (grey when
    // tables are looked for) into name.jpg.
    void workingImage(const QString& name, const QImage& page, bool grey)
    {
        QVERIFY(page.save(file(name + QStringLiteral(".png"))));
        std::string err;
        QVERIFY2(tesseract_transimg(QFile::encodeName(file(name + QStringLiteral(".png"))),
                                    QFile::encodeName(file(name + QStringLiteral(".jpg"))), grey, false, &err),
                 err.c_str());
    }

private slots:
    void initTestCase()
    {
        // GIVEN a profile whose language data folder holds eng, and the
        // pages and broken files the rows name
        m_profile = std::make_unique<TestProfile>(QStringLiteral("badinputs"));
        m_files = m_profile->filesDir();
        writeBytes(QStringLiteral("empty.png"), QByteArray());
        writeBytes(QStringLiteral("text.png"), QByteArray("this is not an image\n"));
        writeBytes(QStringLiteral("text.jpg"), QByteArray("no image\n"));
        QVERIFY(cv::imwrite(QFile::encodeName(file(QStringLiteral("good.png"))).constData(),
                            drawnpages::barPage(600, 400, 21)));
        // a page of text, a page with a ruled table, a page of text only
        QVERIFY(cv::imwrite(QFile::encodeName(file(QStringLiteral("pageA.png"))).constData(),
                            drawnpages::hersheyPage({"Invoice total 42 EUR", "Paris Berlin London"})));
        std::string err;
        QVERIFY2(tesseract_transimg(QFile::encodeName(file(QStringLiteral("pageA.png"))),
                                    QFile::encodeName(file(QStringLiteral("pageA.jpg"))), false, false, &err),
                 err.c_str());
        workingImage(QStringLiteral("report"), tablepages::draw(tablepages::paragraphTableParagraph()), true);
        tablepages::Page plain;
        plain.height = 500;
        plain.lines = {{80, 120, QStringLiteral("Seven green apples")}, {80, 200, QStringLiteral("under the old bridge")}};
        workingImage(QStringLiteral("plain"), tablepages::draw(plain), true);
    }

    void failsWithItsOwnText_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("tdata");    // "eng": the profile's language data folder
        QTest::addColumn<QByteArray>("langs");
        QTest::addColumn<QString>("source");   // in the test's folder; "<null>": no path
        QTest::addColumn<QString>("target");   // working image, cleaned page
        QTest::addColumn<QString>("error");    // exact, a prefix when it ends in "*", none when empty

        const QString transimg = QStringLiteral("tesseract_transimg");
        const QString img2html = QStringLiteral("tesseract_img2html");
        const QString tbimg2html = QStringLiteral("tesseract_tbimg2html");
        const QString detect = QStringLiteral("detect_tables");
        const QString eng = QStringLiteral("eng");
        QTest::newRow("normalise: missing source")
            << transimg << eng << QByteArray() << "missing.png" << "w.jpg" << "tesseract_transimg failed.imread failed.";
        QTest::newRow("normalise: zero-byte file")
            << transimg << eng << QByteArray() << "empty.png" << "w.jpg" << "tesseract_transimg failed.imread failed.";
        QTest::newRow("normalise: text named .png")
            << transimg << eng << QByteArray() << "text.png" << "w.jpg" << "tesseract_transimg failed.imread failed.";
        QTest::newRow("normalise: empty source path")
            << transimg << eng << QByteArray() << "" << "w.jpg" << "tesseract_transimg failed.imread failed.";
        QTest::newRow("normalise: target folder missing")
            << transimg << eng << QByteArray() << "good.png" << "no/such/dir/w.jpg"
            << "tesseract_transimg failed.imwrite failed.";
        QTest::newRow("normalise: target of no image type")
            << transimg << eng << QByteArray() << "good.png" << "w.nosuchtype" << "tesseract_transimg failed.OpenCV*";
        QTest::newRow("normalise: no source path")
            << transimg << eng << QByteArray() << "<null>" << "w.jpg" << "tesseract_transimg failed.no path given.";
        QTest::newRow("normalise: no target path")
            << transimg << eng << QByteArray() << "w.png" << "<null>" << "tesseract_transimg failed.no path given.";

        QTest::newRow("recognise: language without data file")
            << img2html << eng << QByteArray("xyz") << "pageA.jpg" << ""
            << "tesseract_img2html failed. TessBaseAPI init failed.";
        QTest::newRow("recognise: data folder missing")
            << img2html << "no-such-folder" << QByteArray("eng") << "pageA.jpg" << ""
            << "tesseract_img2html failed. TessBaseAPI init failed.";
        QTest::newRow("recognise: missing image")
            << img2html << eng << QByteArray("eng") << "missing.png" << "" << "tesseract_img2html failed. pixRead failed";
        QTest::newRow("recognise: zero-byte image")
            << img2html << eng << QByteArray("eng") << "empty.png" << "" << "tesseract_img2html failed. pixRead failed";
        QTest::newRow("recognise: text named .png")
            << img2html << eng << QByteArray("eng") << "text.png" << "" << "tesseract_img2html failed. pixRead failed";
        QTest::newRow("recognise: empty image path")
            << img2html << eng << QByteArray("eng") << "" << "" << "tesseract_img2html failed. pixRead failed";

        // A page without tables is recognised as a whole, so its failures
        // are those of plain recognition.
        QTest::newRow("tables: no language data, page with a table")
            << tbimg2html << eng << QByteArray("xyz") << "report.jpg" << "f_tabla.jpg"
            << "tesseract_tbimg2html failed. TessBaseAPI init failed.";
        QTest::newRow("tables: no language data, page without tables")
            << tbimg2html << eng << QByteArray("xyz") << "plain.jpg" << "f_tabla.jpg"
            << "tesseract_img2html failed. TessBaseAPI init failed.";
        QTest::newRow("tables: cleaned page cannot be written")
            << tbimg2html << eng << QByteArray("eng") << "report.jpg" << "no-such-folder/f_tabla.jpg"
            << "tesseract_tbimg2html failed. pixRead failed.";
        QTest::newRow("tables: unreadable working image")
            << tbimg2html << eng << QByteArray("eng") << "missing.jpg" << "f_tabla.jpg"
            << "tesseract_img2html failed. pixRead failed";

        QTest::newRow("detect: missing image") << detect << eng << QByteArray() << "missing.png" << "missing_tabla.jpg" << "";
        QTest::newRow("detect: text named .jpg") << detect << eng << QByteArray() << "text.jpg" << "text_tabla.jpg" << "";
    }

    void failsWithItsOwnText()
    {
        QFETCH(QString, entry);
        QFETCH(QString, tdata);
        QFETCH(QByteArray, langs);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, error);
        const QByteArray tdataPath = tdata == QLatin1String("eng") ? QFile::encodeName(tdataDir().absolutePath())
                                                                   : QFile::encodeName(file(tdata));
        const QByteArray sourcePath = pathArgument(m_files, source);
        const QByteArray targetPath = pathArgument(m_files, target);

        // WHEN the entry point is called with an error text to fill, and without
        for (const bool withText : {true, false}) {
            std::string err;
            Outcome outcome;
            bool threw = false;
            try {
                outcome = call(entry, tdataPath, langs, sourcePath, targetPath, withText ? &err : nullptr);
            } catch (...) {
                threw = true;
            }
            // THEN it fails without throwing, leaves its other outputs clean
            // and tells why in its own words
            QVERIFY2(!threw, withText ? "threw, with an error text" : "threw, without an error text");
            QVERIFY(outcome.failed);
            QVERIFY(outcome.otherOutputsClean);
            const QString message = QString::fromStdString(err);
            if (!withText || error.isEmpty())
                QVERIFY2(message.isEmpty(), qPrintable(message));
            else if (error.endsWith(QLatin1Char('*')))
                QVERIFY2(message.startsWith(error.chopped(1)), qPrintable(message));
            else
                QCOMPARE(message, error);
        }
    }
};

QTEST_MAIN(TestBadInputs)
#include "tst_badinputs.moc"
