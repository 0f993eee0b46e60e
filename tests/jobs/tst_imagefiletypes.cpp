// The one rule for the files the program takes in: which names are images,
// which are PDF documents, what a drop keeps, and the file dialog's filters.

#include "ImageFileTypes.h"

#include <QRegExp>
#include <QtTest>

namespace {

// True when a file dialog's filter entry ("Label(*.a *.b)") lets name through,
// matching as a case-sensitive file system does.
bool filterTakes(const QString& entry, const QString& name)
{
    // Everything after the first "(" minus the closing ")" is the pattern list, e.g. "Support
    // Files(*.png *.PNG)" gives "*.png *.PNG".
    const QString inner = entry.section(QLatin1Char('('), 1).chopped(1);
    // Skipping empty parts keeps a doubled space from becoming an empty pattern.
    for (const QString& pattern : inner.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Wildcard mode with case sensitivity and exactMatch: "*.png" takes "scan.png" but not
        // "scan.PNG", so a filter must list each case itself.
        if (QRegExp(pattern, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(name))
            return true;
    }
    return false;
}

} // namespace

class TestImageFileTypes : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives an input and whether it should count as an image and as a PDF; acceptance is
    // checked as the OR of the two, so it needs no column of its own.
    void typeOfAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("pdf");

        // Every image type, both spellings of TIFF and the JPEG family.
        for (const char* ext : {"jpg", "jpeg", "jpe", "jfif", "jif", "jfi", "png", "bmp", "tif", "tiff"}) {
            const QString e = QLatin1String(ext);
            // Two rows per extension, the name in lower case and wholly in upper case, 20 rows for
            // the ten extensions; the "scan."/"SCAN." row names keep the rows unique.
            QTest::newRow(qPrintable("scan." + e)) << "/home/u/scan." + e << true << false;
            QTest::newRow(qPrintable("SCAN." + e.toUpper())) << "/home/u/SCAN." + e.toUpper() << true << false;
        }
        QTest::newRow("mixed case Tif") << "/home/u/scan.Tif" << true << false;
        QTest::newRow("mixed case JPeg") << "scan.JPeg" << true << false;
        QTest::newRow("pdf") << "/home/u/report.pdf" << false << true;
        QTest::newRow("PDF") << "/home/u/REPORT.PDF" << false << true;
        QTest::newRow("Pdf") << "report.Pdf" << false << true;

        // URLs, percent-encoded ones too, are judged by the file name they point to.
        QTest::newRow("file URL of a tif") << "file:///home/u/scan.tif" << true << false;
        QTest::newRow("encoded file URL") << "file:///home/u/My%20scan.TIFF" << true << false;
        QTest::newRow("file URL of a pdf") << "file:///home/u/a.pdf" << false << true;

