// The export through the real window: two drawn pages are recognised, the
// user presses "Export", picks a folder (through the form's replaceable
// folder chooser), chooses a type and the switches, and saves; the files are
// read back, by python3-docx and python3-openpyxl where they are documents.
// A folder nobody may write into ends in the error box; the progress mask's
// Cancel stops a running export and leaves nothing behind.
//
// With IMG2TEXT_ARTIFACTS set (the run under Xvfb) it saves screenshots of
// the export form and the success box.

#include "WindowHarness.h"

#include "AppSettings.h"
#include "ExportHandlerRegistry.h"
#include "TxtExportHandler.h"

#include <QDirIterator>
#include <QProcess>
#include <QSemaphore>

#include <algorithm>

#include <unistd.h>

namespace {

const int kRecognitionTimeout = 120000;

// The form's folder chooser for tests: it answers open() with the folder
// in `nextFolder`, or cancels when that is empty. `opened` records what the
// form asked the system to show.
const char kSeam[] = R"QML(
import QtQuick 2.9
QtObject {
    id: seam
    property string nextFolder: ""
    property string opened: ""
    // The folder the last chooser opened in.
    property string openedAt: ""
    property Component chooser: Component {
        QtObject {
            signal accepted()
            signal rejected()
            property url fileUrl
            property url folder
            function open() {
                seam.openedAt = folder.toString()
                Qt.callLater(function() {
                    if (seam.nextFolder.length > 0) {
                        fileUrl = seam.nextFolder
                        accepted()
                    } else {
                        rejected()
                    }
                })
            }
        }
    }
    function install(win) {
        win.exportFormProps = {
            folderChooser: chooser,
            openFolder: function(url) { seam.opened = url }
        }
    }
}
)QML";

const char kDocxText[] = R"PY(
import docx, sys
print('\n'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))
)PY";

const char kXlsxText[] = R"PY(
import openpyxl, sys
ws = openpyxl.load_workbook(sys.argv[1]).active
print('\n'.join('|'.join(str(c.value or '') for c in row) for row in ws.iter_rows()))
)PY";

QString python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

QString runPython(const char* script, const QString& path)
{
    QProcess proc;
    proc.start(python(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    proc.waitForFinished(60000);
    if (proc.exitCode() != 0)
        qWarning() << proc.readAllStandardError();
    return QString::fromUtf8(proc.readAllStandardOutput());
}

// The text of an exported file, read the way its consumers read it.
QString exportedText(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("docx"))
        return runPython(kDocxText, path);
    if (suffix == QLatin1String("xlsx"))
        return runPython(kXlsxText, path);
    if (suffix == QLatin1String("pdf")) {
        QProcess proc;
        proc.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        proc.waitForFinished(60000);
        return QString::fromUtf8(proc.readAllStandardOutput());
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// A TXT handler that holds the export before its first page until the test
// lets it go on, so the export is certainly running while the test acts.
class GatedTxtHandler : public TxtExportHandler
{
public:
    GatedTxtHandler(QSemaphore& reached, QSemaphore& proceed)
        : m_reached(reached)
        , m_proceed(proceed)
    {
    }

    void writeItem(const ExportPage& page, int index) override
    {
        if (!m_passed) {
            m_passed = true;
            m_reached.release();
            m_proceed.acquire();
        }
        TxtExportHandler::writeItem(page, index);
    }

private:
    QSemaphore& m_reached;
    QSemaphore& m_proceed;
    bool m_passed = false;
};

// Puts the gated handler in front of the export's TXT handler while it lives.
struct TxtGate
{
    QSemaphore reached;
    QSemaphore proceed;

    TxtGate()
    {
        ExportHandlerRegistry::setFactoryOverride([this](ExportFormat format) -> std::unique_ptr<AbsExportHandler> {
            if (format != ExportFormat::Txt)
                return nullptr;
            return std::make_unique<GatedTxtHandler>(reached, proceed);
        });
    }
    ~TxtGate()
    {
        proceed.release(100);
        ExportHandlerRegistry::setFactoryOverride({});
    }
};

// Every file below folder (hidden ones too), relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    std::sort(out.begin(), out.end());
    return out;
}

void screenshot(QQuickWindow* window, const QString& name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("IMG2TEXT_ARTIFACTS"));
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(300);
    const QImage image = window->grabWindow();
    QVERIFY2(!image.isNull(), "the window could not be grabbed");
    QVERIFY(image.save(dir + QLatin1Char('/') + name));
}

// The list row of the image at index (its thumbnail frame).
QQuickItem* rowFrame(QQuickWindow* win, int index)
{
    QQuickItem* list = findItem(win, "imageList");
    QQuickItem* content = list ? list->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return nullptr;
    for (QQuickItem* row : content->childItems()) {
        if (row->property("row").toInt() == index && row->isVisible())
            return findItem(row, "thumbnailFrame");
    }
    return nullptr;
}

// A click on the row at index with modifiers held, as a user makes it.
void clickRow(QQuickWindow* win, int index, Qt::KeyboardModifiers modifiers)
{
    QQuickItem* frame = rowFrame(win, index);
    QVERIFY(frame);
    QTest::mouseClick(win, Qt::LeftButton, modifiers, settledCentreOf(frame));
}

} // namespace

class TestWindowExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WindowHarness> h;
    QQuickWindow* win = nullptr;
    std::unique_ptr<QObject> seam;
    int folderCount = 0;

    QQuickItem* exportForm() const { return findItem(win, "exportSetting"); }

    QString newFolder()
    {
        const QString dir = h->homePath() + QStringLiteral("/exports%1").arg(++folderCount);
        QDir().mkpath(dir);
        return dir;
    }

    void setMode(bool listMode)
    {
        QQuickItem* button = findItem(win, listMode ? "listModeButton" : "filesModeButton");
        if (win->property("listMode").toBool() != listMode)
            clickOn(button);
        QTRY_COMPARE(win->property("listMode").toBool(), listMode);
    }

    // Presses "Export" and answers the chooser with folder (cancels when
    // it is empty); form is the shown form.
    void openFormWithFolder(const QString& folder, QQuickItem*& form)
    {
        form = nullptr;
        seam->setProperty("nextFolder", folder.isEmpty() ? QString() : QUrl::fromLocalFile(folder).toString());
        QQuickItem* button = findItem(win, "exportButton");
        QVERIFY(button->isEnabled());
        clickOn(button);
        QTest::qWait(50);
        if (folder.isEmpty())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(exportForm() && exportForm()->isVisible(), 5000);
        form = exportForm();
    }

    // Saves with the form as it is set, waits for the result box, keeps its
    // text and presses its button.
    void saveAndClose(QQuickItem* form, QString& text, const QString& shot = QString())
    {
        clickOn(findItem(form, "okButton"));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(win, "exportResultBox") && findItem(win, "exportResultBox")->isVisible(),
                                 30000);
        QQuickItem* box = findItem(win, "exportResultBox");
        // The mask hides at once and is destroyed on a later turn of the event loop.
        QTRY_VERIFY2(findItem(win, "exportProgressMask") == nullptr, "the progress mask stayed");
        if (!shot.isEmpty())
            screenshot(win, shot);
        text = box->property("text").toString();
        clickOn(findItem(box, "okButton"));
        QTRY_VERIFY(findItem(win, "exportResultBox") == nullptr);
        QTRY_VERIFY(exportForm() == nullptr);
    }

