// Start-up removes the working images that runs ended mid-page left in the
// private temporary folder, and nothing else.
#include "Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kDigest = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");

void makeFile(const QString& path, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a write flushed later would set the time again
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }

    void staleWorkingImagesGoAndNothingElse()
    {
        // GIVEN what earlier runs left in the private temporary folder
        const QString dir = platform::privateTempDir();
        QVERIFY(!dir.isEmpty());
        const QDateTime old = QDateTime::currentDateTime().addSecs(-2 * 3600);
        const QStringList stale = {kDigest + ".jpg", kDigest + ".jpg_dewarp.jpg", kDigest + ".jpg_tabla.jpg",
                                   kOther + ".jpg_dewarp.jpg_tabla.jpg"};
        for (const QString& name : stale)
            makeFile(dir + "/" + name, old);
        const QStringList kept = {
            kOther + ".jpg",                    // in use right now by another instance
            kOther + "/report.pdf-page1.png",   // a page image a project refers to
            kDigest,                            // a download
            QStringLiteral("holiday.jpg"),      // not ours
        };
        makeFile(dir + "/" + kept.at(0), QDateTime::currentDateTime());
        for (int i = 1; i < kept.size(); ++i)
            makeFile(dir + "/" + kept.at(i), old);

        // WHEN the program starts
        const int removed = platform::removeStaleWorkingImages();

        // THEN the stale working images are gone, everything else stays
        QCOMPARE(removed, stale.size());
        for (const QString& name : stale)
            QVERIFY2(!QFile::exists(dir + "/" + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(dir + "/" + name), qPrintable(name));
    }

    void whatEndedProcessesLeftGoesAndNothingElse()
    {
        // GIVEN what a killed process and this one left in the private
        // temporary folder (pid 1 never ends; no pid is this large)
        const QString dir = platform::privateTempDir();
        const QString dead = QStringLiteral("999999999");
        const QString alive = QString::number(QCoreApplication::applicationPid());
        const QStringList gone = {kDigest + "-" + dead + "-1/page1.png", "langcheck-" + dead + "-Ab12Cd/eng.traineddata",
                                  "stdin-" + dead + "-Xy34Zw.png"};
        const QStringList kept = {kDigest + "-" + alive + "-2/page1.png", "langcheck-" + alive + "-Ab12Cd/x",
                                  "stdin-" + alive + "-Xy34Zw.png", "stdin-notes.txt"};
        for (const QString& name : gone + kept)
            makeFile(dir + "/" + name, QDateTime::currentDateTime());

        // WHEN a program starts
        platform::removeOrphanedPageFolders();

        // THEN only what the ended process owned is gone
        for (const QString& name : gone)
            QVERIFY2(!QFile::exists(dir + "/" + name.section('/', 0, 0)), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(dir + "/" + name), qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
