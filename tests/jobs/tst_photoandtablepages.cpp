// Photographed and tabular pages through the steps an image row takes
// (working image, dewarping when switched on, recognition with table
// detection when switched on), with real Tesseract: each damaged page reads
// as its clean original does, within a small error bound, and a photo with
// dewarping off reads at least as well as the engine alone reads it.

#include "CurvedPage.h"
#include "DrawnPages.h"
#include "TablePages.h"
#include "TestProfile.h"
#include "TextErrors.h"

#include "DewarpWorkingImage.h"
#include "ImageNormalize.h"
#include "RecogniseWithTables.h"
#include "TesseractBlockResult.h"
#include "TesseractOcr.h"
#include "TesseractTableResult.h"

#include <QPainter>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

const char kTessdata[] = "/usr/share/tesseract-ocr/5/tessdata";

enum class Damage { CurvedPhoto, StronglyCurvedPhoto, JpegTable, SkewedTable };

cv::Mat toMat(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// A page of 300-dpi print (46-pixel letters).
cv::Mat printedPage(QStringList* lines)
{
    drawnpages::PageStyle style;
    style.width = 1700;
    style.height = 1500;
    style.margin = 120;
    style.pixelSize = 46;
    *lines = drawnpages::randomLines(9, 5, 2611);
    return toMat(drawnpages::drawPage(*lines, style));
}

// The page bent across its lines and photographed, blurred by the lens,
// with a little sensor noise, saved as JPEG.
cv::Mat curvedPhoto(const cv::Mat& page, double alpha, double beta, double blur)
{
    cv::Mat photo = curvedpage::photograph(page, {2000, 1800}, alpha, beta);
    cv::GaussianBlur(photo, photo, cv::Size(), blur);
    cv::Mat noise(photo.size(), photo.type());
    cv::RNG rng(26);
    rng.fill(noise, cv::RNG::NORMAL, 0, 4);
    photo += noise;
    return photo;
}

// A paragraph, a ruled table whose header spans its three columns, and a
// paragraph, at 300 dpi.
tablepages::Page tablePage()
{
    tablepages::Page page;
    page.width = 1900;
    page.height = 1500;
    page.fontPx = 44;
    page.rulingWidth = 3;
    page.lines = {{120, 150, QStringLiteral("Quarterly report of the river office")},
                  {120, 220, QStringLiteral("prepared for the village meeting")}};
    tablepages::Table t;
    t.left = 150;
    t.top = 320;
    t.colWidths = {640, 480, 480};
    t.rowHeights = {110, 110, 110, 110, 110};
    t.cells = {{0, 0, 1, 3, QStringLiteral("Summer deliveries")},
               {1, 0, 1, 1, QStringLiteral("Coffee")},   {1, 1, 1, 1, QStringLiteral("120"), true},
               {1, 2, 1, 1, QStringLiteral("4500"), true}, {2, 0, 1, 1, QStringLiteral("Paper")},
               {2, 1, 1, 1, QStringLiteral("75"), true},   {2, 2, 1, 1, QStringLiteral("980"), true},
               {3, 0, 1, 1, QStringLiteral("Water")},      {3, 1, 1, 1, QStringLiteral("300"), true},
               {3, 2, 1, 1, QStringLiteral("2210"), true}, {4, 0, 1, 1, QStringLiteral("Bread")},
               {4, 1, 1, 1, QStringLiteral("64"), true},   {4, 2, 1, 1, QStringLiteral("1375"), true}};
    page.tables = {t};
    page.lines.push_back({120, 1080, QStringLiteral("Signed by the station manager")});
    page.lines.push_back({120, 1150, QStringLiteral("on a yellow summer morning")});
    return page;
}

// The rulings broken in a few places, as a worn print or a strong JPEG
// breaks thin lines.
void breakRulings(QImage& image, const tablepages::Page& page)
{
    QPainter p(&image);
    const tablepages::Table& t = page.tables.front();
    const int w = page.rulingWidth + 4;
    for (int r = 0; r <= int(t.rowHeights.size()); ++r)
        for (int x : {t.left + 300 + 37 * r, t.left + 1100 - 23 * r})
            p.fillRect(QRect(x, t.y(r) - w / 2, 7, w), Qt::white);
    for (int c = 0; c <= int(t.colWidths.size()); ++c)
        p.fillRect(QRect(t.x(c) - w / 2, t.top + 260 + 40 * c, w, 7), Qt::white);
}

std::string wordsOf(const TesseractResults& results)
{
    std::string text;
    for (const auto& r : results) {
        if (const auto* block = dynamic_cast<const TesseractBlockResult*>(r.get()))
            for (const TesseractWord& w : block->words)
                text += w.text + " ";
        if (const auto* table = dynamic_cast<const TesseractTableResult*>(r.get()))
            for (const auto& row : table->rows)
                for (const TesseractTableCell& cell : row)
                    for (const TesseractWord& w : cell.block.words)
                        text += w.text + " ";
    }
    return text;
}

// The cells of the first table: "colspan x rowspan: text" row by row.
QStringList cellsOf(const TesseractResults& results)
{
    QStringList out;
    for (const auto& r : results) {
        const auto* table = dynamic_cast<const TesseractTableResult*>(r.get());
        if (!table)
            continue;
        for (const auto& row : table->rows)
            for (const TesseractTableCell& cell : row) {
                QStringList words;
                for (const TesseractWord& w : cell.block.words)
                    words << QString::fromStdString(w.text);
                out << QStringLiteral("%1x%2: %3").arg(cell.colspan).arg(cell.rowspan).arg(words.join(' '));
            }
        break;
    }
    return out;
}

} // namespace

