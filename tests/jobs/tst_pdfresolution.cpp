// PDF pages are drawn by the real mutool at a resolution fit for
// recognition: a document of small text reads back word for word.

#include "DrawnPages.h"
#include "TestProfile.h"

#include "HandleImgUrlsThread.h"
#include "LanguageDataPath.h"
#include "ImageNormalize.h"
#include "TesseractHtml.h"
#include "TesseractOcr.h"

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
};

QTEST_MAIN(TestPdfResolution)
#include "tst_pdfresolution.moc"
