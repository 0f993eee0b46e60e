// Image files that are cut short, too large for the memory, or no images at
// all: the working image says what happened instead of failing or passing in
// silence. A JPEG or PNG file without its end is found by walking its
// structure; a PNG file cut short is decoded as far as it goes; a page can
// be decoded at a reduced size; a failure says which kind it is and keeps
// the library's text for the log.

#include "DrawnPages.h"

#include "ImageNormalize.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat textPage()
{
    return drawnpages::hersheyPage({"The first line is at the top", "a second line follows it",
                                    "the third line is in the middle", "and more lines fill the page",
                                    "down to the last line here"});
}

QByteArray encoded(const cv::Mat& page, const std::string& ext, const std::vector<int>& params = {})
{
    std::vector<uchar> bytes;
    if (!cv::imencode(ext, page, bytes, params))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// Rows of the grey image with any dark pixel.
int inkedRows(const cv::Mat& grey, int firstRow, int endRow)
{
    int rows = 0;
    for (int y = firstRow; y < endRow; ++y) {
        double low = 0;
        cv::minMaxLoc(grey.row(y), &low);
        if (low < 100)
            ++rows;
    }
    return rows;
}

} // namespace

class TestDamagedImages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QByteArray();
        return QFile::encodeName(f.fileName());
    }

private slots:
    void truncationIsFound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("truncated");
        const cv::Mat page = textPage();
        const QByteArray png = encoded(page, ".png");
        const QByteArray jpg = encoded(page, ".jpg");
        const QByteArray progressive = encoded(page, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1});
        const QByteArray bmp = encoded(page, ".bmp");
        QVERIFY(!png.isEmpty() && !jpg.isEmpty() && !progressive.isEmpty() && !bmp.isEmpty());

        QTest::newRow("whole png") << "a.png" << png << false;
        QTest::newRow("png cut in its image data") << "b.png" << png.left(png.size() / 2) << true;
        QTest::newRow("png without its closing chunk") << "c.png" << png.left(png.size() - 12) << true;
        QTest::newRow("png signature only") << "d.png" << png.left(8) << true;
        QTest::newRow("whole jpeg") << "a.jpg" << jpg << false;
        QTest::newRow("jpeg cut in its scan") << "b.jpg" << jpg.left(jpg.size() / 2) << true;
        QTest::newRow("jpeg without its end marker") << "c.jpg" << jpg.left(jpg.size() - 2) << true;
        QTest::newRow("jpeg with bytes after its end") << "d.jpg" << jpg + QByteArray(300, 'x') << false;
        QTest::newRow("whole progressive jpeg") << "e.jpg" << progressive << false;
        QTest::newRow("progressive jpeg cut") << "f.jpg" << progressive.left(progressive.size() * 2 / 3) << true;
        QTest::newRow("bmp is not judged") << "a.bmp" << bmp.left(bmp.size() / 2) << false;
    }

    void truncationIsFound()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, truncated);
        const QByteArray file = write(name, bytes);
        QVERIFY(!file.isEmpty());
        QCOMPARE(image_file_truncated(file.constData()), truncated);
    }

    // GIVEN a page file cut short WHEN its working image is made THEN it is
    // made from what the file holds, and the report says the file is cut short
    void cutFileGivesWhatItHolds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const cv::Mat page = textPage();
        const QByteArray png = encoded(page, ".png");
        const QByteArray jpg = encoded(page, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 95});
        QTest::newRow("png") << "cut.png" << png.left(png.size() * 2 / 3);
        QTest::newRow("jpeg") << "cut.jpg" << jpg.left(jpg.size() * 2 / 3);
    }

    void cutFileGivesWhatItHolds()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QByteArray src = write(name, bytes);
        const QByteArray dst = QFile::encodeName(m_dir.filePath(name + QStringLiteral("-work.jpg")));

        WorkingImageReport report;
        QVERIFY2(make_working_image(src.constData(), dst.constData(), true, false, 1, &report), report.detail.c_str());
        QVERIFY(report.truncated);
        QCOMPARE(report.failure, WorkingImageReport::NoFailure);

        const cv::Mat work = cv::imread(dst.constData(), cv::IMREAD_GRAYSCALE);
        QVERIFY(!work.empty());
        // The top of the page, which the file holds, has its lines.
        QVERIFY(inkedRows(work, 0, work.rows / 3) > 0);
    }

    void wholeFileIsNotReportedCut()
    {
        const QByteArray src = write(QStringLiteral("whole.png"), encoded(textPage(), ".png"));
        const QByteArray dst = QFile::encodeName(m_dir.filePath(QStringLiteral("whole-work.jpg")));
        WorkingImageReport report;
        QVERIFY(make_working_image(src.constData(), dst.constData(), false, false, 1, &report));
        QVERIFY(!report.truncated);
        QCOMPARE(report.reducedBy, 1);
    }

    // A page decoded at a reduced size: the report keeps the size as stored.
    void reducedDecode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("reduceBy");
        QTest::newRow("jpeg by 2") << "big.jpg" << 2;
        QTest::newRow("jpeg by 3") << "big.jpg" << 3;
        QTest::newRow("png by 2") << "big.png" << 2;
        QTest::newRow("png by 5") << "big.png" << 5;
    }

    void reducedDecode()
    {
        QFETCH(QString, name);
        QFETCH(int, reduceBy);
        cv::Mat page = textPage();
        cv::resize(page, page, cv::Size(page.cols * 2, page.rows * 2));
        const QByteArray src = write(name, encoded(page, name.endsWith(QLatin1String("png")) ? ".png" : ".jpg"));
        const QByteArray dst = QFile::encodeName(m_dir.filePath(QStringLiteral("reduced-work.jpg")));

        WorkingImageReport report;
        QVERIFY2(make_working_image(src.constData(), dst.constData(), false, false, reduceBy, &report),
                 report.detail.c_str());
        QCOMPARE(report.reducedBy, reduceBy);
        QVERIFY2(std::abs(report.width0 - page.cols) <= reduceBy, qPrintable(QString::number(report.width0)));
        QVERIFY2(std::abs(report.height0 - page.rows) <= reduceBy, qPrintable(QString::number(report.height0)));
        QVERIFY(!cv::imread(dst.constData()).empty());
    }

    // Each failure says its kind; the library's text is kept apart, and the
    // old entry point still says what it said.
    void failuresSayTheirKind()
    {
        const QByteArray notImage = write(QStringLiteral("notes.png"), "just some notes\n");
        const QByteArray dst = QFile::encodeName(m_dir.filePath(QStringLiteral("x-work.jpg")));
        WorkingImageReport report;
        QVERIFY(!make_working_image(notImage.constData(), dst.constData(), false, false, 1, &report));
        QCOMPARE(report.failure, WorkingImageReport::Unreadable);
        QCOMPARE(QString::fromStdString(report.detail), QStringLiteral("imread failed."));
        std::string err;
        QVERIFY(!tesseract_transimg(notImage.constData(), dst.constData(), false, false, &err));
        QCOMPARE(QString::fromStdString(err), QStringLiteral("tesseract_transimg failed.imread failed."));

        const QByteArray good = write(QStringLiteral("good.png"), encoded(textPage(), ".png"));
        const QByteArray nowhere = QFile::encodeName(m_dir.filePath(QStringLiteral("no/such/folder/work.jpg")));
        QVERIFY(!make_working_image(good.constData(), nowhere.constData(), false, false, 1, &report));
        QCOMPARE(report.failure, WorkingImageReport::NotWritten);
    }
};

QTEST_GUILESS_MAIN(TestDamagedImages)
#include "tst_damagedimages.moc"
