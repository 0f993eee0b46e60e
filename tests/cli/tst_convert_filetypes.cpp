// The converter takes from a folder every file the program reads, whatever
// the spelling of its type (tif and tiff, the JPEG family, upper case), and
// leaves other files out.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>

class TestConvertFileTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_profile = std::make_unique<TestProfile>(QStringLiteral("convert-types")); }

    void folderTakesEveryImageSpelling()
    {
        // GIVEN a folder of real TIFF and JPEG images under the other
        // spellings of their types, and a picture named as a text file
        const QString dir = m_profile->homePath() + QStringLiteral("/scans");
        QVERIFY(QDir().mkpath(dir));
        writeAs(QStringLiteral("Tiff invoice"), dir + QStringLiteral("/scan.tiff"));
        writeAs(QStringLiteral("Capital letter"), dir + QStringLiteral("/SCAN2.TIF"));
        writeAs(QStringLiteral("Photo receipt"), dir + QStringLiteral("/photo.jfif"));
        writeAs(QStringLiteral("Hidden notes"), dir + QStringLiteral("/notes.txt"));
        QVERIFY(readsAsTiff(dir + QStringLiteral("/scan.tiff")));
        QVERIFY(readsAsTiff(dir + QStringLiteral("/SCAN2.TIF")));

        // WHEN the folder is converted
        const QString out = m_profile->homePath() + QStringLiteral("/out");
        const ConvertRun run = runConvert({dir, QStringLiteral("--json"), QStringLiteral("-o"), out});

        // THEN each image is a recognised page and the text file is left out
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QStringList paths;
        for (const QJsonObject& line : run.jsonLines()) {
            paths << line.value(QStringLiteral("path")).toString();
            QCOMPARE(line.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        }
        paths.sort();
        QCOMPARE(paths, (QStringList{dir + QStringLiteral("/SCAN2.TIF"), dir + QStringLiteral("/photo.jfif"),
                                     dir + QStringLiteral("/scan.tiff")}));
        // AND their text is written out
        QString written;
        for (const QFileInfo& file : QDir(out).entryInfoList(QDir::Files)) {
            QFile f(file.absoluteFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            written += QString::fromUtf8(f.readAll());
        }
        for (const char* word : {"Tiff", "Capital", "receipt"})
            QVERIFY2(written.contains(QLatin1String(word)), qPrintable(written));
        QVERIFY2(!written.contains(QStringLiteral("Hidden")), qPrintable(written));
    }

private:
    // Draws a page of text and writes it in the format its name's
    // extension names (TIFF for .tif/.tiff, JPEG for the JPEG family, PNG
    // for anything else).
    void writeAs(const QString& text, const QString& target)
    {
        const QString png = m_profile->textPagePath(QStringLiteral("tmp-page.png"), {text});
        const cv::Mat page = cv::imread(QFile::encodeName(png).toStdString());
        QVERIFY(!page.empty());
        const QString suffix = QFileInfo(target).suffix().toLower();
        const std::string ext = suffix.startsWith(QLatin1String("tif")) ? ".tiff"
                                : suffix.startsWith(QLatin1String("j")) ? ".jpg"
                                                                        : ".png";
        std::vector<uchar> bytes;
        QVERIFY(cv::imencode(ext, page, bytes));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
        QFile::remove(png);
    }

    static bool readsAsTiff(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = f.read(4);
        return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
    }

    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestConvertFileTypes)
#include "tst_convert_filetypes.moc"
