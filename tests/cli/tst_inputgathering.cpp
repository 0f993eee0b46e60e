// The converter's inputs: which files a folder contributes, and a gathering
// that is cancelled while mutool renders a document.

#include "TestProfile.h"

#include "InputGathering.h"
#include "Platform.h"

#include <QImage>
#include <QTextCodec>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestInputGathering : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_profile = std::make_unique<TestProfile>(QStringLiteral("gather")); }
    void cleanup() { m_profile.reset(); }

    void folderContributesEveryAcceptedName()
    {
        // GIVEN a folder with every spelling of the types the program reads,
        // files of other types, a hidden image and a sub-folder
        const QString dir = m_profile->homePath() + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/sub")));
        const QStringList taken = {"a.tiff", "b.TIF", "c.jfif", "d.JPE", "e.jif", "f.jfi", "g.Png",
                                   "h.bmp", "i.jpeg", "j.JPG", "k.pdf", "sub/l.TIFF"};
        for (const QString& name : taken + QStringList{"notes.txt", "anim.gif", "x.tiff.bak", ".hidden.png"})
            touch(dir + QLatin1Char('/') + name);

        // WHEN the folder is walked
        QStringList files = folderFiles(dir);

        // THEN every image and document is taken, nothing else
        QStringList expected;
        for (const QString& name : taken)
            expected << dir + QLatin1Char('/') + name;
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
    }

    void namesNotValidInTheEncodingAreListedAsSkipped()
    {
        // GIVEN a folder with a readable image, an image and a sub-folder whose
        // names hold bytes that are not UTF-8 (made with raw byte names), and
        // a text file of that kind, which the program would not take anyway
        const QString dir = m_profile->homePath() + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(dir));
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(dir + QStringLiteral("/good.png")));
        const QByteArray raw = QFile::encodeName(dir);
        QVERIFY(QFile::copy(dir + QStringLiteral("/good.png"), dir + QStringLiteral("/tmp.png")));
        QCOMPARE(::rename((raw + "/tmp.png").constData(), (raw + "/bad\xff\xfe-caf\xc3\xa9.png").constData()), 0);
        QCOMPARE(::mkdir((raw + "/sub\xe9").constData(), 0700), 0);
        const int fd = ::open((raw + "/notes\xff.txt").constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);

        // WHEN the folder is gathered
        const QList<ImgUrlInputItem> records = gatherInputs({dir}, nullptr, false, false);

        // THEN the readable image is taken and the two names are failed
        // records that say why, with the bytes shown; nothing else
        QCOMPARE(records.size(), 3);
        QVERIFY(!records[0].hasErr);
        QVERIFY(records[0].src.endsWith(QStringLiteral("/good.png")));
        const QString reason = QStringLiteral("skipped: the name is not valid in the system's encoding (%1); "
                                              "rename it to convert it: ")
                                   .arg(QString::fromLatin1(QTextCodec::codecForLocale()->name()));
        QVERIFY(records[1].hasErr);
        QCOMPARE(records[1].errStr, reason + dir + QStringLiteral("/bad\\xff\\xfe-caf\u00e9.png"));
        QVERIFY(records[2].hasErr);
        QCOMPARE(records[2].errStr, reason + dir + QStringLiteral("/sub\\xe9"));
    }

    void cancelWhileADocumentIsRenderedGivesNothing()
    {
        // GIVEN a folder with an image and a document whose reading never
        // ends on its own (a stand-in for mutool)
        const QString fake = m_profile->tmpPath() + QStringLiteral("/fake");
        QVERIFY(QDir().mkpath(fake));
        QFile script(fake + QStringLiteral("/mutool"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        const QString started = fake + QStringLiteral("/started");
        script.write("#!/bin/sh\necho x > '" + QFile::encodeName(started) + "'\nexec sleep 100000\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(fake) + ':' + oldPath);
        const QString dir = m_profile->homePath() + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(dir));
        touch(dir + QStringLiteral("/a.png"));
        touch(dir + QStringLiteral("/b.pdf"));
        const QString pageFolders = platform::md5Hex(dir + QStringLiteral("/b.pdf")) + QStringLiteral("*");

        // WHEN the gathering is cancelled once the program has started on the document
        std::atomic<bool> cancel{false};
        std::atomic<bool> returned{false};
        std::thread canceller([&] {
            while (!returned && !QFileInfo::exists(started))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cancel = true;
        });
        const QList<ImgUrlInputItem> records = gatherInputs({dir}, nullptr, false, false, &cancel);
        returned = true;
        canceller.join();
        qputenv("PATH", oldPath);

        // THEN nothing is gathered and the page folder is gone
        QCOMPARE(records.size(), 0);
        QCOMPARE(QDir(platform::privateTempDir()).entryList({pageFolders}, QDir::Dirs), QStringList());
    }

private:
    static void touch(const QString& path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestInputGathering)
#include "tst_inputgathering.moc"