class TestPhotoAndTablePages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    QString path(const QString& name) const { return m_env->filesDir() + QLatin1Char('/') + name; }

    // What an image row does with the page at source.
    TesseractResults recogniseAsRow(const QString& source, bool dewarp, bool tables)
    {
        const QString work = source + QStringLiteral(".work.jpg");
        WorkingImageReport made;
        if (!make_working_image(QFile::encodeName(source).constData(), QFile::encodeName(work).constData(), tables,
                                false, 1, &made))
            return {};
        const QString image = dewarp ? dewarpWorkingImage(work) : work;
        std::string err;
        TesseractResults results =
            tables ? recogniseWithTables(kTessdata, "eng", image, &err)
                   : tesseract_img2html(kTessdata, "eng", QFile::encodeName(image).constData(), &err);
        QFile::remove(image);
        return results;
    }

    std::string engineAlone(const QString& source)
    {
        std::string err;
        return wordsOf(tesseract_img2html(kTessdata, "eng", QFile::encodeName(source).constData(), &err));
    }

    QString save(const QString& name, const cv::Mat& image)
    {
        const QString file = path(name);
        cv::imwrite(QFile::encodeName(file).constData(), image, {cv::IMWRITE_JPEG_QUALITY, 85});
        return file;
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestProfile>(QStringLiteral("photoandtablepages"));
        QVERIFY(QDir().mkpath(m_env->filesDir()));
    }

    void photosReadAsTheirOriginals_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("dewarp");
        QTest::newRow("blurred curved photo, dewarping off") << int(Damage::CurvedPhoto) << false;
        QTest::newRow("blurred curved photo, dewarping on") << int(Damage::CurvedPhoto) << true;
        QTest::newRow("strongly curved photo, dewarping off") << int(Damage::StronglyCurvedPhoto) << false;
        QTest::newRow("strongly curved photo, dewarping on") << int(Damage::StronglyCurvedPhoto) << true;
    }

    void photosReadAsTheirOriginals()
    {
        QFETCH(int, damage);
        QFETCH(bool, dewarp);
        // GIVEN a page of print and a blurred photo of it, bent across its lines
        QStringList lines;
        const cv::Mat page = printedPage(&lines);
        const std::string truth = lines.join(' ').toStdString();
        const bool strong = damage == int(Damage::StronglyCurvedPhoto);
        const QString photo = save(QStringLiteral("photo%1.jpg").arg(damage),
                                   strong ? curvedPhoto(page, 1.4, -1.1, 1.8) : curvedPhoto(page, 0.6, -0.5, 2.2));
        const QString original = save(QStringLiteral("original%1.jpg").arg(damage), page);
        // WHEN the photo is read as an image row reads it
        const double read = texterrors::characterErrorRate(wordsOf(recogniseAsRow(photo, dewarp, false)), truth);
        // THEN dewarped it reads as the flat original does; undewarped at
        // least as well as the engine alone reads the photo
        if (dewarp) {
            const double flat = texterrors::characterErrorRate(wordsOf(recogniseAsRow(original, false, false)), truth);
            qInfo("CER %.4f, the flat original %.4f", read, flat);
            QVERIFY2(read <= flat + 0.02, qPrintable(QString::number(read)));
        } else {
            const double engine = texterrors::characterErrorRate(engineAlone(photo), truth);
            qInfo("CER %.4f, the engine alone %.4f", read, engine);
            QVERIFY2(read <= engine + 0.005, qPrintable(QString::number(read)));
        }
    }

    void tablesReadAsTheirOriginals_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("JPEG table with a spanning header and broken rulings") << int(Damage::JpegTable);
        QTest::newRow("table skewed 2 degrees") << int(Damage::SkewedTable);
    }

    void tablesReadAsTheirOriginals()
    {
        QFETCH(int, damage);
        // GIVEN a page with a ruled table whose header spans every column
        const tablepages::Page page = tablePage();
        const QImage clean = tablepages::draw(page);
        const QString original = path(QStringLiteral("table%1.png").arg(damage));
        QVERIFY(clean.save(original));
        cv::Mat damaged;
        if (damage == int(Damage::JpegTable)) {
            QImage broken = clean;
            breakRulings(broken, page);
            damaged = toMat(broken);
            cv::GaussianBlur(damaged, damaged, cv::Size(), 1.2);
        } else {
            const cv::Mat flat = toMat(clean);
            const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(flat.cols / 2.0f, flat.rows / 2.0f), 2.0, 1.0);
            cv::warpAffine(flat, damaged, turn, flat.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                           cv::Scalar::all(255));
        }
        const QString file = path(QStringLiteral("damaged%1.jpg").arg(damage));
        QVERIFY(cv::imwrite(QFile::encodeName(file).constData(), damaged,
                            {cv::IMWRITE_JPEG_QUALITY, damage == int(Damage::JpegTable) ? 40 : 95}));
        // WHEN both are read with table detection
        const QStringList expected = cellsOf(recogniseAsRow(original, false, true));
        const TesseractResults results = recogniseAsRow(file, false, true);
        const QStringList cells = cellsOf(results);
        // THEN the clean original's cells are the drawn ones, the damaged
        // page's the same: the header one cell over three columns, no cell
        // holding a ruling read as a bar
        QCOMPARE(expected.size(), 13);
        QCOMPARE(expected.first(), QStringLiteral("3x1: Summer deliveries"));
        QCOMPARE(cells, expected);
        QVERIFY(!QString::fromStdString(wordsOf(results)).contains(QLatin1Char('|')));
    }

    void cleanTablePageReadsEveryCell()
    {
        // GIVEN the clean page WHEN it is read with table detection
        const QString original = path(QStringLiteral("clean-table.png"));
        QVERIFY(tablepages::draw(tablePage()).save(original));
        const QStringList cells = cellsOf(recogniseAsRow(original, false, true));
        // THEN every cell reads as drawn
        QStringList drawn;
        const tablepages::Page page = tablePage();
        for (const tablepages::Cell& c : page.tables.front().cells)
            drawn << QStringLiteral("%1x%2: %3").arg(c.colspan).arg(c.rowspan).arg(c.text);
        QCOMPARE(cells, drawn);
    }
};

QTEST_MAIN(TestPhotoAndTablePages)
#include "tst_photoandtablepages.moc"
