// The blob reader decodes in place, without a data stream. Every blob must
// decode exactly as a Qt data stream reads it: the same words, boxes,
// confidences and UTF-8 texts, the same failures, and the same bytes when
// written again.

#include "OcrResultsBlob.h"

#include "TesseractBlockResult.h"
#include "TesseractTableResult.h"

#include <QBuffer>
#include <QDataStream>
#include <QtTest>

namespace {

// The reading as a Qt data stream does it, kept here as the reference.
namespace Reference {

// Reads a word count, then that many words, each a box, a double confidence and a QString. It
// stops at the first stream error and reports whether the stream is still fine.
bool readBlock(QDataStream& in, TesseractBlockResult& block)
{
    qint32 count = 0;
    in >> count;
    // A negative or zero count runs no iterations and leaves an empty block. A count larger than
    // the data ends the loop once the stream fails.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TesseractWord w;
        qint32 l = 0, t = 0, r = 0, b = 0;
        double conf = 0;
        QString text;
        in >> l >> t >> r >> b >> conf >> text;
        w.left = l;
        w.top = t;
        w.right = r;
        w.bottom = b;
        // Confidences are stored as doubles and narrowed here, so only floats exactly
        // representable survive a write and read unchanged.
        w.confidence = static_cast<float>(conf);
        // QString::toStdString gives UTF-8, which is how the decoder's texts are compared below.
        w.text = text.toStdString();
        block.words.push_back(std::move(w));
    }
    return in.status() == QDataStream::Ok;
}

bool readInts(QDataStream& in, std::vector<int32_t>& values)
{
    qint32 count = 0;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 v = 0;
        in >> v;
        values.push_back(v);
    }
    return in.status() == QDataStream::Ok;
}

// Reads row bounds, column bounds, then rows of cells, each cell being colspan, rowspan, width and
// a block of words.
bool readTable(QDataStream& in, TesseractTableResult& table)
{
    if (!readInts(in, table.rowBounds) || !readInts(in, table.colBounds))
        return false;
    qint32 rowCount = 0;
    in >> rowCount;
    for (qint32 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
        qint32 cellCount = 0;
        in >> cellCount;
        std::vector<TesseractTableCell> row;
        for (qint32 c = 0; c < cellCount && in.status() == QDataStream::Ok; ++c) {
            TesseractTableCell cell;
            qint32 colspan = 0, rowspan = 0, width = 0;
            in >> colspan >> rowspan >> width;
            cell.colspan = colspan;
            cell.rowspan = rowspan;
            cell.width = width;
            // The result is not checked here, since the row and cell loops both stop once the
            // stream status is bad.
            readBlock(in, cell.block);
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return in.status() == QDataStream::Ok;
}

// Reads a result count, then each result's kind and its payload. Any stream error anywhere
// discards every result, even those read before it.
TesseractResults read(const QByteArray& blob)
{
    QDataStream in(blob);
    qint32 count = 0;
    in >> count;
    TesseractResults results;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 kind = 0;
        in >> kind;
        // A kind other than block or table reads nothing more, so the following bytes are taken as
        // the next result's kind.
        if (kind == OcrResultsBlob::BlockKind) {
            auto block = std::make_unique<TesseractBlockResult>();
            if (readBlock(in, *block))
                results.push_back(std::move(block));
        } else if (kind == OcrResultsBlob::TableKind) {
            auto table = std::make_unique<TesseractTableResult>();
            if (readTable(in, *table))
                results.push_back(std::move(table));
        }
    }
    if (in.status() != QDataStream::Ok)
        return {};
    return results;
}

} // namespace Reference

// Builds blobs by hand, so that also texts the writer never makes (stray
// surrogates, odd byte counts, null strings) can be fed to the reader.
class BlobBuilder
{
public:
    // m_blob, m_buffer and m_out are built in declaration order, so the buffer wraps a constructed
    // array and the stream a constructed buffer. The buffer is opened before any write.
    BlobBuilder() : m_buffer(&m_blob), m_out(&m_buffer) { m_buffer.open(QIODevice::WriteOnly); }
    BlobBuilder& i(qint32 v) { m_out << v; return *this; }
    BlobBuilder& d(double v) { m_out << v; return *this; }
    BlobBuilder& s(const QString& v) { m_out << v; return *this; }
    // Writes a string in the stream's own QString form by hand: a 32-bit byte length, then each
    // UTF-16 unit. This lets unpaired surrogates reach the reader.
    BlobBuilder& units(const QVector<ushort>& utf16)
    {
        m_out << quint32(utf16.size() * 2);
        for (ushort u : utf16)
            m_out << u;
        return *this;
    }
    // Writes the bytes straight to the buffer, bypassing the stream's encoding, for lengths and
    // contents that a QString never yields.
    BlobBuilder& raw(const QByteArray& bytes) { m_buffer.write(bytes); return *this; }
    // Each word has the box 1, 2, 3, 4 and the confidence 91.5, so only the text varies between
    // words.
    BlobBuilder& word(const QString& text) { return i(1).i(2).i(3).i(4).d(91.5).s(text); }
    QByteArray bytes() const { return m_blob; }

private:
    QByteArray m_blob;
    QBuffer m_buffer;
    QDataStream m_out;
};

// One block result holding one word per text, in order.
QByteArray blockOf(const QStringList& texts)
{
    BlobBuilder b;
    b.i(1).i(OcrResultsBlob::BlockKind).i(texts.size());
    for (const QString& t : texts)
        b.word(t);
    return b.bytes();
}

} // namespace

