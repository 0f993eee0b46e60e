// The converter writes hOCR and ALTO of a photographed, bent page read with
// --dewarp on the dewarped page image the words were read on: the image is
// written beside the file that names it, in one merged file and in a folder
// of files per source; on standard output, which has no folder for it, the
// file names no image. The pages of a PDF name the PDF and their number in
// it. The pages are drawn by the test.

#include "ConvertRunner.h"
#include "CurvedPage.h"
#include "TestProfile.h"

#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include <memory>

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestConvertPageImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<TestProfile>(QStringLiteral("convert-pageimages"));
        QVERIFY(QDir().mkpath(m_profile->filesDir()));
        m_book = m_profile->filesDir() + QStringLiteral("/book.png");
        QVERIFY(cv::imwrite(QFile::encodeName(m_book).constData(), curvedpage::bookPhoto()));
    }

    // GIVEN a bent page WHEN converted with --dewarp to one hOCR file, and to
    // ALTO in a folder of files per source THEN each file names a dewarped
    // page image that stands beside it, of the size of the page it gives,
    // and nothing else is left in the output folder.
    void dewarpedPageImageStandsBesideTheFile_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("image");
        QTest::newRow("hocr merged") << QStringList{QStringLiteral("-f"), QStringLiteral("hocr"), QStringLiteral("-o"),
                                                    QStringLiteral("{out}/scan.hocr")}
                                     << QStringLiteral("scan.hocr") << QStringLiteral("scan-page1-dewarped.jpg");
        QTest::newRow("alto per source") << QStringList{QStringLiteral("-f"), QStringLiteral("alto"),
                                                        QStringLiteral("-o"), QStringLiteral("{out}/")}
                                         << QStringLiteral("book.png.xml")
                                         << QStringLiteral("book.png-page1-dewarped.jpg");
    }

    void dewarpedPageImageStandsBesideTheFile()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, file);
        QFETCH(QString, image);
        const QString out = m_profile->tmpPath() + QStringLiteral("/") + QTest::currentDataTag();
        QVERIFY(QDir().mkpath(out));
        options.replaceInStrings(QStringLiteral("{out}"), out);

        const ConvertRun run = runConvert(QStringList{m_book, QStringLiteral("--dewarp")} + options);

        QVERIFY2(run.status == 0, qPrintable(run.err));
        QStringList expected{QLatin1Char('/') + file, QLatin1Char('/') + image};
        expected.sort();
        QCOMPARE(listing(out), expected);
        const QString text = readText(out + QLatin1Char('/') + file);
        QSize pageSize;
        QString named;
        if (file.endsWith(QLatin1String(".hocr"))) {
            const QRegularExpressionMatch m = QRegularExpression(
                QStringLiteral("class=\"ocr_page\"[^>]*image &quot;([^&]*)&quot;; bbox 0 0 (\\d+) (\\d+)")).match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text.left(2000)));
            named = m.captured(1);
            pageSize = QSize(m.captured(2).toInt(), m.captured(3).toInt());
        } else {
            named = QRegularExpression(QStringLiteral("<fileName>([^<]*)</fileName>")).match(text).captured(1);
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("<Page [^>]*WIDTH=\"(\\d+)\" HEIGHT=\"(\\d+)\"")).match(text);
            QVERIFY2(m.hasMatch(), qPrintable(text.left(2000)));
            pageSize = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        }
        QCOMPARE(named, image);
        QCOMPARE(QImageReader(out + QLatin1Char('/') + image).size(), pageSize);
        // The dewarped page, not the photograph.
        QVERIFY(pageSize != QImageReader(m_book).size());
    }

    // GIVEN a bent page WHEN converted with --dewarp to hOCR or ALTO on
    // standard output (-o -), where no image can stand beside the file
    // THEN the output names no page image, stays well-formed with the
    // page's words and size, and one warning line on standard error says
    // why; the run succeeds.
    void onStandardOutputADewarpedPageNamesNoImage_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("hocr") << QStringLiteral("hocr");
        QTest::newRow("alto") << QStringLiteral("alto");
    }

    void onStandardOutputADewarpedPageNamesNoImage()
    {
        QFETCH(QString, format);
        const ConvertRun run = runConvert({m_book, QStringLiteral("--dewarp"), QStringLiteral("-f"), format,
                                           QStringLiteral("-o"), QStringLiteral("-")});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString text = QString::fromUtf8(run.out);
        QVERIFY2(!text.contains(QLatin1String("dewarped")), qPrintable(text.left(2000)));
        QVERIFY2(!text.contains(QLatin1String("image &quot;")), qPrintable(text.left(2000)));
        QVERIFY2(!text.contains(QLatin1String("fileName")), qPrintable(text.left(2000)));
        QXmlStreamReader xml(run.out);
        int words = 0;
        QSize pageSize;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("String")
                || (xml.name() == QLatin1String("span") && a.value(QLatin1String("class")) == QLatin1String("ocrx_word")))
                ++words;
            if (xml.name() == QLatin1String("Page"))
                pageSize = QSize(a.value(QLatin1String("WIDTH")).toInt(), a.value(QLatin1String("HEIGHT")).toInt());
            if (a.value(QLatin1String("class")) == QLatin1String("ocr_page")) {
                const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^bbox 0 0 (\\d+) (\\d+); ppageno 0$"))
                                                      .match(a.value(QLatin1String("title")).toString());
                QVERIFY2(m.hasMatch(), qPrintable(a.value(QLatin1String("title")).toString()));
                pageSize = QSize(m.captured(1).toInt(), m.captured(2).toInt());
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(words > 5);
        // The dewarped page's size, not the photograph's.
        QVERIFY(pageSize.isValid());
        QVERIFY(pageSize != QImageReader(m_book).size());
        const QStringList warnings = run.err.split(QLatin1Char('\n')).filter(QStringLiteral("warning:"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QLatin1String("standard output")), qPrintable(run.err));
    }

    // GIVEN a PDF of two pages WHEN converted to hOCR and to ALTO THEN the
    // file names the PDF itself and each page's number in it: the page
    // images drawn for recognition are gone once the run ends.
    void documentPagesNameTheirDocument_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::newRow("hocr") << QStringLiteral("hocr") << QStringLiteral("letters.pdf.hocr");
        QTest::newRow("alto") << QStringLiteral("alto") << QStringLiteral("letters.pdf.xml");
    }

    void documentPagesNameTheirDocument()
    {
        QFETCH(QString, format);
        QFETCH(QString, file);
        const QString pdf = m_profile->filesDir() + QStringLiteral("/letters.pdf");
        drawPdf(pdf, {QStringLiteral("Quiet rivers bend slowly"), QStringLiteral("Bright lanterns glow warmly")});
        const QString out = m_profile->tmpPath() + QStringLiteral("/document-") + format;
        QVERIFY(QDir().mkpath(out));

        const ConvertRun run = runConvert({pdf, QStringLiteral("-f"), format, QStringLiteral("-o"), out + QLatin1Char('/')});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(listing(out), QStringList{QLatin1Char('/') + file});
        const QString text = readText(out + QLatin1Char('/') + file);
        QStringList named;
        QList<int> pageNumbers;
        if (format == QLatin1String("hocr")) {
            QRegularExpressionMatchIterator it = QRegularExpression(
                QStringLiteral("class=\"ocr_page\"[^>]*image &quot;([^&]*)&quot;; bbox [^;]*; ppageno (\\d+)")).globalMatch(text);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                named << m.captured(1);
                pageNumbers << m.captured(2).toInt();
            }
            QCOMPARE(pageNumbers, (QList<int>{0, 1}));
        } else {
            QRegularExpressionMatchIterator files =
                QRegularExpression(QStringLiteral("<fileName>([^<]*)</fileName>")).globalMatch(text);
            while (files.hasNext())
                named << files.next().captured(1);
            QRegularExpressionMatchIterator it =
                QRegularExpression(QStringLiteral("<Page [^>]*PHYSICAL_IMG_NR=\"(\\d+)\"")).globalMatch(text);
            while (it.hasNext())
                pageNumbers << it.next().captured(1).toInt();
            QCOMPARE(pageNumbers, (QList<int>{1, 2}));
        }
        QVERIFY2(!named.isEmpty(), qPrintable(text.left(2000)));
        for (const QString& name : named)
            QCOMPARE(QFileInfo(name).canonicalFilePath(), QFileInfo(pdf).canonicalFilePath());
        QVERIFY(text.contains(QLatin1String("Quiet")) && text.contains(QLatin1String("lanterns")));
    }

private:
    std::unique_ptr<TestProfile> m_profile;
    QString m_book;
};

QTEST_MAIN(TestConvertPageImages)
#include "tst_convert_pageimages.moc"
