/*
 * Tests the stored form of recognition results: the exact bytes for one small block, a full round
 * trip of a block and a table through an OcrImgItem, damaged blobs that must give no results, and
 * result kinds the reader does not know. sampleResults builds one block result and one table
 * result, with non-ASCII text and a cell spanning two rows. Both the round trip and the cut-blob
 * cases use it. Each test writes with OcrResultsBlob::write and reads through
 * OcrImgItem::deserializeResults, so these two paths must agree on the format.
 */
#include "OcrImgItem.h"
#include "OcrResultsBlob.h"

#include "TesseractBlockResult.h"
#include "TesseractTableResult.h"

#include <QBuffer>
#include <QDataStream>
#include <QtTest>

namespace {

// Builds a word from its box edges (left, top, right, bottom, not a width and height), its
// confidence and its UTF-8 text.
TesseractWord word(int l, int t, int r, int b, float conf, const std::string& text)
{
    TesseractWord w;
    w.left = l;
    w.top = t;
    w.right = r;
    w.bottom = b;
    w.confidence = conf;
    w.text = text;
    return w;
}

TesseractResults sampleResults()
{
    TesseractResults results;
    // The first word carries accented letters and a fractional confidence, and the second an angle
    // bracket, so text encoding and confidence precision both go through the blob.
    results.push_back(std::make_unique<TesseractBlockResult>(std::vector<TesseractWord>{
        word(1, 2, 30, 40, 95.5f, "Grüße"), word(35, 2, 60, 40, 12.25f, "a<b")}));
    auto table = std::make_unique<TesseractTableResult>();
    // Three row bounds give two rows. Two column gaps are given, 0 to 70 and 70 to 200, which the
    // cell widths below match.
    table->rowBounds = {0, 50, 100};
    table->colBounds = {0, 70, 200};
    TesseractTableCell spanning;
    // This cell covers both rows, so the second row lists only one cell.
    spanning.rowspan = 2;
    spanning.width = 70;
    spanning.block.words = {word(5, 5, 40, 30, 88.0f, "東京")};
    TesseractTableCell right;
    right.width = 130;
    TesseractTableCell below;
    below.colspan = 1;
    below.width = 130;
    below.block.words = {word(80, 60, 120, 90, 100.0f, "x")};
    table->rows = {{spanning, right}, {below}};
    results.push_back(std::move(table));
    return results;
}

} // namespace

class TestOcrResultsBlob : public QObject
{
    Q_OBJECT

private slots:
    // Pins every byte of the stored form for one block of one word, so any change to field order,
    // field width or string encoding fails here.
    void exampleBlobByteForByte()
    {
        TesseractResults results;
        results.push_back(std::make_unique<TesseractBlockResult>(
            std::vector<TesseractWord>{word(10, 20, 30, 40, 95.0f, "Hi")}));

        const QByteArray blob = OcrResultsBlob::write(results);

        // toHex with a space puts one byte between each pair of spaces, so the literal can be read
        // byte by byte.
        QCOMPARE(blob.toHex(' '), QByteArray("00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 0a "
                                             "00 00 00 14 00 00 00 1e 00 00 00 28 40 57 c0 00 "
                                             "00 00 00 00 00 00 00 04 00 48 00 69"));
    }

    void roundTripKeepsEverything()
    {
        const TesseractResults original = sampleResults();
        const QByteArray blob = OcrResultsBlob::write(original);

        OcrImgItem item;
        item.deserializeResults(blob);

        // Writing the read results again must give the same bytes, so nothing read is lost,
        // reordered or rounded.
        QCOMPARE(item.serializeResults(), blob);
        item.withResults([](const TesseractResults& back) {
            QCOMPARE(back.size(), size_t(2));
            const auto* block = dynamic_cast<const TesseractBlockResult*>(back[0].get());
            QVERIFY(block);
            QCOMPARE(block->words.size(), size_t(2));
            QCOMPARE(block->words[0].text, std::string("Grüße"));
            QCOMPARE(block->words[0].confidence, 95.5f);
            QCOMPARE(block->words[1].right, 60);
            const auto* table = dynamic_cast<const TesseractTableResult*>(back[1].get());
            QVERIFY(table);
            QCOMPARE(table->rowBounds, (std::vector<int32_t>{0, 50, 100}));
            QCOMPARE(table->colBounds, (std::vector<int32_t>{0, 70, 200}));
            QCOMPARE(table->rows.size(), size_t(2));
            QCOMPARE(table->rows[0][0].rowspan, 2);
            QCOMPARE(table->rows[0][0].width, 70);
            QCOMPARE(table->rows[0][0].block.words[0].text, std::string("東京"));
            QCOMPARE(table->rows[1][0].block.words[0].confidence, 100.0f);
        });
        // The expected 35 and 65 are the table's column gaps 70 and 130 as percents of its width
        // of 200.
        QCOMPARE(item.tableColumnPercents(0), (std::vector<int32_t>{35, 65}));
        QVERIFY(item.tableColumnPercents(1).empty());
    }

    void unreadableBlobsGiveNoResults_data()
    {
        QTest::addColumn<QByteArray>("blob");
        const QByteArray full = OcrResultsBlob::write(sampleResults());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("too short for a count") << QByteArray::fromHex("0000");
        QTest::newRow("cut in the middle") << full.left(full.size() / 2);
        QTest::newRow("cut before the last byte") << full.left(full.size() - 1);
        // One result of kind 1 whose word count is the largest positive 32-bit value, with no
        // words behind it.
        QTest::newRow("huge word count") << QByteArray::fromHex("00000001000000017fffffff");
    }

    void unreadableBlobsGiveNoResults()
    {
        QFETCH(QByteArray, blob);
        OcrImgItem item;
        // Good results are loaded first, so a count of 0 afterwards shows that a failed read
        // clears them rather than keeping the old ones.
        item.deserializeResults(OcrResultsBlob::write(sampleResults()));
        item.deserializeResults(blob);
        QCOMPARE(item.resultCount(), 0);
    }

    void unknownKindIsSkipped()
    {
        // GIVEN a blob claiming two results: kind 7 (unknown), then a block
        QByteArray blob;
        QDataStream out(&blob, QIODevice::WriteOnly);
        // The unknown kind 7 is followed by no payload, so the next value 1 is read as the second
        // result's kind and the 0 as its word count.
        out << qint32(2) << qint32(7) << qint32(1) << qint32(0);

        OcrImgItem item;
        item.deserializeResults(blob);

        // One result remains: the empty block, with the unknown kind dropped without failing the
        // whole read.
        QCOMPARE(item.resultCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOcrResultsBlob)
#include "tst_ocrresultsblob.moc"