class TestOcrResultsBlobDecode : public QObject
{
    Q_OBJECT

private slots:
    void decodesAsTheDataStream_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("zero results") << BlobBuilder().i(0).bytes();
        QTest::newRow("ascii, latin, cjk") << blockOf({"Hi", "Grüße", "東京", "a<b&c", ""});
        QTest::newRow("emoji pair") << blockOf({QString::fromUtf8("ok \xF0\x9F\x98\x80 done")});
        QTest::newRow("stray high surrogate")
            << BlobBuilder().i(1).i(1).i(1).i(0).i(0).i(5).i(5).d(50).units({'a', 0xD83D, 'b'}).bytes();
        QTest::newRow("stray low surrogate")
            << BlobBuilder().i(1).i(1).i(1).i(0).i(0).i(5).i(5).d(50).units({0xDE00}).bytes();
        QTest::newRow("null string")
            << BlobBuilder().i(1).i(1).i(1).i(0).i(0).i(5).i(5).d(50).raw(QByteArray(4, '\xff')).bytes();
        QTest::newRow("odd string length")
            << BlobBuilder().i(1).i(1).i(1).i(0).i(0).i(5).i(5).d(50).i(3).raw("abc").bytes();
        QTest::newRow("string cut short")
            << BlobBuilder().i(1).i(1).i(1).i(0).i(0).i(5).i(5).d(50).i(8).raw("ab").bytes();
        QTest::newRow("word count claims too much") << BlobBuilder().i(1).i(1).i(2000000000).word("x").bytes();
        QTest::newRow("result missing") << BlobBuilder().i(2).i(1).i(1).word("x").bytes();
        QTest::newRow("unknown kind skipped") << BlobBuilder().i(2).i(7).i(1).i(1).word("y").bytes();
        // A negative word count gives an empty block in the reference, not a failure.
        QTest::newRow("negative counts") << BlobBuilder().i(1).i(1).i(-3).bytes();
        // The table has bounds 0, 50, 100 and 0, 70. Its first row holds a spanning cell with one
        // word and an empty cell, and its second a cell with two words. A block after it checks
        // that the table read stops exactly at its last byte.
        QTest::newRow("table")
            << BlobBuilder().i(2).i(2).i(3).i(0).i(50).i(100).i(2).i(0).i(70).i(2)
                   .i(2).i(1).i(2).i(70).i(1).word("東京").i(1).i(1).i(130).i(0)
                   .i(1).i(1).i(1).i(130).i(2).word("x").word("y")
                   .i(1).i(1).word("after").bytes();
        QTest::newRow("table cut short")
            << BlobBuilder().i(1).i(2).i(3).i(0).i(50).i(100).i(2).i(0).i(70).i(2).i(2).i(1).bytes();
        // The reference reads only as many results as the count says and ignores what follows.
        QTest::newRow("trailing bytes") << blockOf({"x"}) + QByteArray("junk");
    }

    void decodesAsTheDataStream()
    {
        QFETCH(QByteArray, blob);
        const TesseractResults expected = Reference::read(blob);
        const TesseractResults actual = OcrResultsBlob::read(blob);
        // Both readers must give the same number of results. A failure shows as zero results on
        // both sides.
        QCOMPARE(actual.size(), expected.size());
        // Written again, both give the same bytes: every word, box,
        // confidence and text is the same.
        QCOMPARE(OcrResultsBlob::write(actual), OcrResultsBlob::write(expected));
        // Texts are compared as raw bytes, so a surrogate turned into a replacement character
        // differs unless both readers do it alike. Tables are checked only through the rewritten
        // bytes above.
        for (size_t r = 0; r < actual.size(); ++r) {
            const auto* a = dynamic_cast<const TesseractBlockResult*>(actual[r].get());
            const auto* e = dynamic_cast<const TesseractBlockResult*>(expected[r].get());
            QCOMPARE(a != nullptr, e != nullptr);
            if (!a)
                continue;
            QCOMPARE(a->words.size(), e->words.size());
            for (size_t w = 0; w < a->words.size(); ++w)
                QCOMPARE(QByteArray::fromStdString(a->words[w].text), QByteArray::fromStdString(e->words[w].text));
        }
    }

    // A page as the recognition makes it: written, read and written again
    // gives the same bytes.
    void pageRoundTripIsByteIdentical()
    {
        std::vector<TesseractWord> words;
        // 300 words with three kinds of text. For example n = 0 gives "Straße", n = 7 gives "価格",
        // n = 1 gives "word1", and n = 35 gives "Straße", since the test for 5 comes first.
        for (int n = 0; n < 300; ++n) {
            TesseractWord w;
            w.left = n;
            w.top = n * 2;
            w.right = n + 40;
            w.bottom = n * 2 + 30;
            // Confidences run from 37.125 in steps of 1 and wrap after 63 values. Each is exact in
            // a float, so the bytes written again can match.
            w.confidence = 37.0f + float(n % 63) + 0.125f;
            w.text = (n % 5 == 0) ? "Straße" : (n % 7 == 0 ? "価格" : "word" + std::to_string(n));
            words.push_back(w);
        }
        TesseractResults results;
        results.push_back(std::make_unique<TesseractBlockResult>(std::move(words)));
        const QByteArray blob = OcrResultsBlob::write(results);
        QCOMPARE(OcrResultsBlob::write(OcrResultsBlob::read(blob)), blob);
    }
};

QTEST_GUILESS_MAIN(TestOcrResultsBlobDecode)
#include "tst_ocrresultsblob_decode.moc"
