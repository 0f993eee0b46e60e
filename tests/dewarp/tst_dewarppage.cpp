// The dewarp entry point: sizes, and failures that must give false (and no
// output) instead of a crash, a hang or an exit. How much better a dewarped
// page reads is measured where dewarping meets recognition, in the jobs
// tests.

#include "CurvedPage.h"

#include "DewarpPage.h"

#include <QtTest>

#include <future>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace dewarp;

class TestDewarpPage : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir deletes its folder and everything in it when the test object is destroyed, so
    // no row leaves files behind.
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // OpenCV takes char* paths, so names are encoded with the file-system encoding.
    QByteArray path8(const QString& name) const { return QFile::encodeName(path(name)); }

    QString writeImage(const QString& name, const cv::Mat& image) const
    {
        // cv::imwrite picks the format from the name's extension; its result is not checked, so a
        // failed write only shows up later as an unreadable input.
        cv::imwrite(path8(name).constData(), image);
        return path(name);
    }

    // Dewarps name into name + "_dewarp.jpg"; the target must exist exactly
    // when the call reports success.
    bool dewarp(const QString& name, const DewarpOptions& options = {})
    {
        const QByteArray target = path8(name + "_dewarp.jpg");
        // Any output from an earlier call is removed first, so a file found afterwards can only
        // come from this call.
        QFile::remove(QFile::decodeName(target));
        const bool ok = dewarpPage(path8(name).constData(), target.constData(), options);
        const bool written = QFile::exists(QFile::decodeName(target));
        if (ok != written)
            qWarning("dewarpPage said %d but the target %s", ok, written ? "exists" : "is missing");
        // Both must hold; a true result without a file counts as a failure here, and the warning
        // above says which of the two disagreed.
        return ok && written;
    }

