/*
 * Checks the language catalogue against a temporary home folder and a system language folder of
 * the test's own, with eng and osd installed at the start. It covers the bundled SQLite file and
 * its working copy, the search order and matching, the English and native names, and the paths and
 * download addresses. Later slots rely on earlier ones, because all of them share one OcrLangDb
 * and the same folders. Every slot that installs a language removes its file again, which keeps
 * the starting state for the slots that follow.
 */
#include "OcrLangDb.h"

#include "Platform.h"
#include "Sqlite3DB.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


class TestOcrLangDb : public QObject
{
    Q_OBJECT

private:
    // One home and temporary folder for the whole run: the catalogue's
    // connection and its working copy are process-wide.
    QTemporaryDir m_root;
    // This member is built together with the test object, before initTestCase changes HOME and
    // TESSDATA_PREFIX. The path checks below therefore only pass if the catalogue reads the
    // environment after construction.
    OcrLangDb m_db;

    // The language folder that langFilePath and tdataPath are expected to resolve to under the
    // test's HOME.
    QString tdata() const { return m_root.path() + "/.local/share/img2text/tdata"; }
    QString systemFolder() const { return m_root.path() + "/system-tessdata"; }

    // Only the file's existence matters, not its contents. A failing QVERIFY here returns from
    // this helper alone, but the calling slot is still marked as failed.
    void install(const QString& key)
    {
        QFile file(m_db.langFilePath(key));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("language data");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("HOME", QFile::encodeName(m_root.path()));
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        qputenv("IMG2TEXT_SERVICE_URL", "https://service.example");
        // The system's language folder is one of the test's own (empty until
        // a test puts files there), whatever the machine has installed.
        QVERIFY(QDir().mkpath(systemFolder()));
        // The catalogue also counts a language as installed when its file is in the folder named
        // by TESSDATA_PREFIX. That folder starts out empty.
        qputenv("TESSDATA_PREFIX", QFile::encodeName(systemFolder()));
        // GIVEN only the two base language files are installed
        install("eng");
        // osd is installed but has no names in the catalogue, so it never appears in a search
        // result.
        install("osd");
    }

    void catalogueFileHasTheTableAndAllRows()
    {
        // The catalogue is a plain SQLite file in the resources
        QVERIFY(!m_db.searchKeys(QString()).isEmpty());
        // The working copy's name is the MD5 hex digest of the resource path, placed in the
        // process's private temporary folder.
        const QString copy = OcrLangDb::workingCopyPath();
        QCOMPARE(copy, platform::privateTempDir() + "/" + platform::md5Hex(":/qrc/ocrlangfile.db"));
        QVERIFY(QFile::exists(copy));
        QFile resource(":/qrc/ocrlangfile.db");
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // A real SQLite database begins with the 16-byte header "SQLite format 3" followed by a
        // NUL byte.
        QVERIFY(resource.read(16).startsWith("SQLite format 3"));

        Sqlite3DB db;
        // A resource path is not a file that SQLite can open, so the schema and rows are read from
        // the working copy.
        db.open(copy, QByteArray(), Sqlite3DB::OpenReadWrite);
        Sqlite3Row schema = db.query(Sqlite3Stmt("select sql from sqlite_master where name = 'tdata'"));
        QVERIFY(schema.next());
        QCOMPARE(schema.getText(0), QString("CREATE TABLE tdata(eng varchar, native varchar, file varchar, valid int)"));

        Sqlite3Row rows = db.query(Sqlite3Stmt("select rowid, file, valid, native from tdata order by rowid"));
        QStringList keys;
        while (rows.next()) {
            // Rowids run 1, 2, 3 and so on without gaps, in step with the growing key list.
            QCOMPARE(rows.getInt(0), keys.size() + 1);
            QCOMPARE(rows.getInt(2), 1);
            // The failure message names the file key of the row whose native name is blank.
            QVERIFY2(!rows.getText(3).trimmed().isEmpty(), qPrintable(rows.getText(1)));
            keys << rows.getText(1);
        }
        QCOMPARE(keys.size(), 123);
        // removeDuplicates() returns how many entries it dropped, so 0 means every file key is
        // unique.
        QCOMPARE(keys.removeDuplicates(), 0);
        QCOMPARE(keys.first(), QString("afr"));
        QCOMPARE(keys.mid(1, 3), QStringList({"sqi", "amh", "ara"}));
        QCOMPARE(keys.indexOf("chi_sim"), 18);
        QCOMPARE(keys.last(), QString("yor"));
    }

