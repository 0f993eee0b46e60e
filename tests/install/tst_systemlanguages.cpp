// Languages installed with apt: a system language data folder (a test
// folder passed through TESSDATA_PREFIX, holding a copy of Debian's English
// data under the name "deu") counts as installed, and the window's
// recognition and the converter both recognise with it; a language the
// program's own folder has too is read from the program's folder.

#include "LanguageDataPath.h"
#include "OcrLangDb.h"
#include "TesseractOcr.h"
#include "TestProfile.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

const char kDebianEng[] = "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";

QString recognisedText(const std::string& tdata, const char* langs, const QString& image, std::string* err)
{
    const TesseractResults results =
        tesseract_img2html(tdata.c_str(), langs, QFile::encodeName(image).constData(), err);
    QString html;
    for (const auto& result : results)
        html += QString::fromStdString(result->toHtml(LineRenderer(), 5));
    return html;
}

} // namespace

class TestSystemLanguages : public QObject
{
    Q_OBJECT

private:
    TestProfile m_profile{QStringLiteral("syslang")};
    QString m_system;
    QString m_page;

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo::exists(kDebianEng));
        m_system = m_profile.homePath() + "/system-tessdata";
        QVERIFY(QDir().mkpath(m_system));
        // GIVEN a system folder with "deu" (really English) and an "eng" that is not language data
        QVERIFY(QFile::copy(kDebianEng, m_system + "/deu.traineddata"));
        writeFile(m_system + "/eng.traineddata", "not language data");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(m_system));
        m_page = m_profile.textPagePath("page.png", {"Invoice total 42"});
    }

    void systemLanguageIsInstalled()
    {
        OcrLangDb db;
        QVERIFY(db.isLangExists("deu"));
        QCOMPARE(db.searchKeys(QString()).mid(0, 2), QStringList({"eng", "deu"}));
        // Downloads still go to the program's folder.
        QVERIFY(!QFileInfo::exists(db.langFilePath("deu")));
    }

    void windowRecognitionReadsBothFolders()
    {
        // WHEN a recognition asks for the folder to hand to the engine
        const std::string path = languageDataPath();
        const QString folder = QFile::decodeName(path.c_str());

        // THEN it holds the system's German and the program's own English
        QVERIFY(folder != tdataDir().absolutePath());
        QCOMPARE(QFileInfo(folder + "/deu.traineddata").canonicalFilePath(),
                 QFileInfo(m_system + "/deu.traineddata").canonicalFilePath());
        QCOMPARE(QFileInfo(folder + "/eng.traineddata").canonicalFilePath(),
                 QFileInfo(tdataDir().absoluteFilePath("eng.traineddata")).canonicalFilePath());

        // AND the engine recognises with the two together (the system's
        // "eng" is no language data: it would fail if it were read)
        std::string err;
        const QString html = recognisedText(path, "deu+eng", m_page, &err);
        QVERIFY2(err.empty(), err.c_str());
        QVERIFY2(html.contains("Invoice"), qPrintable(html));
    }

    void programCopyWinsAndFolderFollowsChanges()
    {
        // GIVEN the program's folder gets a "deu" of its own
        const QString own = tdataDir().absoluteFilePath("deu.traineddata");
        QVERIFY(QFile::copy(kDebianEng, own));
        // THEN the system folder adds nothing: the program's folder is handed over as it is
        QCOMPARE(QFile::decodeName(languageDataPath().c_str()), tdataDir().absolutePath());

        // WHEN the system gets a language the program lacks
        QVERIFY(QFile::copy(kDebianEng, m_system + "/ita.traineddata"));
        const QString folder = QFile::decodeName(languageDataPath().c_str());
        // THEN the joined folder links "deu" to the program's copy and "ita" to the system's
        QCOMPARE(QFileInfo(folder + "/deu.traineddata").canonicalFilePath(), QFileInfo(own).canonicalFilePath());
        QCOMPARE(QFileInfo(folder + "/ita.traineddata").canonicalFilePath(),
                 QFileInfo(m_system + "/ita.traineddata").canonicalFilePath());

        // WHEN the system's language goes away again (apt remove), so does its link
        QVERIFY(QFile::remove(m_system + "/ita.traineddata"));
        QVERIFY(QFile::copy(kDebianEng, m_system + "/spa.traineddata"));
        const QString after = QFile::decodeName(languageDataPath().c_str());
        QVERIFY(!QFileInfo::exists(after + "/ita.traineddata"));
        QVERIFY(QFileInfo::exists(after + "/spa.traineddata"));
        QVERIFY(QFile::remove(m_system + "/spa.traineddata"));
        QVERIFY(QFile::remove(own));
    }

    void converterUsesTheSystemFolder()
    {
        const QString exe = QString::fromLocal8Bit(qgetenv("IMG2TEXT_CONVERT_EXE"));
        QVERIFY(QFileInfo(exe).isExecutable());
        QProcess list;
        list.start(exe, {"--list-langs"});
        QVERIFY(list.waitForFinished(60000));
        QVERIFY(list.readAllStandardOutput().split('\n').contains("deu"));

        // Recognising with the system's language, named alone, without --tessdata.
        QProcess run;
        run.start(exe, {"-q", "-l", "deu", "-o", "-", m_page});
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(run.readAllStandardOutput().contains("Invoice"), run.readAllStandardError().constData());

        // A language in both places: the program's copy is read (the system's is damaged).
        writeFile(m_system + "/fra.traineddata", "not language data");
        QVERIFY(QFile::copy(kDebianEng, tdataDir().absoluteFilePath("fra.traineddata")));
        QProcess both;
        both.start(exe, {"-q", "-l", "fra", "-o", "-", m_page});
        QVERIFY(both.waitForFinished(120000));
        QCOMPARE(both.exitCode(), 0);
        QVERIFY2(both.readAllStandardOutput().contains("Invoice"), both.readAllStandardError().constData());
    }
};

QTEST_MAIN(TestSystemLanguages)
#include "tst_systemlanguages.moc"
