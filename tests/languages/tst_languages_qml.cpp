/*
 * Builds an inline QML component that creates the four registered types, binds their properties
 * and calls their methods, then reads the results back through the QObject property system. The
 * environment set in initTestCase decides where language files are saved and which service address
 * the download URLs start with, so it must be in place before the component is created.
 */
#include "CheckUpdateThread.h"
#include "DownloadFileThread.h"
#include "OcrLangDb.h"
#include "OcrLangsModel.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The four types as the program registers them, used from QML the way the
// language dialog and the main window use them.
class TestLanguagesQml : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // HOME and TMPDIR point into the temporary folder so that the language folder and the
        // catalogue's working copy are created there.
        qputenv("HOME", QFile::encodeName(m_root.path()));
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        // Every download address checked below starts with this value.
        qputenv("IMG2TEXT_SERVICE_URL", "https://service.example");
        // Each module URI and version here must match an import line of the inline QML, or the
        // component fails to load.
        qmlRegisterType<OcrLangDb>("OcrLangDb", 1, 0, "OcrLangDb");
        qmlRegisterType<OcrLangsModel>("OcrLangsModel", 1, 0, "OcrLangsModel");
        qmlRegisterType<DownloadFileThread>("DownloadFileThread", 1, 0, "DownloadFileThread");
        qmlRegisterType<CheckUpdateThread>("CheckUpdateThread", 1, 0, "CheckUpdateThread");
    }

    void typesWorkFromQml()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"QML(
            import QtQml 2.2
            import OcrLangDb 1.0
            import OcrLangsModel 1.0
            import DownloadFileThread 1.0
            import CheckUpdateThread 1.0
            QtObject {
                property OcrLangDb db: OcrLangDb {}
                property OcrLangsModel langs: OcrLangsModel {}
                property DownloadFileThread download: DownloadFileThread {
                    property string key: "fra"
                    downloadUrl: db.autoDownloadUrl(key)
                    savePath: db.langFilePath(key)
                }
                property CheckUpdateThread check: CheckUpdateThread {}
                property string label: db.engName("deu") + "(" + db.nativeName("deu") + ")"
                property int rows: langs.rowCount()
                property string firstKey: langs.data(langs.index(0, 0), 260)
                function searchGerman() { langs.searchData("deutsch"); return langs.rowCount() }
            }
        )QML", QUrl("qrc:/inline.qml"));
        // create() returns null when the QML cannot be compiled or bound, and errorString() then
        // says why; the unique_ptr deletes the root together with the objects it holds.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        QCOMPARE(root->property("label").toString(), QString("German(Deutsch)"));
        // No search has run yet, so the model lists the whole catalogue of 123 languages.
        QCOMPARE(root->property("rows").toInt(), 123);
        auto* download = root->property("download").value<DownloadFileThread*>();
        QVERIFY(download);
        // downloadUrl was bound to db.autoDownloadUrl(key), so with key "fra" it is the service
        // address followed by /tdata.php?k=fra.
        QCOMPARE(download->downloadUrl(), QString("https://service.example/tdata.php?k=fra"));
        QVERIFY(download->savePath().endsWith("/tdata/fra.traineddata"));
        auto* check = root->property("check").value<CheckUpdateThread*>();
        QVERIFY(check);
        QVERIFY(!check->requireUpdate());
        QVariant found;
        // A QML function returns a QVariant, so the return argument must be declared as one; the
        // search for "deutsch" leaves two rows.
        QVERIFY(QMetaObject::invokeMethod(root.get(), "searchGerman", Q_RETURN_ARG(QVariant, found)));
        QCOMPARE(found.toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLanguagesQml)
#include "tst_languages_qml.moc"