    void emptySearchListsInstalledFirstThenByEnglishName()
    {
        // The empty search lists the installed languages first. Here that is eng alone, because
        // osd is not a catalogue row. The rest follow by English name.
        const QStringList keys = m_db.searchKeys(QString());

        QCOMPARE(keys.size(), 123);
        QCOMPARE(keys.value(0), QString("eng"));
        QCOMPARE(keys.value(1), QString("afr"));
        QStringList names;
        for (int i = 1; i < keys.size(); ++i)
            names << m_db.engName(keys[i]);
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(names[i - 1].toUtf8() <= names[i].toUtf8(), qPrintable(names[i]));
        QVERIFY(!keys.contains("osd"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // "deutsch" matches only through the native name "Deutsch", which deu and frk share.
        QTest::newRow("native name") << "deutsch" << QStringList{"deu", "frk"};
        QTest::newRow("four Chinese") << "chinese"
                                      << QStringList{"chi_sim", "chi_sim_vert", "chi_tra", "chi_tra_vert"};
        // Matching ignores ASCII case, so "GER" finds the two English names beginning with
        // "German".
        QTest::newRow("capitals") << "GER" << QStringList{"deu", "frk"};
        QTest::newRow("native script") << "中文"
                                       << QStringList{"chi_sim", "chi_sim_vert", "chi_tra", "chi_tra_vert"};
        QTest::newRow("nothing matches") << "xyzzy" << QStringList{};
        // The quote is matched as literal text and finds nothing. The later slots still read the
        // tdata table, so it must survive this search.
        QTest::newRow("quote is data") << "'; drop table tdata; --" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(m_db.searchKeys(text), expected);
    }

    void wildcardsMatchEverything_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("percent") << "%";
        QTest::newRow("underscore") << "_";
    }

    // "%" and "_" act as wildcards in the match rather than literal characters, so each returns
    // exactly the list of an empty search.
    void wildcardsMatchEverything()
    {
        QFETCH(QString, text);
        QCOMPARE(m_db.searchKeys(text), m_db.searchKeys(QString()));
    }

    // Names come back exactly as stored, untrimmed: a leading tab for gle, khm and ron, a trailing
    // space for div, and native names shared between related keys. A key with no row, including
    // osd and the empty key, gives empty strings.
    void names_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("eng");
        QTest::addColumn<QString>("native");
        QTest::newRow("eng") << "eng" << "English" << "English";
        QTest::newRow("deu") << "deu" << "German" << "Deutsch";
        QTest::newRow("frk") << "frk" << "German (Fraktur)" << "Deutsch";
        QTest::newRow("fra") << "fra" << "French" << QString::fromUtf8("français");
        QTest::newRow("frm") << "frm" << "French, Middle (ca. 1400-1600)" << QString::fromUtf8("français");
        QTest::newRow("chi_sim") << "chi_sim" << "Chinese (simplified)" << QString::fromUtf8("中文");
        QTest::newRow("chi_sim_vert") << "chi_sim_vert" << "Chinese (simplified, vertical)"
                                      << QString::fromUtf8("中文(纵向)");
        QTest::newRow("chi_tra") << "chi_tra" << "Chinese (traditional)" << QString::fromUtf8("中文（繁體）");
        QTest::newRow("chi_tra_vert") << "chi_tra_vert" << "Chinese (traditional, vertical)"
                                      << QString::fromUtf8("中文（繁體）(縱向)");
        QTest::newRow("jpn") << "jpn" << "Japanese" << QString::fromUtf8("日本語 (nihongo)");
        QTest::newRow("jpn_vert") << "jpn_vert" << "Japanese (vertical)" << QString::fromUtf8("日本語（縦）");
        QTest::newRow("srp") << "srp" << "Serbian"
                             << QString::fromUtf8("српски (srpski) српски језик (srpski jezik)");
        QTest::newRow("srp_latn") << "srp_latn" << "Serbian (Latin)"
                                  << QString::fromUtf8("српски (srpski) српски језик (srpski jezik)(Latin)");
        const QString azeri = QString::fromUtf8("Azərbaycan dili / Азәрбајҹан дили / آذربايجانجا ديلي");
        QTest::newRow("aze") << "aze" << "Azerbaijani" << azeri;
        QTest::newRow("aze_cyrl") << "aze_cyrl" << "Azerbaijani (Cyrillic)" << azeri;
        const QString greek = QString::fromUtf8("ελληνικά (ellēniká)");
        QTest::newRow("grc") << "grc" << "Greek, Ancient (to 1453)" << greek;
        QTest::newRow("ell") << "ell" << "Greek, Modern (1453-)" << greek;
        QTest::newRow("gle") << "gle" << "Irish" << QString::fromUtf8("\tGaeilge (na hÉireann) / An Ghaeilge");
        QTest::newRow("khm") << "khm" << "Khmer, Central" << QString::fromUtf8("\tភាសាខ្មែរ (bhāsā khmɛ̄r)");
        QTest::newRow("ron") << "ron" << "Romanian; Moldavian; Moldovan"
                             << QString::fromUtf8("\tlimba română / român");
        QTest::newRow("div") << "div" << "Dhivehi; Divehi; Maldivian" << QString::fromUtf8("ދިވެހި ");
        QTest::newRow("rus") << "rus" << "Russian" << QString::fromUtf8("русский язык (russkij jazyk)");
        QTest::newRow("osd is not a language") << "osd" << "" << "";
        QTest::newRow("unknown key") << "xx_unknown" << "" << "";
        QTest::newRow("empty key") << "" << "" << "";
    }

