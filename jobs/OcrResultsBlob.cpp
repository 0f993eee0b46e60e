#include "OcrResultsBlob.h"

#include "TesseractBlockResult.h"
#include "TesseractTableResult.h"

#include <QBuffer>
#include <QDataStream>

namespace OcrResultsBlob {

namespace {

void writeBlock(QDataStream& out, const TesseractBlockResult& block)
{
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

// Counts come from the blob; a damaged one may claim billions of entries, so
// the loops below stop as soon as the stream runs dry instead of trusting it.
bool readBlock(QDataStream& in, TesseractBlockResult& block)
{
    qint32 count = 0;
    in >> count;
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
        w.confidence = static_cast<float>(conf);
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
            readBlock(in, cell.block);
            row.push_back(std::move(cell));
        }
        table.rows.push_back(std::move(row));
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

QByteArray write(const TesseractResults& results)
{
    QByteArray blob;
    QBuffer buffer(&blob);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out << static_cast<qint32>(results.size());
    for (const auto& result : results) {
        if (const auto* table = dynamic_cast<const TesseractTableResult*>(result.get())) {
            out << qint32(TableKind);
            writeTable(out, *table);
        } else if (const auto* block = dynamic_cast<const TesseractBlockResult*>(result.get())) {
            out << qint32(BlockKind);
            writeBlock(out, *block);
        }
    }
    return blob;
}

TesseractResults read(const QByteArray& blob)
{
    QDataStream in(blob);
    qint32 count = 0;
    in >> count;
    TesseractResults results;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 kind = 0;
        in >> kind;
        if (kind == BlockKind) {
            auto block = std::make_unique<TesseractBlockResult>();
            if (readBlock(in, *block))
                results.push_back(std::move(block));
        } else if (kind == TableKind) {
            auto table = std::make_unique<TesseractTableResult>();
            if (readTable(in, *table))
                results.push_back(std::move(table));
        }
    }
    if (in.status() != QDataStream::Ok)
        return {};
    return results;
}

} // namespace OcrResultsBlob
