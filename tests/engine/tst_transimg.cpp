#include "DrawnPages.h"

#include "ImageNormalize.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Image normalisation on generated pages whose text-line height is known.

class TestTransImg : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_base;
    std::unique_ptr<QTemporaryDir> m_dir;

    QByteArray path(const char* name) const { return QFile::encodeName(m_dir->filePath(name)); }

    QByteArray write(const char* name, const cv::Mat& image, const std::vector<int>& params = {})
    {
        const QByteArray p = path(name);
        if (!cv::imwrite(p.constData(), image, params))
            qFatal("could not write the fixture %s", p.constData());
        return p;
    }

    // The PNG file with a chunk of the given type and data put right after
    // its header chunk.
    static QByteArray withChunk(const QByteArray& png, const char* type, const QByteArray& data)
    {
        QByteArray chunk;
        const uint32_t length = uint32_t(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((length >> shift) & 0xFF));
        const QByteArray body = QByteArray(type) + data;
        chunk.append(body);
        uint32_t crc = 0xFFFFFFFFu;
        for (const char c : body) {
            crc ^= uint8_t(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((crc >> shift) & 0xFF));
        constexpr int kAfterHeader = 8 + 25; // signature, IHDR chunk
        return png.left(kAfterHeader) + chunk + png.mid(kAfterHeader);
    }

    QByteArray writeBytes(const char* name, const QByteArray& bytes)
    {
        const QByteArray p = path(name);
        QFile f(QFile::decodeName(p));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("could not write the fixture %s", p.constData());
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        QVERIFY(QDir(m_base.path()).mkpath("home") && QDir(m_base.path()).mkpath("tmp"));
        qputenv("HOME", QFile::encodeName(m_base.filePath("home")));
        qputenv("TMPDIR", QFile::encodeName(m_base.filePath("tmp")));
    }

    void init()
    {
        // Every test case gets a fresh folder of its own.
        m_dir = std::make_unique<QTemporaryDir>(m_base.filePath("case-XXXXXX"));
        QVERIFY(m_dir->isValid());
    }

    void medianTextlineHeight()
    {
        // GIVEN masks with merged lines of known heights (a bar of k rows measures k - 1)
        cv::Mat mask(400, 600, CV_8UC1, cv::Scalar(0));
        QCOMPARE(median_textline_height(mask), 0);
        QCOMPARE(median_textline_height(cv::Mat()), 0);

        cv::rectangle(mask, cv::Rect(10, 10, 300, 11), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(mask), 10);
        cv::rectangle(mask, cv::Rect(10, 60, 300, 31), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(mask), 20); // (10 + 30) / 2
        cv::rectangle(mask, cv::Rect(10, 120, 300, 22), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(mask), 21);
        // A blob not five times wider than high does not count, even after dilation
        cv::rectangle(mask, cv::Rect(400, 200, 10, 100), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(mask), 21);
        // Letters 30 pixels apart merge into one line
        cv::Mat letters(200, 600, CV_8UC1, cv::Scalar(0));
        for (int x = 20; x < 500; x += 40)
            cv::rectangle(letters, cv::Rect(x, 50, 10, 15), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(letters), 14);
        // The hole of a blob is an outline of its own, as contour tracing
        // gives it: a frame 17 rows high around a hole of 7 rows measures
        // 16 outside and 8 around the hole
        cv::Mat frame(200, 400, CV_8UC1, cv::Scalar(0));
        cv::rectangle(frame, cv::Rect(10, 10, 300, 5), cv::Scalar(255), cv::FILLED);
        cv::rectangle(frame, cv::Rect(10, 22, 300, 5), cv::Scalar(255), cv::FILLED);
        cv::rectangle(frame, cv::Rect(10, 10, 5, 17), cv::Scalar(255), cv::FILLED);
        cv::rectangle(frame, cv::Rect(305, 10, 5, 17), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(frame), 12);
        // and a blob in the hole has its own outline too: a bar of 3 rows
        cv::rectangle(frame, cv::Rect(60, 17, 200, 3), cv::Scalar(255), cv::FILLED);
        QCOMPARE(median_textline_height(frame), 8);
    }

    void removeRulingLinesKeepsTextDropsRulings()
    {
        // GIVEN a page with a text line and a long table ruling
        cv::Mat page = drawnpages::barPage(1200, 600, 20);
        cv::line(page, cv::Point(50, 500), cv::Point(1150, 500), cv::Scalar(0, 0, 0), 3);
        const cv::Mat before = page.clone();
        // WHEN the text mask is made
        cv::Mat mask;
        QVERIFY(remove_ruling_lines(page, mask));
        // THEN text is white, the ruling and the paper black, and the image untouched
        QCOMPARE(mask.type(), CV_8UC1);
        QCOMPARE(int(mask.at<uchar>(130, 140)), 255);
        QCOMPARE(int(mask.at<uchar>(500, 600)), 0);
        QCOMPARE(int(mask.at<uchar>(30, 30)), 0);
        QCOMPARE(cv::norm(page, before, cv::NORM_INF), 0.0);
        // An image too narrow for a ruling kernel reports failure, not an exception
        cv::Mat tiny(1, 1, CV_8UC3, cv::Scalar(255, 255, 255));
        QVERIFY(!remove_ruling_lines(tiny, mask));
    }

    // The rulings are opened in time independent of the kernel length; the
    // mask must be exactly what OpenCV's erosion and dilation make of it, at
    // odd and even lengths, at the borders and on noise.
    void rulingMaskAsOpenCvMakesIt_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("length 100 (even)") << 1500 << 900;
        QTest::newRow("length 101 (odd)") << 1515 << 700;
        QTest::newRow("length 2") << 44 << 60;
        QTest::newRow("length 1") << 16 << 30;
    }

    void rulingMaskAsOpenCvMakesIt()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        // GIVEN a page of text lines, rulings reaching the borders, and noise
        cv::Mat page = drawnpages::barPage(width, height, 15);
        cv::RNG rng(static_cast<uint64_t>(width));
        for (int i = 0; i < 12; ++i) {
            const int x = rng.uniform(0, width), y = rng.uniform(0, height);
            const int reach = rng.uniform(1, std::max(2, width));
            cv::line(page, cv::Point(x - reach, y), cv::Point(x + reach, y), cv::Scalar::all(0), rng.uniform(1, 4));
            cv::line(page, cv::Point(x, y - reach), cv::Point(x, y + reach), cv::Scalar::all(0), rng.uniform(1, 4));
        }
        cv::Mat noise(page.size(), page.type());
        rng.fill(noise, cv::RNG::UNIFORM, 0, 90);
        page -= noise;
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);

        // WHEN the text mask is made
        cv::Mat mask;
        QVERIFY(remove_ruling_lines(page, mask));

        // THEN it is the mask of OpenCV's own opening
        cv::Mat bw;
        cv::adaptiveThreshold(~grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -2);
        const int length = bw.cols / 15;
        cv::Mat horizontal, vertical;
        cv::morphologyEx(bw, horizontal, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(length, 1)));
        cv::morphologyEx(bw, vertical, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, length)));
        QVERIFY(cv::countNonZero(horizontal) > 0 && cv::countNonZero(vertical) > 0);
        cv::Mat expected;
        cv::threshold(grey, expected, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::subtract(expected, horizontal + vertical, expected);
        QCOMPARE(mask.size(), expected.size());
        QCOMPARE(cv::countNonZero(mask != expected), 0);
    }

    void normalisedSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("barHeight");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("info");
        QTest::newRow("line 60 shrinks, raised to 1024") << 2000 << 1000 << 61 << QSize(1024, 512)
                                                         << "(2000,1000)->(1024,512)";
        QTest::newRow("line 10 grows to 20") << 1000 << 3000 << 11 << QSize(2000, 6000)
                                             << "(1000,3000)->(2000,6000)";
        QTest::newRow("line 10 grows, capped at 6144") << 1000 << 4000 << 11 << QSize(1536, 6144)
                                                       << "(1000,4000)->(1536,6144)";
        QTest::newRow("line 15 grows to 20") << 1500 << 1100 << 16 << QSize(2000, 1466)
                                             << "(1500,1100)->(2000,1466)";
        QTest::newRow("line 20 keeps the size") << 1600 << 1200 << 21 << QSize(1600, 1200)
                                                << "(1600,1200)->(1600,1200)";
        QTest::newRow("line 25 keeps the size") << 1600 << 1200 << 26 << QSize(1600, 1200)
                                                << "(1600,1200)->(1600,1200)";
        QTest::newRow("line 30 keeps the size") << 1500 << 1100 << 31 << QSize(1500, 1100)
                                                << "(1500,1100)->(1500,1100)";
        QTest::newRow("blank page keeps its size") << 900 << 700 << 0 << QSize(900, 700)
                                                   << "(900,700)->(900,700)";
    }

    void normalisedSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, barHeight);
        QFETCH(QSize, expected);
        QFETCH(QString, info);
        // GIVEN a page whose lines measure barHeight - 1 pixels
        const cv::Mat page = barHeight > 0 ? drawnpages::barPage(width, height, barHeight)
                                           : cv::Mat(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
        const QByteArray src = write("page.png", page);
        const QByteArray dst = path("work.jpg");
        // WHEN it is normalised
        std::string err = "untouched";
        std::string infoText;
        const bool ok = tesseract_transimg(src, dst, false, false, &err, &infoText);
        // THEN the working image has the expected size and the info tells the change
        QVERIFY(ok);
        QCOMPARE(QString::fromStdString(err), QString("untouched"));
        QCOMPARE(QString::fromStdString(infoText), info);
        const cv::Mat out = cv::imread(dst.constData(), cv::IMREAD_UNCHANGED);
        QCOMPARE(QSize(out.cols, out.rows), expected);
        // Without info and err it works the same
        QVERIFY(tesseract_transimg(src, dst, false, false));
    }

    void sourceAsIsOnlyWhenUntouched_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("barHeight");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("asIs");
        QTest::newRow("grey png, line 25") << "a.png" << 26 << true << true;
        QTest::newRow("colour png, line 25") << "b.png" << 26 << false << true;
        QTest::newRow("grey jpeg, line 25") << "c.jpg" << 26 << true << false;
        QTest::newRow("grey png, line 60 (shrinks)") << "d.png" << 61 << true << false;
        QTest::newRow("grey png, line 30 (as before)") << "e.png" << 31 << true << false;
        QTest::newRow("grey png, no lines") << "f.png" << 0 << true << false;
    }

    void sourceAsIsOnlyWhenUntouched()
    {
        QFETCH(QString, file);
        QFETCH(int, barHeight);
        QFETCH(bool, grey);
        QFETCH(bool, asIs);
        // GIVEN a page file
        cv::Mat page = barHeight > 0 ? drawnpages::barPage(1600, 1200, barHeight)
                                     : cv::Mat(1200, 1600, CV_8UC3, cv::Scalar(255, 255, 255));
        if (grey)
            cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
        const QByteArray src = write(qPrintable(file), page);
        // WHEN its working image is made
        WorkingImageReport report;
        QVERIFY(make_working_image(src, path("asis.jpg"), false, false, 1, &report));
        // THEN the engine may read the source itself only when the working
        // image holds its page exactly as the engine decodes the file
        QCOMPARE(report.sourceAsIs, asIs);
        if (asIs)
            QCOMPARE(QSize(report.width, report.height), QSize(1600, 1200));
    }

    // A page that is its source as is comes back in memory when the caller
    // asks: exactly the image the engine's pixRead makes of the file, and
    // no working image file. Other pages are written as before.
    void handedOverPageIsWhatTheEngineReads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("grey") << "grey" << true;
        QTest::newRow("grey, 300 dpi") << "grey-dpi" << true;
        QTest::newRow("grey, width not a multiple of 4") << "grey-odd" << true;
        QTest::newRow("colour, 150 dpi") << "colour-dpi" << true;
        QTest::newRow("colour file without colour") << "colourless" << true;
        // The engine's decoder makes a grey page with a transparent tone
        // an empty RGBA image: the working image is not the file then.
        QTest::newRow("grey with a transparent tone") << "grey-trns" << false;
        QTest::newRow("lines shrink") << "shrinks" << false;
    }

    void handedOverPageIsWhatTheEngineReads()
    {
        QFETCH(QString, kind);
        QFETCH(bool, handedOver);
        // GIVEN a PNG page of 25-pixel lines (or 60 when they shrink)
        cv::Mat page = drawnpages::barPage(kind == "grey-odd" ? 1603 : 1600, 1200, kind == "shrinks" ? 61 : 26,
                                           kind.startsWith("colour") ? cv::Scalar(40, 60, 200)
                                               : cv::Scalar(0, 0, 0));
        if (kind.startsWith("grey") || kind == "shrinks")
            cv::cvtColor(page, page, cv::COLOR_BGR2GRAY);
        std::vector<uchar> bytes;
        QVERIFY(cv::imencode(".png", page, bytes));
        QByteArray file(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        if (kind == "grey-dpi")
            file = withChunk(file, "pHYs", QByteArray::fromHex("00002e2300002e2301")); // 11811 per metre
        if (kind == "colour-dpi")
            file = withChunk(file, "pHYs", QByteArray::fromHex("0000171200001712" "01")); // 5906 per metre
        if (kind == "grey-trns")
            file = withChunk(file, "tRNS", QByteArray::fromHex("00ff"));
        const QByteArray src = writeBytes("page.png", file);
        const QByteArray dst = path("work.jpg");

        // WHEN its working image is made for a caller that takes the page in memory
        WorkingImageReport report;
        PixPtr asRead;
        QVERIFY(make_working_image(src, dst, false, false, 1, &report, nullptr, &asRead));

        // THEN a page that is its file as is comes back as the engine reads the file, unwritten
        QCOMPARE(report.handedOver, handedOver);
        QCOMPARE(bool(asRead), handedOver);
        QCOMPARE(QFile::exists(QFile::decodeName(dst)), !handedOver);
        QCOMPARE(QSize(report.width, report.height), kind == "shrinks" ? QSize(1024, 768) : QSize(page.cols, 1200));
        if (!handedOver)
            return;
        PixPtr expected(pixRead(src.constData()));
        QVERIFY(expected);
        QCOMPARE(pixGetDepth(asRead.get()), pixGetDepth(expected.get()));
        QCOMPARE(pixGetSpp(asRead.get()), pixGetSpp(expected.get()));
        QCOMPARE(pixGetWidth(asRead.get()), pixGetWidth(expected.get()));
        QCOMPARE(pixGetHeight(asRead.get()), pixGetHeight(expected.get()));
        QCOMPARE(pixGetXRes(asRead.get()), pixGetXRes(expected.get()));
        QCOMPARE(pixGetYRes(asRead.get()), pixGetYRes(expected.get()));
        QCOMPARE(pixGetColormap(asRead.get()) == nullptr, pixGetColormap(expected.get()) == nullptr);
        QCOMPARE(pixGetWpl(asRead.get()), pixGetWpl(expected.get()));
        const size_t bytesOfData = size_t(pixGetWpl(expected.get())) * size_t(pixGetHeight(expected.get())) * 4;
        QVERIFY(std::memcmp(pixGetData(asRead.get()), pixGetData(expected.get()), bytesOfData) == 0);
        if (kind.endsWith("dpi"))
            QCOMPARE(pixGetXRes(asRead.get()), kind == "grey-dpi" ? 300 : 150);

        // AND without asking, the same page is written as before
        WorkingImageReport written;
        QVERIFY(make_working_image(src, dst, false, false, 1, &written));
        QVERIFY(written.sourceAsIs && !written.handedOver);
        QVERIFY(QFile::exists(QFile::decodeName(dst)));
    }

    void dotsOfLettersAreNotTextLines()
    {
        // GIVEN a page of ordinary text rich in i and j, whose dots the line
        // smear turns into short flat blobs
        std::vector<std::string> lines;
        for (int i = 0; i < 12; ++i)
            lines.push_back("jiffy quiz: finishing iii jjj limit fijii");
        const cv::Mat page = drawnpages::hersheyPage(lines);
        cv::Mat mask;
        QVERIFY(remove_ruling_lines(page, mask));

        // THEN the measured line height is that of the lines (letters about
        // 34 pixels high with descenders), not of the dots
        const int height = median_textline_height(mask);
        QVERIFY2(height >= 30 && height <= 60, qPrintable(QString::number(height)));
    }

    // Specks are whole 8-connected components: two squares that touch at a
    // corner are one mark, which is no speck when together they reach the
    // limit (a third of the letter height), while squares a pixel apart
    // stay two specks.
    void specksAreWholeComponents_data()
    {
        QTest::addColumn<int>("square");
        QTest::addColumn<int>("apart");
        QTest::addColumn<int>("expected");
        // Letters 14 high make the limit 4. Rows of marks kept by the line
        // measure are lines 3 pixels high, and outnumber the text lines.
        QTest::newRow("2-pixel squares touching at a corner (kept)") << 2 << 0 << 3;
        QTest::newRow("2-pixel squares a pixel apart (specks)") << 2 << 1 << 13;
        QTest::newRow("lone 3-pixel squares (specks)") << 3 << -1 << 13;
    }

    void specksAreWholeComponents()
    {
        QFETCH(int, square);
        QFETCH(int, apart);
        QFETCH(int, expected);
        // GIVEN a mask of five text lines of letters 14 pixels high and nine
        // rows of small marks, each a square or two squares set diagonally
        cv::Mat mask(800, 1200, CV_8UC1, cv::Scalar(0));
        for (int line = 0; line < 5; ++line) {
            for (int x = 20; x + 8 < 1100; x += 12)
                cv::rectangle(mask, cv::Rect(x, 40 + 60 * line, 8, 14), cv::Scalar(255), cv::FILLED);
        }
        for (int row = 0; row < 9; ++row) {
            const int y = 400 + 40 * row;
            for (int x = 20; x < 1100; x += 20) {
                cv::rectangle(mask, cv::Rect(x, y, square, square), cv::Scalar(255), cv::FILLED);
                if (apart >= 0) {
                    const int d = square + apart;
                    cv::rectangle(mask, cv::Rect(x + d, y + d, square, square), cv::Scalar(255), cv::FILLED);
                }
            }
        }
        // WHEN its text-line height is measured THEN only the specks were left out
        QCOMPARE(median_textline_height(mask), expected);
    }

    void colourFlags_data()
    {
        QTest::addColumn<bool>("toGray");
        QTest::addColumn<bool>("binarize");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("blackAndWhite");
        QTest::newRow("colour") << false << false << 3 << false;
        QTest::newRow("grey") << true << false << 1 << false;
        QTest::newRow("binarize alone") << false << true << 1 << true;
        QTest::newRow("grey and binarize") << true << true << 1 << true;
    }

    void colourFlags()
    {
        QFETCH(bool, toGray);
        QFETCH(bool, binarize);
        QFETCH(int, channels);
        QFETCH(bool, blackAndWhite);
        // GIVEN a page with red text lines on a light blue background
        cv::Mat page = drawnpages::barPage(1200, 900, 31, cv::Scalar(40, 40, 220));
        page.setTo(cv::Scalar(250, 220, 200), page == 255);
        const QByteArray src = write("colour.png", page);
        const QByteArray dst = path("colour.jpg");
        // WHEN normalised with the flags
        std::string err;
        QVERIFY2(tesseract_transimg(src, dst, toGray, binarize, &err), err.c_str());
        // THEN the working image has the expected channels and tones
        const cv::Mat out = cv::imread(dst.constData(), cv::IMREAD_UNCHANGED);
        QCOMPARE(out.channels(), channels);
        if (channels == 1) {
            cv::Mat mid;
            cv::inRange(out, cv::Scalar(40), cv::Scalar(215), mid);
            const double midShare = double(cv::countNonZero(mid)) / double(out.total());
            // Grey keeps the background's tone; black and white leaves almost no
            // middle tones (JPEG ringing at edges only)
            QCOMPARE(midShare < 0.02, blackAndWhite);
        } else {
            const cv::Vec3b background = out.at<cv::Vec3b>(5, 5);
            QVERIFY(std::abs(int(background[0]) - 250) < 6 && std::abs(int(background[2]) - 200) < 6);
        }
    }

    void badInputs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("1 x 1 image") << "tiny";
        QTest::newRow("14 pixels wide") << "narrow";
        QTest::newRow("16-bit PNG") << "deep";
        QTest::newRow("RGBA PNG") << "rgba";
        QTest::newRow("grey PNG") << "grey";
        QTest::newRow("truncated JPEG") << "truncated";
    }

    void badInputs()
    {
        QFETCH(QString, kind);
        // GIVEN an unusual but readable image
        QByteArray src;
        QSize expected;
        if (kind == "tiny") {
            src = write("tiny.png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 0)));
            expected = QSize(1, 1);
        } else if (kind == "narrow") {
            src = write("narrow.png", cv::Mat(300, 14, CV_8UC3, cv::Scalar(255, 255, 255)));
            expected = QSize(14, 300);
        } else if (kind == "deep") {
            cv::Mat deep;
            drawnpages::barPage(1600, 1200, 21).convertTo(deep, CV_16UC3, 257.0);
            src = write("deep.png", deep);
            expected = QSize(1600, 1200);
        } else if (kind == "rgba") {
            cv::Mat rgba;
            cv::cvtColor(drawnpages::barPage(1600, 1200, 21), rgba, cv::COLOR_BGR2BGRA);
            src = write("rgba.png", rgba);
            expected = QSize(1600, 1200);
        } else if (kind == "grey") {
            cv::Mat grey;
            cv::cvtColor(drawnpages::barPage(1600, 1200, 21), grey, cv::COLOR_BGR2GRAY);
            src = write("grey.png", grey);
            expected = QSize(1600, 1200);
        } else {
            std::vector<uchar> jpeg;
            cv::imencode(".jpg", drawnpages::barPage(1600, 1200, 21), jpeg);
            const QByteArray half(reinterpret_cast<const char*>(jpeg.data()), int(jpeg.size() / 2));
            src = writeBytes("truncated.jpg", half);
            expected = QSize(1600, 1200); // libjpeg pads the missing rows
        }
        // WHEN it is normalised THEN a working image of the expected size is
        // written, of one grey channel (none of these pages has colour)
        std::string err;
        std::string info;
        QVERIFY2(tesseract_transimg(src, path("w.jpg"), false, false, &err, &info), err.c_str());
        const cv::Mat out = cv::imread(path("w.jpg").constData(), cv::IMREAD_UNCHANGED);
        QCOMPARE(QSize(out.cols, out.rows), expected);
        QCOMPARE(out.channels(), 1);
    }
};

QTEST_APPLESS_MAIN(TestTransImg)
#include "tst_transimg.moc"
