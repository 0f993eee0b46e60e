// PDF pages are drawn by the real mutool at a resolution fit for
// recognition: a document of small text reads back word for word, and a
// page too large for the memory is drawn smaller, which its item says.

#include "DrawnPages.h"
#include "TestProfile.h"

#include "DocumentPages.h"
#include "HandleImgUrlsThread.h"
#include "LanguageDataPath.h"
#include "ImageNormalize.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include <memory>

class TestPdfResolution : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

private slots:
    void initTestCase() { m_env = std::make_unique<TestProfile>(QStringLiteral("pdfdpi")); }

    void smallTextReadsBack()
    {
        // GIVEN an A4 document of 6-point text, as office programs write
        // footnotes and small print
        const QString path = m_env->filesDir() + QStringLiteral("/small.pdf");
        const QStringList lines = drawnpages::randomLines(12, 8, 21);
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(72);
            QPainter p(&writer);
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(6);
            p.setFont(font);
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(QPointF(60, 80 + 11 * i), lines.at(i));
        }
        // WHEN it is taken in
        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::pdf2img(path);
        QCOMPARE(records.size(), 1);
        QVERIFY2(!records.at(0).hasErr, qPrintable(records.at(0).errStr));
        QVERIFY(DocumentPages::ensurePageImage(records.at(0).src, records.at(0).orgSrc).ok());
        const QString page = QUrl(records.at(0).src).toLocalFile();
        // THEN the page is drawn at well above the screen's 96 dpi
        const QImage image(page);
        const double dpi = image.width() / (QPageSize(QPageSize::A4).sizePoints().width() / 72.0);
        QVERIFY2(dpi >= 150.0, qPrintable(QString::number(dpi)));
        // AND recognised as the recognition run does it, every word reads back
        const QByteArray working = QFile::encodeName(m_env->filesDir() + QStringLiteral("/work.jpg"));
        std::string err;
        QVERIFY2(tesseract_transimg(QFile::encodeName(page), working, false, false, &err), err.c_str());
        const TesseractResults results = tesseract_img2html(languageDataPath().c_str(), "eng", working, &err);
        QStringList read;
        for (const TesseractLine& line : tesseract_results2lines(results, 5))
            read << QString::fromStdString(lineText(line));
        QCOMPARE(read.join(QLatin1Char(' ')), lines.join(QLatin1Char(' ')));
    }

    void resolutionFitsTheMemory_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<quint64>("budget");
        QTest::addColumn<int>("dpi");
        const quint64 GiB = 1024ull * 1024 * 1024;
        QTest::newRow("A4, plenty of memory") << QSizeF(QPageSize(QPageSize::A4).sizePoints()) << 8 * GiB << 150;
        QTest::newRow("A4, no budget known") << QSizeF(QPageSize(QPageSize::A4).sizePoints()) << quint64(0) << 150;
        // 100 megapixels at most, whatever the memory: 200 inches square at 50 dpi
        QTest::newRow("largest PDF page, plenty of memory") << QSizeF(14400, 14400) << 64 * GiB << 50;
        // 11 bytes a pixel and 64 MiB besides: 1 GiB holds 91 megapixels
        QTest::newRow("largest PDF page, 1 GiB") << QSizeF(14400, 14400) << GiB << 47;
        QTest::newRow("A0 poster, 300 MiB") << QSizeF(2384, 3370) << 300ull * 1024 * 1024 << 120;
    }

    void resolutionFitsTheMemory()
    {
        QFETCH(QSizeF, points);
        QFETCH(quint64, budget);
        QFETCH(int, dpi);
        QCOMPARE(DocumentPages::resolutionFor(points, budget), dpi);
    }

    void hugePageIsDrawnSmallerAndSaysSo()
    {
        // GIVEN a tiny document with one page of the largest size a PDF may have
        const QString path = m_env->filesDir() + QStringLiteral("/poster.pdf");
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QSizeF(14400, 14400), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(72);
            QPainter p(&writer);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(400);
            p.setFont(font);
            p.drawText(QPointF(600, 1200), QStringLiteral("Poster headline"));
        }
        QVERIFY(QFileInfo(path).size() < 100 * 1024);

        // WHEN it is taken in
        const QList<ImgUrlInputItem> records = HandleImgUrlsThread::pdf2img(path);

        // THEN its one page says that it is drawn at reduced resolution
        QCOMPARE(records.size(), 1);
        QVERIFY(!records.at(0).hasErr);
        const int dpi = DocumentPages::resolutionFor(QSizeF(14400, 14400), DocumentPages::memoryBudget());
        QVERIFY(dpi <= 50);
        QCOMPARE(records.at(0).errStr, DocumentPages::reducedResolutionNote(dpi));
        QVERIFY2(records.at(0).errStr.contains(QStringLiteral("drawn at %1 dpi").arg(dpi)),
                 qPrintable(records.at(0).errStr));

        // AND drawn, the page image holds no more than 100 megapixels (not
        // the 900 megapixels, 2.7 GB in mutool, that 150 dpi would make)
        QVERIFY(DocumentPages::ensurePageImage(records.at(0).src, records.at(0).orgSrc).ok());
        QImageReader image(QUrl(records.at(0).src).toLocalFile());
        const QSize size = image.size();
        QVERIFY2(qint64(size.width()) * size.height() <= 100000000LL,
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QCOMPARE(size.width(), 200 * dpi);
    }
};

QTEST_MAIN(TestPdfResolution)
#include "tst_pdfresolution.moc"