    void names()
    {
        QFETCH(QString, key);
        QFETCH(QString, eng);
        QFETCH(QString, native);
        QCOMPARE(m_db.engName(key), eng);
        QCOMPARE(m_db.nativeName(key), native);
    }

    void everyLanguageHasBothNames()
    {
        const QStringList keys = m_db.searchKeys(QString());
        for (const QString& key : keys) {
            QVERIFY2(!m_db.engName(key).isEmpty(), qPrintable(key));
            QVERIFY2(!m_db.nativeName(key).trimmed().isEmpty(), qPrintable(key));
        }
        // The leading tab survives, so any caller that shows native names must trim them itself.
        QVERIFY(m_db.nativeName("gle").startsWith('\t'));
    }

    void pathsAndAddresses()
    {
        QCOMPARE(m_db.tdataPath(), tdata());
        QCOMPARE(m_db.langFilePath("chi_sim"), tdata() + "/chi_sim.traineddata");
        QVERIFY(m_db.isLangExists("eng"));
        QVERIFY(!m_db.isLangExists("fra"));
        // The automatic address is the service address plus /tdata.php?k= and the key. The manual
        // one is the service address plus /download/tessdata_best/, the key and .traineddata.
        QCOMPARE(m_db.autoDownloadUrl("fra"), QString("https://service.example/tdata.php?k=fra"));
        QCOMPARE(m_db.manualDownloadUrl("fra"),
                 QString("https://service.example/download/tessdata_best/fra.traineddata"));
    }

    // The installed-first order is worked out again on every search from the files present, so a
    // copied file changes the next result.
    void aNewlyInstalledLanguageMovesUp()
    {
        // GIVEN French is listed among the languages that are not installed
        QVERIFY(m_db.searchKeys(QString()).indexOf("fra") > 1);

        // WHEN its data file is copied into the language data folder
        const QString download = m_root.filePath("fra.traineddata");
        QFile source(download);
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("french language data");
        source.close();
        QVERIFY(QFile::copy(download, m_db.langFilePath("fra")));

        // THEN the next search lists it with the installed ones, by English name
        const QStringList keys = m_db.searchKeys(QString());
        QCOMPARE(keys.mid(0, 2), QStringList({"eng", "fra"}));
        QCOMPARE(keys.value(2), QString("afr"));
        QVERIFY(m_db.isLangExists("fra"));
        const QStringList french = m_db.searchKeys("french");
        // Both French entries match "french", and fra comes first because it is now installed.
        QCOMPARE(french, QStringList({"fra", "frm"}));

        QVERIFY(QFile::remove(m_db.langFilePath("fra")));
        // Removing the file puts French back among the languages that are not installed, leaving
        // the state the later slots expect.
        QVERIFY(m_db.searchKeys(QString()).indexOf("fra") > 1);
    }

    // A file in the TESSDATA_PREFIX folder makes the language installed, while langFilePath still
    // points into the program's own folder.
    void aLanguageInTheSystemFolderIsInstalled()
    {
        // GIVEN German is not installed anywhere
        QVERIFY(!m_db.isLangExists("deu"));
        QVERIFY(m_db.searchKeys(QString()).indexOf("deu") > 1);

        // WHEN a package puts its data file into the system's folder
        const QString systemFile = systemFolder() + "/deu.traineddata";
        QFile file(systemFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("german language data");
        file.close();

        // THEN it counts as installed and is listed with the installed ones,
        // while a download would still go to the program's own folder
        QVERIFY(m_db.isLangExists("deu"));
        QCOMPARE(m_db.searchKeys(QString()).mid(0, 2), QStringList({"eng", "deu"}));
        QCOMPARE(m_db.langFilePath("deu"), tdata() + "/deu.traineddata");
        QVERIFY(!QFileInfo::exists(m_db.langFilePath("deu")));

        // AND with TESSDATA_PREFIX naming another folder, this one is not looked at
        qputenv("TESSDATA_PREFIX", QFile::encodeName(m_root.path() + "/elsewhere"));
        // The variable is read again on each check, so pointing it elsewhere hides the system file
        // at once.
        QVERIFY(!m_db.isLangExists("deu"));
        // TESSDATA_PREFIX is restored before the file is removed, so the final check sees the
        // original folder with German gone.
        qputenv("TESSDATA_PREFIX", QFile::encodeName(systemFolder()));
        QVERIFY(QFile::remove(systemFile));
        QVERIFY(!m_db.isLangExists("deu"));
    }
};

// QtTest runs the private slots in declaration order, and this order is what the shared state
// above depends on.
QTEST_GUILESS_MAIN(TestOcrLangDb)
#include "tst_ocrlangdb.moc"
