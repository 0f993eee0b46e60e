// The converter's inputs: which files a folder contributes, and a gathering
// that is cancelled while mutool renders a document.

#include "TestProfile.h"

#include "InputGathering.h"
#include "Platform.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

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
