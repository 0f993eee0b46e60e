/*
 * Serialises OCR results, and optionally the page geometry, into a Qt data stream blob, and reads
 * such a blob back. The write side uses QDataStream; the read side decodes the same bytes with its
 * own cursor, BlobReader. The helpers pair up: writeBlock/readBlock, writeInts/readInts and
 * writeTable/readTable, with a table nesting one block per cell. Any read error poisons the
 * BlobReader, so every later read yields zero and read() returns no results.
 */
#include "OcrResultsBlob.h"

#include "TesseractBlockResult.h"
#include "TesseractTableResult.h"

#include <QBuffer>
#include <QDataStream>
#include <QString>

#include <algorithm>
#include <cstring>
#include <string>

namespace OcrResultsBlob {

namespace {

void writeBlock(QDataStream& out, const TesseractBlockResult& block)
{
    // Each word is a box of four int32, the confidence widened to a double, then the text as a
    // UTF-16 QString.
    out << static_cast<qint32>(block.words.size());
    for (const TesseractWord& w : block.words) {
        out << qint32(w.left) << qint32(w.top) << qint32(w.right) << qint32(w.bottom);
        out << static_cast<double>(w.confidence);
        out << QString::fromStdString(w.text);
    }
}

void writeInts(QDataStream& out, const std::vector<int32_t>& values)
{
    out << static_cast<qint32>(values.size());
    for (int32_t v : values)
        out << qint32(v);
}

// Bounds come first, then the rows, each row prefixed by its cell count.
void writeTable(QDataStream& out, const TesseractTableResult& table)
{
    writeInts(out, table.rowBounds);
    writeInts(out, table.colBounds);
    out << static_cast<qint32>(table.rows.size());
    for (const auto& row : table.rows) {
        out << static_cast<qint32>(row.size());
        for (const TesseractTableCell& cell : row) {
            out << qint32(cell.colspan) << qint32(cell.rowspan) << qint32(cell.width);
            writeBlock(out, cell.block);
        }
    }
}

// Reads the blob in place: big-endian integers and doubles, and strings
// turned from UTF-16 straight into the word's UTF-8, so that decoding
// allocates per block (its word vector) rather than per word. It reads
// exactly what a Qt data stream with default settings would, and fails
// where the stream would fail (cut short, odd string length).
//
// Counts come from the blob; a damaged one may claim billions of entries, so
// nothing is reserved beyond what the remaining bytes can hold and the loops
// stop as soon as the reader runs dry.
class BlobReader
{
public:
    // m_p advances through the blob's bytes; the QByteArray must outlive the reader.
    explicit BlobReader(const QByteArray& blob)
        : m_p(reinterpret_cast<const uchar*>(blob.constData())), m_end(m_p + blob.size())
    {
    }

    bool ok() const { return m_ok; }
    size_t remaining() const { return size_t(m_end - m_p); }

    qint32 int32()
    {
        return static_cast<qint32>(uint32());
    }

