/*
 * Checks the image list model. It checks how many recognition workers it sizes for a given
 * processor count and memory, and how the language choice is written to the settings file and read
 * back, falling back to "eng" with no other languages when the file is damaged. It checks that
 * inputs which failed at intake are listed once, counted, stored and removed, that removing a row
 * renumbers the sids after it, that field lookups out of range give a default, and that settings
 * saved to the project return on load. Each test starts in a new profile with a new project, which
 * cleanup closes.
 */
#include "TestProfile.h"

#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

namespace {

// Builds an input that already carries its error. The model can then finish it on arrival without
// running recognition, so the list tests need no real pages.
ImgUrlInputItem failedInput(const QString& src, const QString& err)
{
    ImgUrlInputItem in;
    in.src = in.orgSrc = src;
    in.hasErr = true;
    in.errStr = err;
    return in;
}

} // namespace

class TestOcrImgModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> m_env;

    // Overwrites the language settings file with raw bytes. A model built afterwards reads these
    // bytes in its constructor.
    static void writeLangFile(const QByteArray& bytes)
    {
        QFile f(langSettingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    // Every test works in a new profile with a new project of its own.
    void init()
    {
        m_env = std::make_unique<TestProfile>();
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
    }
    void cleanup() { OcrProjectDb::instance(false)->closeProject(); }

    // Rows of processor count, physical memory and expected worker count. A memory of 0 stands for
    // an unknown amount.
    void poolSize_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<int>("workers");
        const quint64 GiB = 1024ull * 1024 * 1024;
        QTest::newRow("8 cpus, 16 GiB") << 8 << 16 * GiB << 5;
        QTest::newRow("8 cpus, 1 GiB") << 8 << 1 * GiB << 2;
        QTest::newRow("8 cpus, 256 MiB") << 8 << GiB / 4 << 5;
        QTest::newRow("2 cpus") << 2 << 16 * GiB << 1;
        QTest::newRow("1 cpu") << 1 << 16 * GiB << 1;
        QTest::newRow("memory unknown") << 4 << quint64(0) << 2;
    }

    void poolSize()
    {
        QFETCH(int, processors);
        QFETCH(quint64, memory);
        QFETCH(int, workers);
        QCOMPARE(OcrImgModel::recognitionPoolSize(processors, memory), workers);
    }

    // Compares the file byte for byte, as spaced hex. This pins its layout so that settings saved
    // earlier still load.
    void langSettingsFileByteForByte()
    {
        OcrImgModel model;
        QCOMPARE(model.mainlang(), QStringLiteral("eng"));
        QVERIFY(model.otherlangs().isEmpty());

        model.setOtherlangs({QStringLiteral("deu")});
        model.saveLangSettings();

        QFile f(langSettingsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().toHex(' '), QByteArray("00 00 00 06 00 65 00 6e 00 67 00 00 00 01 "
                                                   "00 00 00 06 00 64 00 65 00 75"));
    }

    void savedLanguagesComeBack()
    {
        {
            OcrImgModel model;
            model.setMainlang(QStringLiteral("deu"));
            model.setOtherlangs({QStringLiteral("eng"), QStringLiteral("fra")});
            model.saveLangSettings();
        }
        // A fresh model reads the languages back from the file when it is constructed. No load
        // call is needed.
        OcrImgModel next;
        QCOMPARE(next.mainlang(), QStringLiteral("deu"));
        QCOMPARE(next.otherlangs(), (QVariantList{QStringLiteral("eng"), QStringLiteral("fra")}));
    }

    void damagedLangFileGivesDefaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\xff\x00\x12", 3);
        QTest::newRow("empty main, empty others")
            << QByteArray::fromHex("00000000000000020000000000000000");
    }

    // Each damaged file must fall back to the same defaults a new profile has: main "eng" and no
    // other languages.
    void damagedLangFileGivesDefaults()
    {
        QFETCH(QByteArray, bytes);
        writeLangFile(bytes);
        OcrImgModel model;
        QCOMPARE(model.mainlang(), QStringLiteral("eng"));
        QVERIFY(model.otherlangs().isEmpty());
    }

    void inputsThatFailedAtIntakeFinishAtOnce()
    {
        OcrImgModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(&model, &OcrImgModel::allFinished);

        // WHEN two failed inputs and a repeat of the first arrive in two calls
        model.addItems({failedInput("file:///a.pdf", "pdf2img failed. x"),
                        failedInput("file:///b.pdf", "pdf2img failed. y")});
        // allFinished fires once this call has left every item finished.
        QCOMPARE(finished.count(), 1);
        // The repeated source is not added again. The total stays 2 and row 0 keeps its first
        // error text, but allFinished still fires a second time.
        model.addItems({failedInput("file:///a.pdf", "again")});

        // THEN each is listed once, finished and failed
        QCOMPARE(model.total(), 2);
        QCOMPARE(model.totalFinished(), 2);
        QCOMPARE(model.totalErr(), 2);
        QCOMPARE(finished.count(), 2);
        QCOMPARE(model.item(0)->errStr(), QStringLiteral("pdf2img failed. x"));
        QCOMPARE(model.data(model.index(1, 0), OcrImgModel::SrcRole).toString(),
                 QStringLiteral("file:///b.pdf"));
        QCOMPARE(model.data(model.index(1, 0), OcrImgModel::IsSucRole).toBool(), false);
        // Rows past the end, and roles the model does not serve, give an invalid QVariant. item()
        // gives nullptr there.
        QVERIFY(!model.data(model.index(2, 0), OcrImgModel::SidRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        QCOMPARE(model.item(2), nullptr);

        // AND they are in the project
        QVERIFY2(OcrProjectDb::instance(false)->rowidOf("file:///b.pdf") > 0,
                 qPrintable(OcrProjectDb::instance(false)->lastError()));

        // WHEN both are removed
        model.remove(5);
        model.remove(0);
        model.remove(0);
        QCOMPARE(model.total(), 0);
        QCOMPARE(model.totalFinished(), 0);
        QCOMPARE(model.totalErr(), 0);
        QCOMPARE(finished.count(), 4);
        // rowidOf gives 0 once the item's row is gone from the project file.
        QCOMPARE(OcrProjectDb::instance(false)->rowidOf("file:///b.pdf"), 0);
    }

    void removingARowRenumbersTheRowsAfterIt()
    {
        OcrImgModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addItems({failedInput("file:///1.png", "x"), failedInput("file:///2.png", "x"),
                        failedInput("file:///3.png", "x")});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Removing row 0 of three shifts the other two up. Their sids must each drop by one.
        model.remove(0);

        // THEN the views hear of every row whose sid changed
        QCOMPARE(changed.count(), 1);
        // The two renumbered rows arrive as one dataChanged range, from row 0 to row 1, not one
        // signal per row.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(1, 0), OcrImgModel::SidRole).toInt(), 1);
        QCOMPARE(model.item(1)->src(), QStringLiteral("file:///3.png"));
    }

    void fieldsOutOfRangeAreDefault()
    {
        OcrImgModel model;
        model.addItems({failedInput("file:///c.png", "x")});
        // The fields are set on the item directly, and the model's getters read them from there.
        model.item(0)->setFields({OcrImgItemField{"a", 50}, OcrImgItemField{"b", 60},
                                  OcrImgItemField{"c", 70}});
        QCOMPARE(model.getFieldsCount(0), 3);
        QCOMPARE(model.getFieldsCount(1), 0);
        QCOMPARE(model.getField(0, 1).value<OcrImgItemField>().text, QStringLiteral("b"));
        // Both a field index past the end and a row of -1 give a default field with empty text and
        // conf 100.
        const OcrImgItemField missing = model.getField(0, 99).value<OcrImgItemField>();
        QCOMPARE(missing.text, QString());
        QCOMPARE(missing.conf, 100);
        QCOMPARE(model.getField(-1, 0).value<OcrImgItemField>().conf, 100);
    }

    void settingsRowIsSavedWithTheModel()
    {
        OcrImgModel model;
        model.setFieldCspan(7);
        model.setFieldWidth(150);
        model.setOtherlangs({QStringLiteral("deu"), QStringLiteral("fra")});
        model.setDetectTables(true);
        // Writes the settings row into the open project. A second model then loads the same file
        // by its path.
        model.save2ProjectDb();
        const QString path = OcrProjectDb::instance(false)->filePath();

        OcrImgModel loaded;
        QCOMPARE(loaded.loadProject(path), QString());
        QCOMPARE(loaded.fieldCspan(), 7);
        QCOMPARE(loaded.fieldWidth(), 150);
        QCOMPARE(loaded.detectTables(), true);
        // Dewarping was never set, so it must come back false.
        QCOMPARE(loaded.pageDewarp(), false);
        QCOMPARE(loaded.otherlangs(), (QVariantList{QStringLiteral("deu"), QStringLiteral("fra")}));
        // The creation times are compared in whole seconds only.
        QCOMPARE(loaded.createTime().toSecsSinceEpoch(), model.createTime().toSecsSinceEpoch());
    }

    void loadingABrokenProjectKeepsTheList()
    {
        OcrImgModel model;
        model.addItems({failedInput("file:///keep.png", "x")});
        // The file is 4096 bytes of 'z'. plainFile returns it as a URL, hence the toLocalFile
        // below.
        const QString bogus = m_env->plainFile("bogus.brindpro", QByteArray(4096, 'z'));

        const QString err = model.loadProject(QUrl(bogus).toLocalFile());

        // A non-empty string from loadProject means the load failed, and the list still holds its
        // one item.
        QVERIFY(!err.isEmpty());
        QCOMPARE(model.total(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOcrImgModel)
#include "tst_ocrimgmodel.moc"
