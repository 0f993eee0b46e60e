// The XLSX writer, read back by python3-openpyxl: rows by item, empty rows
// and cells, non-ASCII text; a field too long for a cell and a workbook that
// cannot be written fail the export.

#include "ExportTestKit.h"

#include "XlsxExportHandler.h"

using namespace exporttest;

namespace {

const char kReadBack[] = R"PY(
import openpyxl, json, sys
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps({'title': ws.title, 'rows': [[c.value for c in row] for row in ws.iter_rows()],
                  'max_row': ws.max_row}))
)PY";

} // namespace

class TestExportXlsx : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<OcrImgModel> model;

private slots:
    void initTestCase() { profile.reset(new TestProfile(QStringLiteral("xlsx"))); }
    void cleanupTestCase()
    {
        model.reset();
        profile.reset();
    }

    void rowsReadBack()
    {
        // GIVEN three items with 2, 0 and 3 fields, one of them empty
        model.reset(new OcrImgModel);
        model->appendLoadedItems({makeItem("/in/a.png", "", {"Name", QStringLiteral("Gr\u00FC\u00DFe \u4E2D\u6587")}),
                                  makeItem("/in/b.png", "", {}),
                                  makeItem("/in/c.png", "", {"x", "", "z"})});
        // WHEN the list is exported as XLSX
        const QString folder = profile->homePath() + QStringLiteral("/rows");
        QDir().mkpath(folder);
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Excel Files(*.xlsx)"), true);
        QVERIFY2(!run.hasErr, qPrintable(run.lastErr));
        const QStringList names = namesIn(folder);
        QCOMPARE(names.size(), 1);
        // THEN openpyxl finds rows 1 and 3 filled, row 2 empty, no header,
        // and the empty field leaves a blank cell before "z"
        const QByteArray json = runPython(kReadBack, {folder + QLatin1Char('/') + names.first()});
        QVERIFY(!json.isNull());
        const QJsonObject sheet = QJsonDocument::fromJson(json).object();
        QCOMPARE(sheet[QLatin1String("title")].toString(), QStringLiteral("Sheet1"));
        QCOMPARE(sheet[QLatin1String("max_row")].toInt(), 3);
        const QJsonArray rows = sheet[QLatin1String("rows")].toArray();
        QCOMPARE(rows.at(0).toArray(), (QJsonArray{"Name", QStringLiteral("Gr\u00FC\u00DFe \u4E2D\u6587"), QJsonValue()}));
        QCOMPARE(rows.at(1).toArray(), (QJsonArray{QJsonValue(), QJsonValue(), QJsonValue()}));
        QCOMPARE(rows.at(2).toArray(), (QJsonArray{"x", QJsonValue(), "z"}));
    }

    // A field a cell cannot hold fails the export naming item and field.
    void fieldTooLongForACell()
    {
        model.reset(new OcrImgModel);
        model->appendLoadedItems({makeItem("/in/a.png", "", {"ok"}),
                                  makeItem("/in/long.png", "", {"ok", QString(XlsxExportHandler::kMaxCellChars + 1, 'x')})});
        const QString folder = profile->homePath() + QStringLiteral("/long");
        QDir().mkpath(folder);
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Excel Files(*.xlsx)"), true);
        QVERIFY(run.hasErr);
        QCOMPARE(run.lastErr, QStringLiteral("Item 2 (long.png): field 2 has 32768 characters; "
                                             "a spreadsheet cell holds at most 32767."));
    }

    void longestFieldFits()
    {
        XlsxExportHandler handler;
        const QString path = profile->homePath() + QStringLiteral("/max.xlsx");
        handler.openFile(path);
        handler.writeItem(makePage("/in/a.png", "", {QString(XlsxExportHandler::kMaxCellChars, 'y')}), 0);
        handler.finishFile();
        QVERIFY2(!handler.hasError(), qPrintable(handler.errorText()));
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // The file is written when the workbook closes; a failure there fails
    // the file (the export stages its files, so a folder nobody may write
    // into already fails when the export starts, below).
    void workbookCannotBeWritten()
    {
        const QString folder = unwritableFolder(profile->homePath() + QStringLiteral("/ro"));
        XlsxExportHandler handler;
        handler.openFile(folder + QStringLiteral("/a.xlsx"));
        QVERIFY(!handler.hasError());
        handler.writeItem(makePage("/in/a.png", "", {"a"}), 0);
        handler.finishFile();
        QVERIFY(handler.hasError());
        QVERIFY2(handler.errorText().startsWith(QLatin1String("Write xlsx file failed.\n")),
                 qPrintable(handler.errorText()));
    }

    void exportIntoAFolderNobodyMayWriteFails()
    {
        model.reset(new OcrImgModel);
        model->appendLoadedItems({makeItem("/in/a.png", "", {"a"})});
        const QString folder = unwritableFolder(profile->homePath() + QStringLiteral("/ro2"));
        const ExportRun run = runExport(model.get(), folder, QStringLiteral("Excel Files(*.xlsx)"), true);
        QVERIFY(run.hasErr);
        QVERIFY2(run.lastErr.startsWith(QLatin1String("Create file ")), qPrintable(run.lastErr));
    }
};

QTEST_MAIN(TestExportXlsx)
#include "tst_export_xlsx.moc"