    double float64()
    {
        // On a short read the cursor stays put and 0 is returned, and ok() turns false for good.
        if (!need(8))
            return 0;
        quint64 bits = 0;
        // The eight bytes are assembled most significant first, then reinterpreted as an IEEE
        // double through memcpy.
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | m_p[i];
        m_p += 8;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A Qt string as UTF-8 into out (a null string reads as empty).
    void utf8String(std::string& out)
    {
        out.clear();
        const quint32 bytes = uint32();
        // 0xFFFFFFFF is the stream's marker for a null QString; both it and length 0 leave out
        // empty, and a failed length read also returns here.
        if (!m_ok || bytes == 0xFFFFFFFFu || bytes == 0)
            return;
        // The length counts bytes of UTF-16, so an odd value cannot be a whole string and fails
        // the read.
        if ((bytes & 1u) != 0 || !need(bytes)) {
            m_ok = false;
            return;
        }
        const uchar* s = m_p;
        m_p += bytes;
        const quint32 units = bytes / 2;
        // Reserves one byte per UTF-16 unit, which covers ASCII text; longer encodings grow the
        // string.
        out.reserve(units);
        for (quint32 i = 0; i < units; ++i) {
            const char16_t c = char16_t((s[2 * i] << 8) | s[2 * i + 1]);
            if (c >= 0xD800 && c <= 0xDFFF) {
                // Surrogates (pairs and strays) take Qt's own conversion so
                // the text stays exactly what the stream would have given.
                QString text(int(units), Qt::Uninitialized);
                // The whole string is rebuilt from its start and converted by Qt, replacing
                // whatever was already appended to out.
                for (quint32 k = 0; k < units; ++k)
                    text[int(k)] = QChar(ushort((s[2 * k] << 8) | s[2 * k + 1]));
                out = text.toStdString();
                return;
            }
            appendUtf8(out, c);
        }
    }

private:
    bool need(size_t n)
    {
        // Once m_ok is false it never becomes true again, so a single short read fails everything
        // after it.
        if (!m_ok || remaining() < n)
            m_ok = false;
        return m_ok;
    }

    quint32 uint32()
    {
        if (!need(4))
            return 0;
        const quint32 v = (quint32(m_p[0]) << 24) | (quint32(m_p[1]) << 16) | (quint32(m_p[2]) << 8) | m_p[3];
        m_p += 4;
        return v;
    }

    static void appendUtf8(std::string& out, char16_t c)
    {
        // Only non-surrogate BMP units arrive here, so three bytes at most are needed; for example
        // U+00E9 becomes C3 A9.
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }

    const uchar* m_p;
    const uchar* m_end;
    bool m_ok = true;
};

// The smallest encoded word: a box, a confidence and an empty string.
constexpr size_t kMinWordBytes = 4 * 4 + 8 + 4;

bool readBlock(BlobReader& in, TesseractBlockResult& block)
{
    // A negative count reads as no words.
    const qint32 count = in.int32();
    // The reserve is capped by what the remaining bytes could hold: with 280 bytes left, a claimed
    // count of a billion reserves only 10 words (280 / 28).
    if (count > 0)
        block.words.reserve(std::min(size_t(count), in.remaining() / kMinWordBytes));
    // A word is appended before its fields are read, so a failing blob can leave a partial word;
    // callers drop the whole block when this returns false.
    for (qint32 i = 0; i < count && in.ok(); ++i) {
        block.words.emplace_back();
        TesseractWord& w = block.words.back();
        w.left = in.int32();
        w.top = in.int32();
        w.right = in.int32();
        w.bottom = in.int32();
        w.confidence = static_cast<float>(in.float64());
        in.utf8String(w.text);
    }
    return in.ok();
}

bool readInts(BlobReader& in, std::vector<int32_t>& values)
{
    const qint32 count = in.int32();
    if (count > 0)
        values.reserve(std::min(size_t(count), in.remaining() / 4));
    for (qint32 i = 0; i < count && in.ok(); ++i) {
        const qint32 v = in.int32();
        if (in.ok())
            values.push_back(v);
    }
    return in.ok();
}

bool readTable(BlobReader& in, TesseractTableResult& table)
{
    // Row and column bounds must both be read before any row.
    if (!readInts(in, table.rowBounds) || !readInts(in, table.colBounds))
        return false;
    const qint32 rowCount = in.int32();
    for (qint32 r = 0; r < rowCount && in.ok(); ++r) {
        const qint32 cellCount = in.int32();
        std::vector<TesseractTableCell> row;
        for (qint32 c = 0; c < cellCount && in.ok(); ++c) {
            TesseractTableCell cell;
            cell.colspan = in.int32();
            cell.rowspan = in.int32();
            cell.width = in.int32();
            // The block's own result is not checked here; a failure inside it stops both loops
            // through in.ok() and makes the table read fail.
            readBlock(in, cell.block);
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return in.ok();
}

} // namespace

QByteArray write(const TesseractResults& results, const PageGeometry& geometry)
{
    QByteArray blob;
    QBuffer buffer(&blob);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    // Only block and table results are written, so the count is taken with the same two casts the
    // loop below uses, and the header matches the records that follow.
    qint32 count = 0;
    for (const auto& result : results) {
        if (dynamic_cast<const TesseractTableResult*>(result.get())
            || dynamic_cast<const TesseractBlockResult*>(result.get()))
            ++count;
    }
    // The geometry record counts as one more item.
    out << qint32(count + (geometry.known() ? 1 : 0));
    for (const auto& result : results) {
        if (const auto* table = dynamic_cast<const TesseractTableResult*>(result.get())) {
            out << qint32(TableKind);
            writeTable(out, *table);
        } else if (const auto* block = dynamic_cast<const TesseractBlockResult*>(result.get())) {
            out << qint32(BlockKind);
            writeBlock(out, *block);
        }
    }
    // Geometry is written last, after every result record.
    if (geometry.known()) {
        out << qint32(GeometryKind) << qint32(geometry.quarterTurns) << double(geometry.skewDegrees)
            << qint32(geometry.pageWidth) << qint32(geometry.pageHeight) << qint32(geometry.workWidth)
            << qint32(geometry.workHeight);
    }
    return blob;
}

TesseractResults read(const QByteArray& blob, PageGeometry* geometry)
{
    // The caller's geometry is cleared first, so a failed read or a blob without geometry leaves
    // it unknown.
    if (geometry)
        *geometry = PageGeometry();
    PageGeometry stored;
    BlobReader in(blob);
    const qint32 count = in.int32();
    TesseractResults results;
    for (qint32 i = 0; i < count && in.ok(); ++i) {
        const qint32 kind = in.int32();
        // A count that claims more records than the blob holds ends here at the first failed kind
        // read.
        if (!in.ok())
            break;
        if (kind == BlockKind) {
            auto block = std::make_unique<TesseractBlockResult>();
            if (readBlock(in, *block))
                results.push_back(std::move(block));
        } else if (kind == TableKind) {
            auto table = std::make_unique<TesseractTableResult>();
            if (readTable(in, *table))
                results.push_back(std::move(table));
        } else if (kind == GeometryKind) {
            stored.quarterTurns = in.int32();
            stored.skewDegrees = in.float64();
            stored.pageWidth = in.int32();
            stored.pageHeight = in.int32();
            stored.workWidth = in.int32();
            stored.workHeight = in.int32();
        }
    }
    // Any read failure discards every result, even those decoded before it.
    if (!in.ok())
        return {};
    // A geometry record whose values do not make a known geometry is ignored.
    if (geometry && stored.known())
        *geometry = stored;
    return results;
}

} // namespace OcrResultsBlob