        QTest::newRow("text file") << "/home/u/notes.txt" << false << false;
        QTest::newRow("gif") << "/home/u/anim.gif" << false << false;
        QTest::newRow("no extension") << "/home/u/scan" << false << false;
        // Only the last path segment counts: a folder's extension does not make its file an image,
        // and a trailing slash names a folder.
        QTest::newRow("extension only in the folder") << "/home/u/scans.png/readme" << false << false;
        QTest::newRow("folder URL") << "file:///home/u/scans.png/" << false << false;
        // Only the final suffix decides: "scan.pdf.txt" is neither, "scan.png.pdf" is a PDF and
        // not an image.
        QTest::newRow("pdf inside the name") << "/home/u/scan.pdf.txt" << false << false;
        QTest::newRow("image then pdf") << "/home/u/scan.png.pdf" << false << true;
        QTest::newRow("tiff with a trailing letter") << "/home/u/scan.tiffx" << false << false;
        // An empty name and a bare "." are accepted as nothing.
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("dot only") << "/home/u/." << false << false;
    }

    void typeOfAName()
    {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QFETCH(bool, pdf);

        QCOMPARE(ImageFileTypes::isImage(name), image);
        QCOMPARE(ImageFileTypes::isPdf(name), pdf);
        // For every row, acceptance must equal image-or-PDF.
        QCOMPARE(ImageFileTypes::isAccepted(name), image || pdf);
    }

    void dropKeepsAcceptedFilesInTheirOrder_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("kept");

        // The kept list is the dropped list with rejected entries removed, in the same order and
        // unchanged.
        QTest::newRow("tif is taken") << QStringList{"file:///d/scan.tif"} << QStringList{"file:///d/scan.tif"};
        QTest::newRow("tiff is taken") << QStringList{"file:///d/scan.tiff"} << QStringList{"file:///d/scan.tiff"};
        QTest::newRow("upper-case TIF and JPEG")
            << QStringList{"file:///d/A.TIF", "file:///d/B.JPEG"} << QStringList{"file:///d/A.TIF", "file:///d/B.JPEG"};
        QTest::newRow("text file among images")
            << QStringList{"file:///d/z.png", "file:///d/notes.txt", "file:///d/a.jfi"}
            << QStringList{"file:///d/z.png", "file:///d/a.jfi"};
        QTest::newRow("only a text file") << QStringList{"file:///d/notes.txt"} << QStringList{};
        // Plain and relative paths are kept as given when their extension is accepted.
        QTest::newRow("plain paths") << QStringList{"/d/a.pdf", "/d/b.doc", "rel/c.bmp"}
                                     << QStringList{"/d/a.pdf", "rel/c.bmp"};
        // Addresses other than local files are dropped even when their name ends in an image
        // extension.
        QTest::newRow("addresses that are not local files")
            << QStringList{"http://example.org/a.png", "qrc:/qrc/add-files.png", "file:///d/ok.jpe"}
            << QStringList{"file:///d/ok.jpe"};
        QTest::newRow("a folder") << QStringList{"file:///d/scans/"} << QStringList{};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void dropKeepsAcceptedFilesInTheirOrder()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, kept);

        QCOMPARE(ImageFileTypes::acceptedUrls(dropped), kept);
    }

    void dialogFiltersListEveryTypeInBothCases()
    {
        const QStringList filters = ImageFileTypes::dialogNameFilters();

        // THEN the types the program reads come first under their label,
        // every file after them
        QCOMPARE(filters.size(), 2);
        // No space between the label and "(", unlike the "All files (*)" entry.
        QVERIFY2(filters.first().startsWith(QStringLiteral("Support Files(*.")), qPrintable(filters.first()));
        QVERIFY(filters.first().endsWith(QLatin1Char(')')));
        QCOMPARE(filters.last(), QStringLiteral("All files (*)"));

        // AND the patterns are plain wildcards with each extension in lower
        // and upper case, which every dialog understands
        const QString inner = filters.first().section(QLatin1Char('('), 1).chopped(1);
        // No "[" means no per-letter classes such as "[pP]"; case is covered by listing each
        // pattern twice.
        QVERIFY2(!inner.contains(QLatin1Char('[')), qPrintable(inner));
        QStringList expected;
        // Expected order: each image extension in lower then upper case, PDF last, e.g. "*.jpg
        // *.JPG *.jpeg *.JPEG … *.pdf *.PDF", 22 patterns.
        for (const QString& ext : ImageFileTypes::imageExtensions() + QStringList{QStringLiteral("pdf")})
            expected << "*." + ext << "*." + ext.toUpper();
        QCOMPARE(inner.split(QLatin1Char(' ')), expected);

        // AND they let through every name the rule accepts in those cases
        for (const QString& ext : ImageFileTypes::imageExtensions() + QStringList{QStringLiteral("pdf")}) {
            // Both spellings must pass the dialog filter and the acceptance rule alike, so the
            // dialog never offers a file the rule would reject.
            for (const QString& name : {"scan." + ext, "SCAN." + ext.toUpper()}) {
                QVERIFY2(filterTakes(filters.first(), name), qPrintable(name));
                QVERIFY(ImageFileTypes::isAccepted(name));
            }
        }
        QVERIFY(filterTakes(filters.first(), QStringLiteral("b.tiff")));
        QVERIFY(filterTakes(filters.first(), QStringLiteral("c.TIF")));
        // The text file is turned away by the first filter but taken by "All files".
        QVERIFY(!filterTakes(filters.first(), QStringLiteral("notes.txt")));
        QVERIFY(filterTakes(filters.last(), QStringLiteral("notes.txt")));
    }

    void theListHoldsTheDesignedTypes()
    {
        // The exact list and order, which also fix the order of the dialog's patterns.
        QCOMPARE(ImageFileTypes::imageExtensions(),
                 (QStringList{"jpg", "jpeg", "jpe", "jfif", "jif", "jfi", "png", "bmp", "tif", "tiff"}));
        QCOMPARE(ImageFileTypes::pdfExtension(), QStringLiteral("pdf"));
    }
};

// Runs without an application object, since every check here calls the ImageFileTypes functions
// directly.
QTEST_APPLESS_MAIN(TestImageFileTypes)
#include "tst_imagefiletypes.moc"