private slots:
    void workingScale_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("scale");
        QTest::newRow("1280 x 700") << 1280 << 700 << 1;
        // One column past 1280 already moves to scale 2, while 2560 columns still give 2.
        QTest::newRow("1281 x 700") << 1281 << 700 << 2;
        QTest::newRow("2560 x 1400") << 2560 << 1400 << 2;
        QTest::newRow("3000 x 2000") << 3000 << 2000 << 3;
    }
    void workingScale()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(int, scale);
        QCOMPARE(dewarp::workingScale(cols, rows), scale);
    }

    void outputSizes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("outW");
        QTest::addColumn<int>("outH");
        QTest::newRow("2000 rows") << 2000 << 912 << 1200;
        // Two more rows raise the height from 1200 to 1216 while the width stays 912.
        QTest::newRow("2002 rows") << 2002 << 912 << 1216;
    }
    void outputSizes()
    {
        QFETCH(int, rows);
        QFETCH(int, outW);
        QFETCH(int, outH);
        QCOMPARE(outputSize(0.9, 1.2, rows), cv::Size(outW, outH));
    }

    void blankPageGivesFalseAndNoFile()
    {
        writeImage("blank.png", cv::Mat(600, 500, CV_8UC3, cv::Scalar::all(255)));
        // QTest::ignoreMessage silences that exact info message and also fails the test if it is
        // never logged.
        QTest::ignoreMessage(QtInfoMsg, "skipping  because only 0 spans");
        QVERIFY(!dewarp("blank.png"));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << "missing.png" << 0;
        QTest::newRow("empty file") << "empty.jpg" << 1;
        QTest::newRow("text file") << "notes.png" << 2;
        QTest::newRow("one pixel") << "dot.png" << 3;
        QTest::newRow("all black") << "black.png" << 4;
        QTest::newRow("all white") << "white.png" << 5;
        QTest::newRow("pure noise") << "noise.png" << 6;
        QTest::newRow("one short line") << "short.png" << 7;
        // Kind 0 writes nothing, so that row dewarps a path with no file; kinds 1 and 2 are files
        // that OpenCV cannot decode as images.
        QTest::newRow("12000 x 12000") << "huge.jpg" << 8;
    }
    void badInput()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFile file(path(name));
        cv::Mat image;
        switch (kind) {
        case 1: file.open(QIODevice::WriteOnly); file.close(); break;
        case 2: file.open(QIODevice::WriteOnly); file.write("just some text\n"); file.close(); break;
        case 3: image = cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(0)); break;
        case 4: image = cv::Mat(700, 500, CV_8UC3, cv::Scalar::all(0)); break;
        case 5: image = cv::Mat(700, 500, CV_8UC3, cv::Scalar::all(255)); break;
        case 6: {
            image = cv::Mat(700, 500, CV_8UC3);
            cv::RNG rng(7);
            rng.fill(image, cv::RNG::UNIFORM, 0, 256);
            break;
        }
        case 7:
            image = cv::Mat(700, 500, CV_8UC3, cv::Scalar::all(255));
            cv::putText(image, "Hello there", {200, 350}, cv::FONT_HERSHEY_SIMPLEX, 0.4,
                        cv::Scalar::all(0), 1);
            break;
        case 8: image = cv::Mat(12000, 12000, CV_8U, cv::Scalar(255)); break;
        default: break;
        }
        if (!image.empty())
            writeImage(name, image);
        // Whatever the answer, it comes back, and a target exists only with true.
        const bool ok = dewarp(name);
        // Noise (6) and one short line (7) may go either way; every other kind must fail.
        if (kind <= 5 || kind == 8)
            QVERIFY(!ok);
        const QString target = path(name + "_dewarp.jpg");
        if (ok)
            QCOMPARE(cv::imread(QFile::encodeName(target).constData(), cv::IMREAD_UNCHANGED).channels(), 1);
        QFile::remove(target);
    }

    void fitFailuresEndTheDewarpNotTheProcess_data()
    {
        QTest::addColumn<int>("qrSteps");
        QTest::addColumn<long long>("evaluations");
        QTest::addColumn<QString>("reason");
        QTest::newRow("decomposition does not converge") << 0 << 0LL << "failed to converge";
        QTest::newRow("fit runs too long") << 30 << 200LL << "function evaluations";
    }
    void fitFailuresEndTheDewarpNotTheProcess()
    {
        QFETCH(int, qrSteps);
        QFETCH(long long, evaluations);
        QFETCH(QString, reason);
        // GIVEN a curved page and a fit that cannot finish
        writeImage("curved.png", curvedpage::bookPhoto());
        DewarpOptions options;
        // The first row allows zero steps and zero evaluations, the second 30 steps and 200
        // evaluations; in each case the fit has to stop with the reason given.
        options.fit.minfitIterations = qrSteps;
        options.fit.maxEvaluations = evaluations;
        // WHEN it is dewarped, THEN the dewarp fails and says why
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("dewarp of .*curved.png failed: .*" + reason));
        QVERIFY(!dewarp("curved.png", options));
    }

    void concurrentDewarpsGiveTheSamePage()
    {
        // GIVEN one curved page
        writeImage("twice.png", curvedpage::bookPhoto());
        const QByteArray src = path8("twice.png");
        // WHEN two threads dewarp it at the same time
        auto run = [&](const char* name) {
            // name is captured by value because the outer lambda's parameter no longer exists when
            // the thread runs; src and this are captured by reference and outlive both futures,
            // which are waited on below.
            return std::async(std::launch::async, [&, name] {
                return dewarpPage(src.constData(), path8(name).constData());
            });
        };
        auto first = run("one.jpg");
        auto second = run("two.jpg");
        // get() waits for each thread, so both files are written before they are read.
        QVERIFY(first.get());
        QVERIFY(second.get());
        // THEN both outputs are the same image
        const cv::Mat a = cv::imread(path8("one.jpg").constData(), cv::IMREAD_UNCHANGED);
        const cv::Mat b = cv::imread(path8("two.jpg").constData(), cv::IMREAD_UNCHANGED);
        QCOMPARE(a.size(), b.size());
        // An infinity norm of 0 means that no pixel differs at all.
        QCOMPARE(cv::norm(a, b, cv::NORM_INF), 0.0);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, so the test needs no GUI platform.
QTEST_GUILESS_MAIN(TestDewarpPage)
#include "tst_dewarppage.moc"