private slots:
    void initTestCase()
    {
        h.reset(new WindowHarness);
        win = h->loadWindow();
        QVERIFY(win);
        QVERIFY(QTest::qWaitForWindowExposed(win));
        QQmlComponent component(&h->engine);
        component.setData(kSeam, QUrl(QStringLiteral("qrc:/export_test_seam.qml")));
        seam.reset(component.create());
        QVERIFY2(seam, qPrintable(component.errorString()));
        QMetaObject::invokeMethod(seam.get(), "install", Q_ARG(QVariant, QVariant::fromValue<QObject*>(win)));

        // GIVEN two drawn pages, recognised through the window
        const QStringList pages{h->textPage("alpha.png", {"Alpha Bravo"}), h->textPage("charlie.png", {"Charlie Delta"})};
        call(win, "addImages", pages);
        auto* layer = findItem(win, "settingsLayer");
        QTRY_VERIFY(layer->property("item").value<QQuickItem*>() != nullptr);
        QQuickItem* settings = layer->property("item").value<QQuickItem*>();
        QTRY_VERIFY(settings->isVisible());
        QMetaObject::invokeMethod(settings, "start");
        QTRY_VERIFY_WITH_TIMEOUT(h->model->total() == 2 && h->model->totalFinished() == 2, kRecognitionTimeout);
        QTRY_VERIFY(findItem(win, "exportButton")->isEnabled());
    }

    void cleanup()
    {
        const QStringList warnings = QmlWarnings::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    }

    void cleanupTestCase()
    {
        seam.reset();
        win = nullptr;
        h.reset();
    }

    void cancellingTheChooserClosesTheForm()
    {
        setMode(false);
        QQuickItem* form = nullptr;
        openFormWithFolder(QString(), form);
        QTest::qWait(100);
        QVERIFY(exportForm() == nullptr);
    }

    void formFollowsTheMode_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("files mode") << false
                                    << QStringList{"Text Files(*.txt)", "Doc Files(*.docx)", "HTML Files(*.html)",
                                                   "PDF Files(*.pdf)", "hOCR Files(*.hocr)", "ALTO Files(*.xml)"};
        QTest::newRow("list mode") << true
                                   << QStringList{"Excel Files(*.xlsx)", "CSV(ANSI Encoding) Files(*.csv)",
                                                  "CSV(UTF-8 Encoding) Files(*.csv)"};
    }

    void formFollowsTheMode()
    {
        QFETCH(bool, listMode);
        QFETCH(QStringList, types);
        setMode(listMode);
        QQuickItem* form = nullptr;
        openFormWithFolder(newFolder(), form);
        QVERIFY(form);
        QCOMPARE(findNamed(form, "formTitle")->property("text").toString(), QStringLiteral("Export Settings"));
        QQuickItem* typeBox = findItem(form, "exportTypeBox");
        QCOMPARE(typeBox->property("model").toStringList(), types);
        QCOMPARE(typeBox->property("currentIndex").toInt(), 0);
        QQuickItem* merge = findItem(form, "mergeSwitch");
        QQuickItem* split = findItem(form, "splitSwitch");
        QCOMPARE(merge->property("checked").toBool(), listMode);
        QCOMPARE(merge->isEnabled(), !listMode);
        QVERIFY(!split->property("checked").toBool());
        QCOMPARE(split->isEnabled(), !listMode);
        if (!listMode) {
            merge->setProperty("checked", true);
            QVERIFY(!split->isEnabled());
            screenshot(win, QStringLiteral("export-form.png"));
        }
        clickOn(findItem(form, "closeButton"));
        QTRY_VERIFY(exportForm() == nullptr);
    }

    void exportsEveryType_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("files"); // with "*" for the export's date and time
        QTest::newRow("txt files") << false << 0 << false
                                   << QStringList{"*/alpha.png.txt", "*/charlie.png.txt"};
        QTest::newRow("txt merged") << false << 0 << true << QStringList{"*.txt"};
        QTest::newRow("docx files") << false << 1 << false
                                    << QStringList{"*/alpha.png.docx", "*/charlie.png.docx"};
        QTest::newRow("docx merged") << false << 1 << true << QStringList{"*.docx"};
        QTest::newRow("html files") << false << 2 << false
                                    << QStringList{"*/alpha.png.html", "*/charlie.png.html"};
        QTest::newRow("html merged") << false << 2 << true << QStringList{"*.html"};
        QTest::newRow("pdf files") << false << 3 << false << QStringList{"*/alpha.png.pdf", "*/charlie.png.pdf"};
        QTest::newRow("pdf merged") << false << 3 << true << QStringList{"*.pdf"};
        QTest::newRow("hocr merged") << false << 4 << true << QStringList{"*.hocr"};
        QTest::newRow("alto merged") << false << 5 << true << QStringList{"*.xml"};
        QTest::newRow("xlsx") << true << 0 << true << QStringList{"*.xlsx"};
        QTest::newRow("csv ansi") << true << 1 << true << QStringList{"*.csv"};
        QTest::newRow("csv utf-8") << true << 2 << true << QStringList{"*.csv"};
    }

    void exportsEveryType()
    {
        QFETCH(bool, listMode);
        QFETCH(int, type);
        QFETCH(bool, merge);
        QFETCH(QStringList, files);
        // GIVEN the form in this mode with a folder, a type and the merge switch
        setMode(listMode);
        const QString folder = newFolder();
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        findItem(form, "exportTypeBox")->setProperty("currentIndex", type);
        findItem(form, "mergeSwitch")->setProperty("checked", merge);
        // WHEN it is saved
        QString text;
        saveAndClose(form, text, type == 0 && !merge ? QStringLiteral("export-success.png") : QString());
        QVERIFY(!QTest::currentTestFailed());
        // THEN the success box counted what was written, and its button
        // showed the folder that holds the result
        QVERIFY2(QRegularExpression(merge ? QStringLiteral("^Successfully exported 2 items\\. File: brindlex_export_\\d{8}-\\d{6}\\.\\w+\\.$")
                                          : QStringLiteral("^Successfully exported 2 items\\.$"))
                     .match(text).hasMatch(),
                 qPrintable(text));
        const QStringList written = filesBelow(folder);
        QCOMPARE(written.size(), files.size());
        const QString stamp = QStringLiteral("brindlex_export_\\d{8}-\\d{6}");
        for (int i = 0; i < files.size(); ++i) {
            const QString pattern = QRegularExpression::escape(files[i]).replace(QLatin1String("\\*"), stamp);
            QVERIFY2(QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$')).match(written[i]).hasMatch(),
                     qPrintable(written[i]));
        }
        const QString shown = QUrl(seam->property("opened").toString()).toLocalFile();
        QCOMPARE(shown, merge ? folder : QFileInfo(folder + QLatin1Char('/') + written.first()).absolutePath());
        // AND the files hold the recognised words, in list order
        QString all;
        for (const QString& name : written)
            all += exportedText(folder + QLatin1Char('/') + name);
        QVERIFY2(all.contains(QLatin1String("Alpha")) && all.contains(QLatin1String("Charlie")), qPrintable(all));
        QVERIFY(all.indexOf(QLatin1String("Alpha")) < all.indexOf(QLatin1String("Charlie")));
    }

    void cancelOnTheMaskStopsTheExport_data()
    {
        QTest::addColumn<bool>("merge");
        QTest::newRow("files") << false;
        QTest::newRow("merged") << true;
    }

    void cancelOnTheMaskStopsTheExport()
    {
        QFETCH(bool, merge);
        // GIVEN a TXT export that is writing its first page behind the mask
        setMode(false);
        const QString folder = newFolder();
        seam->setProperty("opened", QString());
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        findItem(form, "exportTypeBox")->setProperty("currentIndex", 0);
        findItem(form, "mergeSwitch")->setProperty("checked", merge);
        {
            TxtGate gate;
            clickOn(findItem(form, "okButton"));
            QTRY_VERIFY_WITH_TIMEOUT(gate.reached.available() > 0, 30000);
            QQuickItem* mask = findItem(win, "exportProgressMask");
            QVERIFY(mask);
            QQuickItem* cancel = findItem(mask, "progressCancelButton");
            QVERIFY(cancel);
            QVERIFY(cancel->isVisible());
            QTRY_VERIFY(cancel->isEnabled());
            // WHEN the user presses the mask's Cancel and the export goes on
            clickOn(cancel);
            QVERIFY(!cancel->isEnabled());
            gate.proceed.release();
            // THEN the mask and the form close without a message box
            QTRY_VERIFY_WITH_TIMEOUT(exportForm() == nullptr, 30000);
        }
        QTRY_VERIFY(findItem(win, "exportProgressMask") == nullptr);
        QVERIFY(findItem(win, "exportResultBox") == nullptr);
        QCOMPARE(seam->property("opened").toString(), QString());
        // AND nothing is left in the folder, not even a staged part
        QCOMPARE(filesBelow(folder), QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // AND the next export works as before
        openFormWithFolder(folder, form);
        QVERIFY(form);
        QString text;
        saveAndClose(form, text);
        QVERIFY(!QTest::currentTestFailed());
        // (a new form: one file per image)
        QCOMPARE(text, QStringLiteral("Successfully exported 2 items."));
    }

    // The export folder is remembered: the next export's chooser opens in
    // it, and a program started again (a new settings object) reads it.
    void formRemembersTheFolder()
    {
        // GIVEN an export into a folder
        setMode(false);
        const QString folder = newFolder();
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        QString text;
        saveAndClose(form, text);
        QVERIFY(!QTest::currentTestFailed());
        // WHEN Export is pressed again
        seam->setProperty("openedAt", QString());
        openFormWithFolder(QString(), form);
        // THEN the chooser opens in that folder
        QTRY_COMPARE(seam->property("openedAt").toString(), QUrl::fromLocalFile(folder).toString());
        QTRY_VERIFY(exportForm() == nullptr);
        // AND the folder is kept for the next start of the program
        AppSettings restarted;
        QCOMPARE(restarted.exportFolder(), QUrl::fromLocalFile(folder).toString());
    }

    // A merged export is written under the name typed into the form.
    void mergedExportTakesTheTypedName()
    {
        setMode(false);
        const QString folder = newFolder();
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        QQuickItem* name = findItem(form, "mergedNameField");
        QVERIFY(name);
        QVERIFY(!name->isEnabled());
        findItem(form, "mergeSwitch")->setProperty("checked", true);
        QTRY_VERIFY(name->isEnabled());
        // WHEN the user types a name and saves
        clickOn(name);
        QTRY_VERIFY(name->hasActiveFocus());
        for (char c : QByteArray("May invoices"))
            QTest::keyClick(win, c);
        QCOMPARE(name->property("text").toString(), QStringLiteral("May invoices"));
        QString text;
        saveAndClose(form, text);
        QVERIFY(!QTest::currentTestFailed());
        // THEN the one file has that name and the box names it
        QCOMPARE(filesBelow(folder), QStringList{QStringLiteral("May invoices.txt")});
        QCOMPARE(text, QStringLiteral("Successfully exported 2 items. File: May invoices.txt."));
        QVERIFY(exportedText(folder + QStringLiteral("/May invoices.txt")).contains(QLatin1String("Charlie")));
    }

    // Rows selected with Ctrl and Shift in the list; "selected images only"
    // exports those.
    void selectedImagesOnly()
    {
        setMode(false);
        // GIVEN the first image current
        win->setProperty("currentIndex", 0);
        QTRY_VERIFY(rowFrame(win, 1) != nullptr);
        QQuickItem* list = findItem(win, "listPane");
        auto selected = [list] {
            QVariant rows;
            QMetaObject::invokeMethod(list, "selectedRows", Q_RETURN_ARG(QVariant, rows));
            return rows.toList();
        };
        QCOMPARE(selected(), (QVariantList{0}));
        // WHEN the second is Ctrl-clicked THEN both are selected and it is current
        clickRow(win, 1, Qt::ControlModifier);
        QTRY_COMPARE(selected(), (QVariantList{0, 1}));
        QCOMPARE(win->property("currentIndex").toInt(), 1);
        // WHEN the first is Ctrl-clicked again THEN it leaves the selection
        clickRow(win, 0, Qt::ControlModifier);
        QTRY_COMPARE(selected(), (QVariantList{1}));
        // WHEN the first is Shift-clicked THEN the range from the second is selected
        clickRow(win, 0, Qt::ShiftModifier);
        QTRY_COMPARE(selected(), (QVariantList{0, 1}));
        QCOMPARE(win->property("currentIndex").toInt(), 0);
        // WHEN a plain click selects the second alone
        clickRow(win, 1, Qt::NoModifier);
        QTRY_COMPARE(selected(), (QVariantList{1}));
        // AND the export of the selected images only is saved
        const QString folder = newFolder();
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        QQuickItem* only = findItem(form, "selectedOnlySwitch");
        QVERIFY(only->isEnabled());
        clickOn(only);
        QTRY_VERIFY(only->property("checked").toBool());
        QString text;
        saveAndClose(form, text);
        QVERIFY(!QTest::currentTestFailed());
        // THEN only the selected image was written
        QCOMPARE(text, QStringLiteral("Successfully exported 1 items."));
        const QStringList written = filesBelow(folder);
        QCOMPARE(written.size(), 1);
        QVERIFY2(written.first().endsWith(QLatin1String("/charlie.png.txt")), qPrintable(written.first()));
    }

    void unwritableFolderShowsTheError()
    {
        // GIVEN a folder nobody may write into (for root, one of /proc)
        setMode(false);
        QString folder = newFolder() + QStringLiteral("/readonly");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(folder).isWritable() || ::geteuid() == 0)
            folder = QStringLiteral("/proc/self");
        // WHEN the export goes there
        seam->setProperty("opened", QString());
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        QString text;
        saveAndClose(form, text, QStringLiteral("export-error.png"));
        QVERIFY(!QTest::currentTestFailed());
        // THEN the error box names the file that could not be created
        QVERIFY2(text.contains(QLatin1String("Create file ")) && text.contains(QLatin1String(" failed.")),
                 qPrintable(text));
        // AND no folder is shown
        QCOMPARE(seam->property("opened").toString(), QString());
    }

    // The whole road: a recognised page's text edited in the editor, then
    // exported as a searchable PDF, whose text layer gives the edit back.
    void editedTextGoesIntoThePdf()
    {
        setMode(false);
        clickRow(win, 0, Qt::NoModifier);
        QTRY_VERIFY(findItem(win, "resultEditor") != nullptr);
        QQuickItem* text = findItem(win, "resultEditor")->property("textEdit").value<QQuickItem*>();
        QVERIFY(text);
        QTRY_VERIFY(text->property("text").toString().contains(QLatin1String("Alpha")));
        clickOn(text);
        QTRY_VERIFY(text->hasActiveFocus());
        QTest::keyClick(win, Qt::Key_End, Qt::ControlModifier);
        for (const QChar c : QStringLiteral(" Zwölf")) {
            if (c.unicode() < 128)
                QTest::keyClick(win, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, win, Qt::Key_O, QString(c), Qt::NoModifier);
        }
        QTRY_VERIFY(text->property("text").toString().contains(QStringLiteral("Zwölf")));
        // Going to the other image stores the edit.
        clickRow(win, 1, Qt::NoModifier);
        QTRY_VERIFY_WITH_TIMEOUT(h->model->isEdited(0), 10000);
        QTRY_VERIFY(h->model->item(0)->htmlResult().contains(QStringLiteral("Zwölf")));

        const QString folder = newFolder();
        QQuickItem* form = nullptr;
        openFormWithFolder(folder, form);
        QVERIFY(form);
        findItem(form, "exportTypeBox")->setProperty("currentIndex", 3);
        findItem(form, "mergeSwitch")->setProperty("checked", true);
        QString result;
        saveAndClose(form, result);
        QVERIFY(!QTest::currentTestFailed());
        const QStringList written = filesBelow(folder);
        QCOMPARE(written.size(), 1);
        const QString pdfText = exportedText(folder + QLatin1Char('/') + written.first()).simplified();
        QVERIFY2(pdfText.startsWith(QStringLiteral("Alpha Bravo Zwölf Charlie Delta")), qPrintable(pdfText));
    }
};

QTEST_MAIN(TestWindowExport)
#include "tst_window_export.moc"
