/*
 * Writes a searchable PDF in one pass. open reserves the catalog, page tree and font object
 * numbers and writes the header. Each addPage embeds one page image and an invisible text layer:
 * PNG or JPEG data is passed through when a PDF filter takes it, anything else is decoded and
 * deflated, and each new character gets a two-byte code shared by the whole file. finish writes
 * the font, its glyph and ToUnicode maps for those codes, the page tree, the catalog and the
 * cross-reference table. After the first failure nothing more is written and its text is kept.
 */
#include "PdfWriter.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A value within 1e-6 of an integer prints as that integer; any other prints with three decimals,
// then trailing zeros and a bare point are dropped. For example, 12.5 gives "12.5", 3.14159 gives
// "3.142" and 0.0004 gives "0".
QByteArray num(double v)
{
    if (std::abs(v - std::round(v)) < 1e-6)
        return QByteArray::number(qint64(std::llround(v)));
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

QByteArray deflate(const QByteArray& data)
{
    // compress2 at level 6 writes into a buffer of compressBound's worst-case size, which is then
    // shrunk to what was written. An empty result means zlib failed, and addPage checks that only
    // for image data.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), 6)
        != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

// What a PDF needs of a JPEG file, read from its markers.
struct JpegInfo
{
    // Width, height and component count come from the start-of-frame segment.
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false; // an Adobe segment: CMYK data is stored inverted
    double dpi = 0;     // from the JFIF header; 0 when it names none
};

// Walks the marker segments after the start-of-image marker up to the first start-of-frame, which
// carries the size and component count. It returns false on reaching start-of-scan or end-of-image
// first, or on a segment that runs past the data.
bool readJpegInfo(const QByteArray& data, JpegInfo& info)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const int n = data.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    int i = 2;
    while (i + 4 <= n) {
        // Bytes between segments that are not 0xFF are skipped, and a repeated 0xFF before a
        // marker is fill.
        if (p[i] != 0xFF) {
            ++i;
            continue;
        }
        const uchar marker = p[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // Start-of-image, the restart markers and 0x01 stand alone, with no length field.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        // The big-endian length counts its own two bytes, so the segment's body holds length − 2
        // bytes.
        const int length = (p[i + 2] << 8) | p[i + 3];
        const int body = i + 4;
        if (length < 2 || body + length - 2 > n)
            return false;
        // The five bytes compared include the NUL after "JFIF". Units 1 means dots per inch and
        // units 2 dots per centimetre: a density of 118 per cm gives 299.72 dpi.
        if (marker == 0xE0 && length >= 16 && std::memcmp(p + body, "JFIF", 5) == 0) {
            const int units = p[body + 7];
            const int density = (p[body + 8] << 8) | p[body + 9];
            if (units == 1)
                info.dpi = density;
            else if (units == 2)
                info.dpi = density * 2.54;
        } else if (marker == 0xEE && length >= 7 && std::memcmp(p + body, "Adobe", 5) == 0) {
            info.adobe = true;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8)
                return false;
            info.height = (p[body + 1] << 8) | p[body + 2];
            info.width = (p[body + 3] << 8) | p[body + 4];
            info.components = p[body + 5];
            // Only grey, RGB and CMYK (1, 3 or 4 components) map to a colour space in addPage.
            return info.width > 0 && info.height > 0
                   && (info.components == 1 || info.components == 3 || info.components == 4);
        } else if (marker == 0xDA || marker == 0xD9) {
            return false;
        }
        i = body + length - 2;
    }
    return false;
}

// A PNG file whose image data a PDF can take as it is: not interlaced, grey,
// RGB or palette without transparency, at most 8 bits per sample. Its IDAT
// data is a zlib stream with PNG's row filters, which FlateDecode undoes with
// predictor 15.
struct PngInfo
{
    int width = 0;
    int height = 0;
    // Bits per sample (1 to 8 once accepted) and PNG colour type 0, 2 or 3.
    int bitDepth = 0;
    int colorType = 0;
    // The raw PLTE bytes, as RGB triples.
    QByteArray palette;
    // Every IDAT chunk's data, joined in file order into one zlib stream.
    QByteArray data;
    // Taken from pHYs when its unit is the metre; 0 otherwise.
    double dpi = 0;
};

// Each chunk is a length, a type, the data and a four-byte CRC. IHDR decides whether the file is
// accepted, PLTE and IDAT are collected, and IEND ends the walk.
bool readPngInfo(const QByteArray& bytes, PngInfo& info)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    qint64 i = 8;
    bool header = false;
    while (i + 12 <= n) {
        const quint32 length = (quint32(p[i]) << 24) | (quint32(p[i + 1]) << 16) | (quint32(p[i + 2]) << 8) | p[i + 3];
        const QByteArray type = bytes.mid(int(i + 4), 4);
        const qint64 body = i + 8;
        // A chunk running past the end rejects the file, which then goes through the decoding
        // path.
        if (body + qint64(length) + 4 > n)
            return false;
        const uchar* d = p + body;
        if (type == "IHDR") {
            if (length < 13)
                return false;
            info.width = int((quint32(d[0]) << 24) | (quint32(d[1]) << 16) | (quint32(d[2]) << 8) | d[3]);
            info.height = int((quint32(d[4]) << 24) | (quint32(d[5]) << 16) | (quint32(d[6]) << 8) | d[7]);
            info.bitDepth = d[8];
            info.colorType = d[9];
            // Interlaced files, files with more than 8 bits per sample and the colour types with
            // alpha are refused, so they too go through the decoding path.
            const int interlace = d[12];
            if (interlace != 0 || info.bitDepth > 8 || info.width <= 0 || info.height <= 0
                || (info.colorType != 0 && info.colorType != 2 && info.colorType != 3))
                return false;
            header = true;
        } else if (type == "PLTE") {
            info.palette = bytes.mid(int(body), int(length));
        } else if (type == "tRNS") {
            return false; // transparency: flattened on white by the decoding path
        } else if (type == "pHYs" && length >= 9) {
            const quint32 perMetre = (quint32(d[0]) << 24) | (quint32(d[1]) << 16) | (quint32(d[2]) << 8) | d[3];
            // For example, 11811 pixels per metre gives about 300 dpi.
            if (d[8] == 1)
                info.dpi = perMetre * 0.0254;
        } else if (type == "IDAT") {
            info.data.append(bytes.constData() + body, int(length));
        } else if (type == "IEND") {
            break;
        }
        i = body + qint64(length) + 4;
    }
    // A palette image needs at least one full RGB entry.
    return header && !info.data.isEmpty() && (info.colorType != 3 || (info.palette.size() >= 3));
}

// The resolution a PNG file names (its pHYs chunk, in pixels per metre).
double pngDpi(const QByteArray& head)
{
    // Called with the file's first 64 KiB, for PNGs the direct path refused. It reads the nine
    // data bytes after the first "pHYs" found; the 13 bytes checked are the tag plus those nine.
    const int at = head.indexOf("pHYs");
    if (at < 0 || at + 13 > head.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(head.constData() + at + 4);
    const quint32 perMetre = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    return p[8] == 1 ? perMetre * 0.0254 : 0;
}

// Only the three pure rotations count, so a mirrored orientation adds no turns.
int turnsOf(QImageIOHandler::Transformations t)
{
    if (t == QImageIOHandler::TransformationRotate90)
        return 1;
    if (t == QImageIOHandler::TransformationRotate180)
        return 2;
    if (t == QImageIOHandler::TransformationRotate270)
        return 3;
    return 0;
}

void putU16(QByteArray& b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

// Big-endian: the high 16 bits go first.
void putU32(QByteArray& b, quint32 v)
{
    putU16(b, int(v >> 16));
    putU16(b, int(v & 0xFFFF));
}

// The TrueType table checksum: the table, padded with zeros to a multiple of four, is summed as
// big-endian 32-bit words with wrap-around.
quint32 tableSum(const QByteArray& t)
{
    QByteArray padded = t;
    while (padded.size() % 4)
        padded.append('\0');
    quint32 sum = 0;
    const auto* p = reinterpret_cast<const uchar*>(padded.constData());
    for (int i = 0; i < padded.size(); i += 4)
        sum += (quint32(p[i]) << 24) | (quint32(p[i + 1]) << 16) | (quint32(p[i + 2]) << 8) | p[i + 3];
    return sum;
}

// Uppercase hex, zero-padded to at least four digits: 65 gives "0041".
QByteArray hex4(uint v)
{
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

} // namespace

// Builds the TrueType file embedded as the font: seven tables whose every glyph is empty and
// advances 500 units. Text drawn in it therefore has widths but shows nothing.
QByteArray PdfWriter::glyphLessFont()
{
    // Two glyphs (.notdef and one blank glyph), both empty, 500 units wide
    // in a 1000-unit em, ascent 800 and descent 200.
    QByteArray head;
    putU32(head, 0x00010000); // version
    putU32(head, 0x00010000); // font revision
    putU32(head, 0);          // checksum adjustment, set below
    putU32(head, 0x5F0F3CF5); // magic
    putU16(head, 0x000B);     // flags
    putU16(head, 1000);       // units per em
    for (int i = 0; i < 4; ++i)
        putU32(head, 0); // created, modified
    putU16(head, 0);
    // 0xFFFF & -200 writes −200 as 16-bit two's complement, so the bounding box is 0, −200, 500,
    // 800.
    putU16(head, 0xFFFF & -200);
    putU16(head, 500);
    putU16(head, 800); // bounding box
    putU16(head, 0);   // mac style
    putU16(head, 8);   // lowest readable size
    putU16(head, 2);   // direction hint
    putU16(head, 0);   // short loca offsets
    putU16(head, 0);   // glyph data format

    QByteArray hhea;
    putU32(hhea, 0x00010000);
    // Ascent is 800 and descent is −200.
    putU16(hhea, 800);
    putU16(hhea, 0xFFFF & -200);
    putU16(hhea, 0);   // line gap
    putU16(hhea, 500); // advance width max
    putU16(hhea, 0);
    putU16(hhea, 0);
    putU16(hhea, 0);
    putU16(hhea, 1); // caret slope rise
    putU16(hhea, 0);
    putU16(hhea, 0);
    for (int i = 0; i < 4; ++i)
        putU16(hhea, 0);
    putU16(hhea, 0); // metric data format
    putU16(hhea, 2); // horizontal metrics

    QByteArray maxp;
    putU32(maxp, 0x00010000);
    putU16(maxp, 2); // glyphs
    for (int i = 0; i < 4; ++i)
        putU16(maxp, 0);
    putU16(maxp, 2); // zones
    for (int i = 0; i < 8; ++i)
        putU16(maxp, 0);

    // Both glyphs advance 500 units with no left side bearing.
    QByteArray hmtx;
    for (int i = 0; i < 2; ++i) {
        putU16(hmtx, 500);
        putU16(hmtx, 0);
    }
    QByteArray loca;
    // Short loca offsets are half the byte offsets. Three zeros (glyph count plus one) give both
    // glyphs zero length in glyf.
    for (int i = 0; i < 3; ++i)
        putU16(loca, 0);
    const QByteArray glyf(4, '\0');
    QByteArray post;
    putU32(post, 0x00030000);
    putU32(post, 0);
    // Underline position is −100 and thickness is 50.
    putU16(post, 0xFFFF & -100);
    putU16(post, 50);
    putU32(post, 1); // fixed pitch
    for (int i = 0; i < 4; ++i)
        putU32(post, 0);

    // The directory must list tables sorted by tag, and this order already is.
    const std::vector<std::pair<const char*, QByteArray>> tables = {
        {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
        {"loca", loca}, {"maxp", maxp}, {"post", post}};
    QByteArray font;
    putU32(font, 0x00010000);
    putU16(font, int(tables.size()));
    putU16(font, 64); // search range: 4 tables * 16
    putU16(font, 2);
    // With seven tables the range shift is 7×16 − 64 = 48.
    putU16(font, int(tables.size()) * 16 - 64);
    // Table data starts after the 12-byte header and one 16-byte entry per table: 12 + 7×16 = 124.
    int offset = 12 + 16 * int(tables.size());
    QByteArray body;
    int headOffset = 0;
    for (const auto& [tag, data] : tables) {
        font.append(tag, 4);
        putU32(font, tableSum(data));
        putU32(font, quint32(offset));
        putU32(font, quint32(data.size()));
        // An entry records the unpadded length, but the data is padded to four bytes so each next
        // table's offset stays aligned.
        if (std::strcmp(tag, "head") == 0)
            headOffset = offset;
        QByteArray padded = data;
        while (padded.size() % 4)
            padded.append('\0');
        body += padded;
        offset += padded.size();
    }
    font += body;
    // The head checksum field was still zero when head's own sum and the whole-font sum were
    // taken. The difference from the constant goes into that field, eight bytes into head,
    // big-endian.
    const quint32 adjustment = 0xB1B0AFBAu - tableSum(font);
    for (int i = 0; i < 4; ++i)
        font[headOffset + 8 + i] = char((adjustment >> (24 - 8 * i)) & 0xFF);
    return font;
}

// Only the first error text is kept. It returns false so that callers can return its result
// directly.
bool PdfWriter::fail(const QString& text)
{
    if (!m_failed) {
        m_failed = true;
        m_error = text;
    }
    return false;
}

bool PdfWriter::write(const QByteArray& bytes)
{
    // Once a write has failed nothing more is written, and every later write returns false.
    if (m_failed)
        return false;
    if (m_file.write(bytes) != bytes.size())
        return fail(m_file.errorString());
    // m_offset counts the bytes written, and beginObject takes it as the next object's offset.
    m_offset += bytes.size();
    return true;
}

int PdfWriter::reserveObject()
{
    // Object numbers start at 1 and index m_objectOffsets at number − 1, and −1 marks a number not
    // yet written.
    m_objectOffsets.push_back(-1);
    return int(m_objectOffsets.size());
}

bool PdfWriter::beginObject(int number)
{
    m_objectOffsets[size_t(number - 1)] = m_offset;
    return write(QByteArray::number(number) + " 0 obj\n");
}

bool PdfWriter::writeStreamObject(int number, const QByteArray& dict, const QByteArray& data)
{
    // The intermediate results are not needed: once a write fails every later one returns false,
    // so the last call's result covers all three.
    beginObject(number);
    write("<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
    write(data);
    return write("\nendstream\nendobj\n");
}

bool PdfWriter::open(const QString& path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(m_file.errorString());
    // Objects 1 to 3 are reserved now but written by finish, because the page list and every
    // character used are known only then.
    m_catalogObject = reserveObject();
    m_pagesObject = reserveObject();
    m_fontObject = reserveObject();
    return write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
}

bool PdfWriter::addPage(const QString& imagePath, int quarterTurns, const QSizeF& pageSize,
                        const std::vector<PageWord>& words)
{
    QFile in(imagePath);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("The page image could not be read: %1 (%2)").arg(imagePath, in.errorString()));
    const QByteArray bytes = in.readAll();
    in.close();

    // With automatic transform off, transformation() reports the file's stored orientation instead
    // of applying it, and those turns add to the caller's. For example, quarterTurns 3 with a 90°
    // orientation gives 0. quarterTurns −1 with none gives −1 % 4 = −1, which becomes 3.
    QImageReader reader(imagePath);
    reader.setAutoTransform(false);
    int turns = (quarterTurns + turnsOf(reader.transformation())) % 4;
    if (turns < 0)
        turns += 4;

    QByteArray imageDict;
    QByteArray imageData;
    int width = 0;
    int height = 0;
    double dpi = 0;
    JpegInfo jpeg;
    PngInfo png;
    // PNG is tried first, then JPEG, and only then decoding with QImage.
    if (readPngInfo(bytes, png)) {
        // The PNG's own compressed data, untouched.
        width = png.width;
        height = png.height;
        dpi = png.dpi;
        // Colour type 2 is RGB; grey (0) and palette (3) carry one sample per pixel.
        const int colours = png.colorType == 2 ? 3 : 1;
        if (png.colorType == 3) {
            const int entries = png.palette.size() / 3;
            QByteArray hex = png.palette.left(entries * 3).toHex().toUpper();
            // For example, a palette of 256 entries gives "/Indexed /DeviceRGB 255 <…>", with the
            // hex string holding its 768 bytes.
            imageDict = "/ColorSpace [/Indexed /DeviceRGB " + QByteArray::number(entries - 1) + " <" + hex + ">]";
        } else {
            imageDict = colours == 3 ? "/ColorSpace /DeviceRGB" : "/ColorSpace /DeviceGray";
        }
        // Predictor 15, with the PNG's colours, bit depth and column count, lets the reader undo
        // PNG's per-row filters on the unchanged IDAT stream.
        imageDict += " /BitsPerComponent " + QByteArray::number(png.bitDepth)
                     + " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " + QByteArray::number(colours)
                     + " /BitsPerComponent " + QByteArray::number(png.bitDepth) + " /Columns "
                     + QByteArray::number(width) + " >>";
        imageData = png.data;
    } else if (readJpegInfo(bytes, jpeg)) {
        width = jpeg.width;
        height = jpeg.height;
        dpi = jpeg.dpi;
        const char* space = jpeg.components == 1 ? "/DeviceGray" : jpeg.components == 3 ? "/DeviceRGB" : "/DeviceCMYK";
        imageDict = QByteArray("/ColorSpace ") + space + " /BitsPerComponent 8 /Filter /DCTDecode";
        if (jpeg.components == 4 && jpeg.adobe)
            imageDict += " /Decode [1 0 1 0 1 0 1 0]";
        // The whole file goes in unchanged as the DCT stream.
        imageData = bytes;
    } else {
        QImage image = reader.read();
        if (image.isNull())
            return fail(QStringLiteral("The page image could not be read: %1 (%2)").arg(imagePath, reader.errorString()));
        width = image.width();
        height = image.height();
        // A PNG without a pHYs chunk keeps 0 here and so falls to the 300 dpi default below. Other
        // formats take the resolution QImage reports.
        dpi = pngDpi(bytes.left(1 << 16));
        if (dpi == 0 && image.dotsPerMeterX() > 0 && !bytes.startsWith("\x89PNG"))
            dpi = image.dotsPerMeterX() * 0.0254;
        // Transparency is drawn over white, since the image objects written here carry no soft
        // mask.
        if (image.hasAlphaChannel()) {
            QImage flat(image.size(), QImage::Format_RGB888);
            flat.fill(Qt::white);
            QPainter p(&flat);
            p.drawImage(0, 0, image);
            p.end();
            image = flat;
        }
        QByteArray raw;
        if (image.allGray()) {
            image = image.convertToFormat(QImage::Format_Grayscale8);
            // A grey image whose every pixel is 0 or 255 is packed at one bit per pixel.
            bool bilevel = true;
            for (int y = 0; y < height && bilevel; ++y) {
                const uchar* line = image.constScanLine(y);
                for (int x = 0; x < width; ++x) {
                    if (line[x] != 0 && line[x] != 255) {
                        bilevel = false;
                        break;
                    }
                }
            }
            if (bilevel) {
                // Rows are padded to whole bytes, most significant bit first, and a set bit is
                // white in DeviceGray. For example, width 10 gives 2 bytes per row, and pixel 9
                // sets 0x40 in the second byte.
                const int rowBytes = (width + 7) / 8;
                raw = QByteArray(rowBytes * height, '\0');
                for (int y = 0; y < height; ++y) {
                    const uchar* line = image.constScanLine(y);
                    uchar* out = reinterpret_cast<uchar*>(raw.data()) + y * rowBytes;
                    for (int x = 0; x < width; ++x) {
                        if (line[x])
                            out[x >> 3] |= uchar(0x80 >> (x & 7));
                    }
                }
                imageDict = "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode";
            } else {
                raw.reserve(width * height);
                for (int y = 0; y < height; ++y)
                    raw.append(reinterpret_cast<const char*>(image.constScanLine(y)), width);
                imageDict = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode";
            }
        } else {
            image = image.convertToFormat(QImage::Format_RGB888);
            raw.reserve(width * height * 3);
            for (int y = 0; y < height; ++y)
                raw.append(reinterpret_cast<const char*>(image.constScanLine(y)), width * 3);
            imageDict = "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
        }
        imageData = deflate(raw);
        if (imageData.isEmpty())
            return fail(QStringLiteral("The page image could not be compressed: %1").arg(imagePath));
    }
    // A resolution that is missing or outside 100 to 4800 dpi is taken as 300.
    if (dpi < 100 || dpi > 4800)
        dpi = 300;

    // The upright page in pixels and points.
    const bool sideways = turns % 2 == 1;
    const double pagePxW = sideways ? height : width;
    const double pagePxH = sideways ? width : height;
    // k is points per pixel: a 2480×3508 image at 300 dpi becomes 595.2×841.92 points.
    const double k = 72.0 / dpi;
    const double w = pagePxW * k;
    const double h = pagePxH * k;
    // Word boxes come in pixels of a page pageSize large.
    const double bx = pageSize.width() > 0 ? pagePxW / pageSize.width() : 1.0;
    const double by = pageSize.height() > 0 ? pagePxH / pageSize.height() : 1.0;

    QByteArray content = "q ";
    // Each matrix maps the image's unit square onto the w×h page, turned as needed. With one turn,
    // the stored image's top row lands on the page's right edge running downward, so the image
    // appears turned a quarter clockwise.
    switch (turns) {
    case 1: content += "0 " + num(-h) + " " + num(w) + " 0 0 " + num(h); break;
    case 2: content += num(-w) + " 0 0 " + num(-h) + " " + num(w) + " " + num(h); break;
    case 3: content += "0 " + num(h) + " " + num(-w) + " 0 " + num(w) + " 0"; break;
    default: content += num(w) + " 0 0 " + num(h) + " 0 0"; break;
    }
    content += " cm /Im0 Do Q\n";
    bool anyWord = false;
    for (const PageWord& word : words) {
        const QVector<uint> chars = word.text.toUcs4();
        if (chars.isEmpty() || word.box.isEmpty())
            continue;
        if (!anyWord) {
            // Text render mode 3 draws invisible text; it is set once for all the page's words.
            content += "BT 3 Tr\n";
            anyWord = true;
        }
        // Each word ends in a space (set past its box), so that readers
        // keep words apart however close their boxes are.
        QByteArray codes;
        for (uint c : chars + QVector<uint>{uint(' ')}) {
            // Codes are shared by all pages and start at 1, leaving code 0 to .notdef. Once 0xFFFE
            // characters have codes, any new character is left out of the word.
            int cid = m_cids.value(c, 0);
            if (cid == 0) {
                if (m_chars.size() >= 0xFFFE)
                    continue;
                m_chars.push_back(c);
                cid = int(m_chars.size());
                m_cids.insert(c, cid);
            }
            // Each code is two bytes written as four hex digits, the form the Identity-H encoding
            // takes.
            codes += hex4(uint(cid));
        }
        // Each glyph advances half an em, so the horizontal scaling stretches the word's
        // characters (not its trailing space) across the box. For example, "cat" in a 60×20 px box
        // at 300 dpi, with bx and by of 1, gets size 4.8, width 14.4 and scale 14.4 / (3 × 0.5 ×
        // 4.8) × 100 = 200.
        const double size = std::max(0.5, word.box.height() * by * k);
        const double wordW = word.box.width() * bx * k;
        const double scale = std::clamp(wordW / (chars.size() * 0.5 * size) * 100.0, 1.0, 10000.0);
        const double x = word.box.left() * bx * k;
        // PDF y runs upward from the page's bottom, and the baseline sits one fifth of the size
        // (the font's descent) above the box's bottom.
        const double baseline = h - word.box.bottom() * by * k + 0.2 * size;
        content += "/F1 " + num(size) + " Tf " + num(scale) + " Tz 1 0 0 1 " + num(x) + " " + num(baseline)
                   + " Tm <" + codes + "> Tj\n";
    }
    if (anyWord)
        content += "ET\n";

    // These numbers are reserved only after the text is built, so each page's objects come in file
    // order: image, content, page.
    const int imageObject = reserveObject();
    const int contentObject = reserveObject();
    const int pageObject = reserveObject();
    writeStreamObject(imageObject,
                      "/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
                          + QByteArray::number(height) + " " + imageDict,
                      imageData);
    writeStreamObject(contentObject, "/Filter /FlateDecode", deflate(content));
    beginObject(pageObject);
    // The page refers to the page tree and font objects, which only finish writes.
    write("<< /Type /Page /Parent " + QByteArray::number(m_pagesObject) + " 0 R /MediaBox [0 0 " + num(w) + " "
          + num(h) + "] /Resources << /XObject << /Im0 " + QByteArray::number(imageObject)
          + " 0 R >> /Font << /F1 " + QByteArray::number(m_fontObject) + " 0 R >> >> /Contents "
          + QByteArray::number(contentObject) + " 0 R >>\nendobj\n");
    m_pages.push_back(pageObject);
    return !m_failed;
}

bool PdfWriter::finish()
{
    // Nothing is written when the file is not open, so a second call after close returns the same
    // result.
    if (!m_file.isOpen())
        return !m_failed;
    // The font's remaining objects are numbered after every page's objects.
    const int cidFont = reserveObject();
    const int descriptor = reserveObject();
    const int fontFile = reserveObject();
    const int toUnicode = reserveObject();
    const int cidToGid = reserveObject();

    beginObject(m_fontObject);
    // With Identity-H, each two-byte code is its own CID.
    write("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H /DescendantFonts ["
          + QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>\nendobj\n");
    beginObject(cidFont);
    write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo << /Registry (Adobe) "
          "/Ordering (Identity) /Supplement 0 >> /FontDescriptor "
          + QByteArray::number(descriptor) + " 0 R /DW 500 /CIDToGIDMap " + QByteArray::number(cidToGid)
          + " 0 R >>\nendobj\n");
    beginObject(descriptor);
    write("<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 -200 500 800] /ItalicAngle 0 "
          "/Ascent 800 /Descent -200 /CapHeight 800 /StemV 80 /FontFile2 "
          + QByteArray::number(fontFile) + " 0 R >>\nendobj\n");
    const QByteArray font = glyphLessFont();
    // Length1 gives the font's size before compression.
    writeStreamObject(fontFile, "/Length1 " + QByteArray::number(font.size()) + " /Filter /FlateDecode",
                      deflate(font));

    // Every code but 0 shows the blank glyph.
    QByteArray map(int(2 * (m_chars.size() + 1)), '\0');
    // The map holds one big-endian glyph index per CID. For example, with three characters it is
    // 00 00 00 01 00 01 00 01.
    for (size_t i = 1; i <= m_chars.size(); ++i)
        map[int(2 * i + 1)] = 1;
    writeStreamObject(cidToGid, "/Filter /FlateDecode", deflate(map));

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // bfchar entries are written in blocks of at most 100, the limit for a CMap block.
    for (size_t start = 0; start < m_chars.size(); start += 100) {
        const size_t end = std::min(m_chars.size(), start + 100);
        cmap += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            const uint c = m_chars[i];
            QByteArray utf16;
            // A character above 0xFFFF becomes a UTF-16 surrogate pair: U+1F600 gives D83D DE00.
            if (c > 0xFFFF) {
                const uint v = c - 0x10000;
                utf16 = hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
            } else {
                utf16 = hex4(c);
            }
            cmap += "<" + hex4(uint(i + 1)) + "> <" + utf16 + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    writeStreamObject(toUnicode, "/Filter /FlateDecode", deflate(cmap));

    beginObject(m_pagesObject);
    QByteArray kids;
    for (int page : m_pages)
        kids += QByteArray::number(page) + " 0 R ";
    write("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(m_pages.size()))
          + " >>\nendobj\n");
    beginObject(m_catalogObject);
    write("<< /Type /Catalog /Pages " + QByteArray::number(m_pagesObject) + " 0 R >>\nendobj\n");

    // startxref must give the byte offset of the xref keyword, so it is taken before the table is
    // written.
    const qint64 xref = m_offset;
    // Size also counts object 0, the head of the free list, which is listed as free with
    // generation 65535.
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(m_objectOffsets.size() + 1))
                       + "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes: a ten-digit offset, the generation, "n" and a two-byte line
    // end. A reserved object that was never written (offset −1) is listed at 0.
    for (qint64 offset : m_objectOffsets)
        table += QByteArray::number(std::max<qint64>(offset, 0)).rightJustified(10, '0') + " 00000 n \n";
    write(table);
    write("trailer\n<< /Size " + QByteArray::number(qulonglong(m_objectOffsets.size() + 1)) + " /Root "
          + QByteArray::number(m_catalogObject) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    // A full disk shows when the buffer goes out: the flush is checked.
    if (!m_failed && !m_file.flush())
        fail(m_file.errorString());
    m_file.close();
    return !m_failed;
}
