#include "ImageNormalize.h"

#include "CurvedLineHeight.h"
#include "FormatString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <png.h>

namespace {

constexpr float kTargetLineHeight = 30.0f;
// Lines lower than this are scaled up to it, no further: the engine reads
// 20-pixel lines of low-resolution pages as well as 30-pixel ones (100 to
// 200 dpi and 7-point pages measured the same error rate at 16, 20 and 30
// pixels, and a worse one unscaled), at less than half the cost of the
// larger page. Lines between the two keep their size.
constexpr float kMinLineHeight = 20.0f;
constexpr int kMinLongSide = 1024;
constexpr int kMaxLongSide = 6144;

// Calls visit(begin, end) for every run of non-zero bytes in row[0, n), left
// to right, end exclusive. Eight zero bytes at a time are skipped: text masks
// are mostly empty.
template <typename Visit>
void forEachRun(const uchar* row, int n, Visit&& visit)
{
    int x = 0;
    while (x < n) {
        while (x + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, row + x, sizeof word);
            if (word != 0)
                break;
            x += 8;
        }
        while (x < n && row[x] == 0)
            ++x;
        if (x >= n)
            break;
        const int begin = x;
        while (x < n && row[x] != 0)
            ++x;
        visit(begin, x);
    }
}

// What an opening (erosion, then dilation) with a line of the given length
// at OpenCV's default anchor (length / 2) and border (outside the image
// counts as set for the erosion, as clear for the dilation) keeps of the run
// [first, last] of set pixels in a line of n pixels: false when nothing,
// else the span [*from, *to]. The erosion keeps the anchor pixel of every
// kernel window, cut to the image, that lies within the run; the windows of
// anchors in the image start at s = -anchor .. n - 1 - anchor. The dilation
// spreads each kept pixel over [s + shift, s + shift + length - 1], where the
// shift is 1 for an even length (the anchor is not the kernel's centre
// then): such a span reaches one pixel past the run's end.
bool openedSpan(int first, int last, int n, int length, int* from, int* to)
{
    const int anchor = length / 2;
    const int shift = 2 * anchor - length + 1;
    const int lowest = std::max(-anchor, first == 0 ? -anchor : first);
    const int highest = std::min(n - 1 - anchor, last == n - 1 ? n - 1 - anchor : last - length + 1);
    if (lowest > highest)
        return false;
    *from = std::max(0, lowest + shift);
    *to = std::min(n - 1, highest + shift + length - 1);
    return true;
}

// Clears in target what an opening of bw with a 1 x length line keeps (the
// horizontal table rulings).
void clearHorizontalRulings(const cv::Mat& bw, cv::Mat& target, int length)
{
    const int n = bw.cols;
    for (int y = 0; y < bw.rows; ++y) {
        uchar* out = target.ptr<uchar>(y);
        forEachRun(bw.ptr<uchar>(y), n, [&](int begin, int end) {
            int from = 0, to = 0;
            if (openedSpan(begin, end - 1, n, length, &from, &to))
                std::memset(out + from, 0, size_t(to - from + 1));
        });
    }
}

// Clears in target what an opening of bw with a length x 1 line keeps (the
// vertical table rulings). The columns are followed row by row, so that the
// mask is read in memory order.
void clearVerticalRulings(const cv::Mat& bw, cv::Mat& target, int length)
{
    const int n = bw.rows;
    const int cols = bw.cols;
    // The row each column's current run began at, and whether one is open.
    std::vector<int> runStart(size_t(cols), 0);
    std::vector<uchar> open(size_t(cols) + 8, 0);
    const auto close = [&](int x, int end) {
        open[size_t(x)] = 0;
        int from = 0, to = 0;
        if (!openedSpan(runStart[size_t(x)], end - 1, n, length, &from, &to))
            return;
        for (int y = from; y <= to; ++y)
            target.ptr<uchar>(y)[x] = 0;
    };
    for (int y = 0; y < n; ++y) {
        const uchar* row = bw.ptr<uchar>(y);
        int x = 0;
        while (x < cols) {
            if (x + 8 <= cols) {
                uint64_t pixels, opened;
                std::memcpy(&pixels, row + x, sizeof pixels);
                std::memcpy(&opened, open.data() + x, sizeof opened);
                if ((pixels | opened) == 0) {
                    x += 8;
                    continue;
                }
            }
            const int stop = std::min(cols, x + 8);
            for (; x < stop; ++x) {
                if (row[x] != 0) {
                    if (!open[size_t(x)]) {
                        open[size_t(x)] = 1;
                        runStart[size_t(x)] = y;
                    }
                } else if (open[size_t(x)]) {
                    close(x, y);
                }
            }
        }
    }
    for (int x = 0; x < cols; ++x) {
        if (open[size_t(x)])
            close(x, n);
    }
}

// Scales image in place so that its text lines are about 30 pixels high when
// they are higher, and at least 20 when they are lower (only when mayGrow:
// lines measured on a page that shows no text lines are specks or texture,
// which enlarging only makes the engine read as letters). The longer side
// stays within 1024 to 6144 pixels. True when the size changed.
bool rescaleToLineHeight(cv::Mat& image, int lineHeight, bool mayGrow)
{
    const int width0 = image.cols;
    const int height0 = image.rows;
    const float longSide = float(std::max(width0, height0));
    const float measured = float(lineHeight);
    int target = int(longSide);
    if (measured > kTargetLineHeight)
        target = int(longSide * (kTargetLineHeight / measured));
    else if (mayGrow && measured < kMinLineHeight)
        target = int(longSide * (kMinLineHeight / measured));
    target = std::clamp(target, kMinLongSide, kMaxLongSide);
    if (target == std::max(width0, height0))
        return false;
    cv::Size size;
    if (width0 > height0)
        size = cv::Size(target, int(int64_t(height0) * target / width0));
    else
        size = cv::Size(int(int64_t(width0) * target / height0), target);
    const bool grows = std::max(width0, height0) < target;
    cv::resize(image, image, size, 0, 0, grows ? cv::INTER_LANCZOS4 : cv::INTER_AREA);
    return true;
}

// Puts an image with an alpha channel on white paper and returns it as 8-bit
// BGR. Reading such an image as colour drops the alpha channel, and the
// transparent parts keep whatever colour they happen to hold: often black,
// under black text, which then reads as nothing.
cv::Mat onWhite(const cv::Mat& withAlpha)
{
    cv::Mat image;
    const double scale = withAlpha.depth() == CV_16U ? 1.0 / 257.0 : 1.0;
    withAlpha.convertTo(image, CV_32F, scale / 255.0);
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    const cv::Mat alpha = planes.back();
    planes.pop_back();
    const cv::Mat paper = 1.0 - alpha;
    cv::Mat colour;
    for (cv::Mat& plane : planes)
        plane = plane.mul(alpha) + paper;
    cv::merge(planes, colour);
    if (colour.channels() == 1)
        cv::cvtColor(colour, colour, cv::COLOR_GRAY2BGR);
    colour.convertTo(colour, CV_8U, 255.0);
    return colour;
}

enum class FileKind { Jpeg, Png, Other };

FileKind fileKind(const char* path)
{
    unsigned char head[8] = {0};
    size_t got = 0;
    if (std::FILE* file = std::fopen(path, "rb")) {
        got = std::fread(head, 1, sizeof head, file);
        std::fclose(file);
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return FileKind::Jpeg;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got == 8 && std::equal(head, head + 8, png))
        return FileKind::Png;
    return FileKind::Other;
}

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr openFile(const char* path)
{
    return FilePtr(std::fopen(path, "rb"), &std::fclose);
}

// Walks the JPEG file's segments and the entropy-coded data after each
// start of scan (where a 0xFF byte is followed by 0x00 or a restart marker)
// up to the end-of-image marker. The thumbnail inside an EXIF segment is
// skipped with its segment, so its own end marker does not count. The file
// is this thread's alone, so its bytes are read without locking it for each.
bool jpegTruncated(std::FILE* file)
{
    if (std::fseek(file, 2, SEEK_SET) != 0)
        return true;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            int c = getc_unlocked(file);
            while (c != EOF && c != 0xFF)
                c = getc_unlocked(file); // bytes between segments: not ours to judge
            while (c == 0xFF)
                c = getc_unlocked(file);
            if (c == EOF)
                return true;
            marker = c;
        }
        const int current = marker;
        marker = -1;
        if (current == 0xD9)
            return false;
        if (current == 0xD8 || current == 0x01 || (current >= 0xD0 && current <= 0xD7))
            continue;
        const int high = getc_unlocked(file);
        const int low = getc_unlocked(file);
        if (high == EOF || low == EOF)
            return true;
        const long length = (long(high) << 8) | long(low);
        if (length < 2)
            return false; // damaged rather than cut short
        if (current != 0xDA) {
            if (std::fseek(file, length - 2, SEEK_CUR) != 0)
                return true;
            // Seeking past the end succeeds; the next read tells.
            continue;
        }
        for (long i = 2; i < length; ++i) {
            if (getc_unlocked(file) == EOF)
                return true;
        }
        for (;;) {
            int c = getc_unlocked(file);
            if (c == EOF)
                return true;
            if (c != 0xFF)
                continue;
            do
                c = getc_unlocked(file);
            while (c == 0xFF);
            if (c == EOF)
                return true;
            if (c == 0x00 || (c >= 0xD0 && c <= 0xD7))
                continue;
            marker = c;
            break;
        }
    }
}

// Walks the PNG file's chunks up to its closing IEND chunk.
bool pngTruncated(std::FILE* file)
{
    if (std::fseek(file, 8, SEEK_SET) != 0)
        return true;
    for (;;) {
        unsigned char head[8];
        if (std::fread(head, 1, sizeof head, file) != sizeof head)
            return true;
        const uint32_t length = (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8)
                                | uint32_t(head[3]);
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return false;
        if (length > 0x7FFFFFFFu || std::fseek(file, long(length), SEEK_CUR) != 0)
            return true;
        unsigned char crc[4];
        if (std::fread(crc, 1, sizeof crc, file) != sizeof crc)
            return true;
    }
}

// libpng reports errors by calling back; the decoder below jumps out and
// keeps what it has.
void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// What the partial decoder fills in; allocated before the jump point so that
// nothing it holds is lost when libpng jumps back to it.
struct PartialPng
{
    cv::Mat image;
};

// Decodes a PNG file row by row as 8-bit blue-green-red (with alpha when the
// file has any), as far as the file goes: the rows it does not reach stay
// white (an interlaced file gives what its passes so far hold). An empty
// image when not even the header can be read.
cv::Mat readPartialPng(const char* path)
{
    FilePtr file = openFile(path);
    if (!file)
        return cv::Mat();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return cv::Mat();
    png_infop info = png_create_info_struct(png);
    auto partial = std::make_unique<PartialPng>();
    PartialPng* const state = partial.get();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return state->image;
    }
    if (!info)
        png_longjmp(png, 1);
    png_init_io(png, file.get());
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4)
        png_longjmp(png, 1);
    state->image.create(height, width, CV_8UC(channels));
    state->image.setTo(cv::Scalar::all(255));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_read_row(png, state->image.ptr<png_byte>(y), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return state->image;
}

// Reads the page as 8-bit colour, with transparent images put on white; an
// 8-bit grey PNG stays grey (one channel, a third of the memory, and the
// working image is made grey of it). JPEG files have no alpha channel and are read as
// colour directly (which also applies their orientation tag). Other files are
// read once as stored; an 8-bit PNG without alpha is then already what
// reading it as colour gives, anything else is read again as colour. A PNG
// file the decoder refuses is decoded as far as it goes (a file cut short).
cv::Mat readFullPage(const char* path, FileKind kind)
{
    if (kind == FileKind::Jpeg)
        return cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat stored = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (stored.empty() && kind == FileKind::Png)
        stored = readPartialPng(path);
    if (stored.empty())
        return stored;
    const bool hasAlpha = stored.channels() == 4 || stored.channels() == 2;
    if (hasAlpha && (stored.depth() == CV_8U || stored.depth() == CV_16U))
        return onWhite(stored);
    if (kind == FileKind::Png && stored.depth() == CV_8U && stored.channels() == 3)
        return stored;
    if (kind == FileKind::Png && stored.depth() == CV_8U && stored.channels() == 1)
        return stored;
    return cv::imread(path, cv::IMREAD_COLOR);
}

// readFullPage at 1/reduceBy of the width and height. JPEG files are
// decoded at 1/2, 1/4 or 1/8 by the decoder itself, which never holds the
// full page; the rest of the reduction is a resize.
cv::Mat readPage(const char* path, int reduceBy = 1)
{
    const FileKind kind = fileKind(path);
    if (reduceBy <= 1)
        return readFullPage(path, kind);
    cv::Mat page;
    int decodedBy = 1;
    if (kind == FileKind::Jpeg) {
        decodedBy = reduceBy >= 8 ? 8 : reduceBy >= 4 ? 4 : 2;
        const int flag = decodedBy == 8 ? cv::IMREAD_REDUCED_COLOR_8
                         : decodedBy == 4 ? cv::IMREAD_REDUCED_COLOR_4
                                          : cv::IMREAD_REDUCED_COLOR_2;
        page = cv::imread(path, flag);
    } else {
        page = readFullPage(path, kind);
    }
    if (page.empty() || decodedBy == reduceBy)
        return page;
    const cv::Size size(std::max(1, int(int64_t(page.cols) * decodedBy / reduceBy)),
                        std::max(1, int(int64_t(page.rows) * decodedBy / reduceBy)));
    cv::resize(page, page, size, 0, 0, cv::INTER_AREA);
    return page;
}

// What a PNG file's header and the chunks before its image data say, as
// far as the engine's decoder (Leptonica's pixRead) goes by them.
struct PngLayout
{
    bool read = false;
    int depth = 0;
    int colourType = 0;
    bool transparency = false; // a tRNS chunk
    // Pixels per metre from a pHYs chunk in metres, else 0.
    uint32_t xPerMetre = 0;
    uint32_t yPerMetre = 0;
};

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

PngLayout pngLayout(const char* path)
{
    PngLayout png;
    FilePtr file = openFile(path);
    unsigned char header[33] = {};
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header
        || std::memcmp(header + 12, "IHDR", 4) != 0)
        return png;
    png.depth = header[24];
    png.colourType = header[25];
    png.read = true;
    for (;;) {
        unsigned char head[8];
        if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
            break;
        const uint32_t length = bigEndian32(head);
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0 || length > 0x7FFFFFFFu)
            break;
        if (std::memcmp(head + 4, "tRNS", 4) == 0)
            png.transparency = true;
        if (std::memcmp(head + 4, "pHYs", 4) == 0 && length == 9) {
            unsigned char phys[9];
            if (std::fread(phys, 1, sizeof phys, file.get()) != sizeof phys)
                break;
            if (phys[8] == 1) { // the unit is the metre
                png.xPerMetre = bigEndian32(phys);
                png.yPerMetre = bigEndian32(phys + 4);
            }
            if (std::fseek(file.get(), 4, SEEK_CUR) != 0)
                break;
            continue;
        }
        if (std::fseek(file.get(), long(length) + 4, SEEK_CUR) != 0)
            break;
    }
    return png;
}

// Whether the engine's own decoder reads the PNG file as the working image
// holds it: 8-bit grey or colour without alpha or transparency (nothing put
// on white, no depth reduced). Only the chunks before the image data are read.
bool storedAsDecoded(const PngLayout& png)
{
    return png.read && png.depth == 8 && (png.colourType == 0 || png.colourType == 2) && !png.transparency;
}

// Leptonica's resolution in pixels per inch for pixels per metre, as its
// PNG decoder converts it.
int pixelsPerInch(uint32_t perMetre)
{
    return int(double(float(perMetre)) / 39.37 + 0.5);
}

// The low byte (alpha) of the 32-bit pixels Leptonica's PNG decoder makes
// of a colour PNG file without alpha: it differs between versions, and
// between reading a file and reading memory, so it is asked once of a
// one-pixel file read as a stream, as pixRead reads files.
l_uint32 alphaOfDecodedColour()
{
    static const l_uint32 alpha = [] {
        std::vector<uchar> file;
        if (!cv::imencode(".png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 20, 30)), file))
            return l_uint32(0xFF);
        const FilePtr stream(fmemopen(file.data(), file.size(), "rb"), &std::fclose);
        if (!stream)
            return l_uint32(0xFF);
        PixPtr pix(pixReadStream(stream.get(), 0));
        if (!pix || pixGetDepth(pix.get()) != 32)
            return l_uint32(0xFF);
        return pixGetData(pix.get())[0] & 0xFFu;
    }();
    return alpha;
}

// The page of a PNG file that storedAsDecoded accepts, as the engine's image
// that pixRead makes of the file: 8 bits per pixel for grey, 32 for colour
// (red, green and blue from the high byte down, then alpha as the decoder
// sets it), three samples per pixel, the file's resolution. page holds the file's pixels as
// decoded (grey, colour, or a colour file without colour as its one channel).
PixPtr pixAsRead(const cv::Mat& page, const PngLayout& png)
{
    const bool colour = png.colourType == 2;
    if (page.depth() != CV_8U || (page.channels() != 1 && page.channels() != 3) || (!colour && page.channels() != 1))
        return PixPtr();
    PixPtr pix(pixCreate(page.cols, page.rows, colour ? 32 : 8));
    if (!pix)
        return pix;
    pixSetSpp(pix.get(), colour ? 3 : 1);
    pixSetInputFormat(pix.get(), IFF_PNG);
    pixSetXRes(pix.get(), pixelsPerInch(png.xPerMetre));
    pixSetYRes(pix.get(), pixelsPerInch(png.yPerMetre));
    const int wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    const int width = page.cols;
    const l_uint32 alpha = colour ? alphaOfDecodedColour() : 0;
    for (int y = 0; y < page.rows; ++y) {
        const uchar* in = page.ptr<uchar>(y);
        l_uint32* line = data + size_t(y) * size_t(wpl);
        if (!colour) {
            // Four pixels a word, the first in the high byte.
            int x = 0;
            for (; x + 4 <= width; x += 4)
                line[x / 4] = (l_uint32(in[x]) << 24) | (l_uint32(in[x + 1]) << 16) | (l_uint32(in[x + 2]) << 8)
                              | l_uint32(in[x + 3]);
            if (x < width) {
                l_uint32 word = 0;
                for (int k = 0; x + k < width; ++k)
                    word |= l_uint32(in[x + k]) << (24 - 8 * k);
                line[x / 4] = word;
            }
        } else if (page.channels() == 1) {
            for (int x = 0; x < width; ++x) {
                const l_uint32 v = in[x];
                line[x] = (v << 24) | (v << 16) | (v << 8) | alpha;
            }
        } else {
            for (int x = 0; x < width; ++x, in += 3)
                line[x] = (l_uint32(in[2]) << 24) | (l_uint32(in[1]) << 16) | (l_uint32(in[0]) << 8) | alpha;
        }
    }
    return pix;
}

// A colour page whose three channels are equal everywhere (a grey JPEG,
// which is decoded as colour) as the one channel it holds; other pages as
// they are. The check stops at the first pixel with colour.
void greyIfColourless(cv::Mat& page)
{
    if (page.channels() != 3 || page.depth() != CV_8U)
        return;
    for (int y = 0; y < page.rows; ++y) {
        const uchar* p = page.ptr<uchar>(y);
        for (int x = 0; x < page.cols; ++x, p += 3) {
            if (p[0] != p[1] || p[1] != p[2])
                return;
        }
    }
    cv::extractChannel(page, page, 0);
}

// The grey image the text mask is made of. Converting the colour page gives
// it; a page read grey already is it (converting its colour form to grey
// gives back the same values, as the weights of the conversion sum to one).
cv::Mat greyPage(const cv::Mat& page)
{
    if (page.channels() == 1)
        return page;
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// Text mask of a grey page, as remove_ruling_lines makes it: the Otsu mask
// of the ink without the rulings, which are the runs of the adaptive mask
// that an opening with a line a fifteenth of the page width long keeps,
// horizontally or vertically. The runs are cleared straight from the Otsu
// mask (exactly what subtracting the two opened masks gives), in time
// independent of the kernel length and without further full-size masks.
bool textMaskOfGrey(const cv::Mat& grey, cv::Mat& textMask)
{
    try {
        const int length = grey.cols / 15;
        if (length < 1)
            return false; // no ruling kernel fits
        cv::Mat bw;
        cv::adaptiveThreshold(~grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 15, -2);
        cv::Mat mask;
        cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        clearHorizontalRulings(bw, mask, length);
        clearVerticalRulings(bw, mask, length);
        textMask = mask;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool remove_ruling_lines(const cv::Mat& image, cv::Mat& textMask)
{
    cv::Mat grey;
    try {
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    } catch (...) {
        return false;
    }
    return textMaskOfGrey(grey, textMask);
}

namespace {

// Height of the letters: the median height of the mask's components, each
// weighted by its ink, so that thousands of tiny specks do not outvote the
// letters. Components too large to be letters (a dark border, a picture) are
// left out.
int letterHeight(const cv::Mat& stats, int rows, int cols)
{
    std::vector<std::pair<int, int>> heightAndInk;
    int64_t totalInk = 0;
    for (int i = 1; i < stats.rows; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (h > rows / 4 || w > cols / 2)
            continue;
        const int ink = stats.at<int>(i, cv::CC_STAT_AREA);
        heightAndInk.emplace_back(h, ink);
        totalInk += ink;
    }
    if (heightAndInk.empty())
        return 0;
    std::sort(heightAndInk.begin(), heightAndInk.end());
    int64_t seen = 0;
    for (const auto& [h, ink] : heightAndInk) {
        seen += ink;
        if (2 * seen >= totalInk)
            return h;
    }
    return heightAndInk.back().first;
}

// The runs of set pixels of a mask, row by row (a text mask is mostly
// empty, so there are far fewer runs than pixels). The line measure works
// on them alone: components, specks, the smear and the outlines.
struct Run
{
    int begin = 0; // first column
    int end = 0; // one past the last column
};

struct RunRows
{
    int cols = 0;
    int rows = 0;
    std::vector<Run> runs;
    // runs[rowStart[y], rowStart[y + 1]) lie in row y, left to right.
    std::vector<size_t> rowStart;
};

RunRows runsOf(const cv::Mat& mask)
{
    RunRows r;
    r.cols = mask.cols;
    r.rows = mask.rows;
    r.rowStart.reserve(size_t(mask.rows) + 1);
    for (int y = 0; y < mask.rows; ++y) {
        r.rowStart.push_back(r.runs.size());
        forEachRun(mask.ptr<uchar>(y), mask.cols, [&r](int begin, int end) { r.runs.push_back({begin, end}); });
    }
    r.rowStart.push_back(r.runs.size());
    return r;
}

// Union-find over runs; 32-bit indices keep it at half the memory (a page
// has far fewer than 2^32 runs).
uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t i)
{
    uint32_t root = i;
    while (parent[root] != root)
        root = parent[root];
    while (parent[i] != root) {
        const uint32_t next = parent[i];
        parent[i] = root;
        i = next;
    }
    return root;
}

void join(std::vector<uint32_t>& parent, uint32_t a, uint32_t b)
{
    a = findRoot(parent, a);
    b = findRoot(parent, b);
    if (a != b)
        parent[std::max(a, b)] = std::min(a, b);
}

// The 8-connected component of every run, numbered from 1 in the order of
// their first run; *count receives how many there are.
std::vector<int> componentsOf(const RunRows& r, int* count)
{
    // Runs of neighbouring rows touch, diagonals included, when they overlap
    // once each is widened by a pixel on either side.
    if (r.runs.size() >= size_t(std::numeric_limits<uint32_t>::max()))
        throw std::runtime_error("too many runs of ink.");
    std::vector<uint32_t> parent(r.runs.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = uint32_t(i);
    for (int y = 1; y < r.rows; ++y) {
        size_t above = r.rowStart[size_t(y) - 1];
        const size_t aboveEnd = r.rowStart[size_t(y)];
        for (size_t i = r.rowStart[size_t(y)]; i < r.rowStart[size_t(y) + 1]; ++i) {
            const Run run = r.runs[i];
            while (above < aboveEnd && r.runs[above].end < run.begin)
                ++above;
            for (size_t k = above; k < aboveEnd && r.runs[k].begin <= run.end; ++k)
                join(parent, uint32_t(i), uint32_t(k));
        }
    }
    // A root is the first run of its component.
    std::vector<int> label(r.runs.size(), 0);
    int n = 0;
    for (size_t i = 0; i < r.runs.size(); ++i) {
        const uint32_t root = findRoot(parent, uint32_t(i));
        label[i] = root == i ? ++n : label[root];
    }
    *count = n;
    return label;
}

// The components' statistics laid out as OpenCV's
// connectedComponentsWithStats gives them: row 0 the background, then one
// row per component (left, top, width, height, area).
cv::Mat componentStats(const RunRows& r, const std::vector<int>& label, int count)
{
    // The right and bottom edges are kept in the width and height columns
    // until the end; the top is set by a component's first run, which is
    // also its leftmost so far.
    cv::Mat stats(count + 1, cv::CC_STAT_MAX, CV_32S, cv::Scalar(-1));
    for (int y = 0; y < r.rows; ++y) {
        for (size_t i = r.rowStart[size_t(y)]; i < r.rowStart[size_t(y) + 1]; ++i) {
            const Run run = r.runs[i];
            int* row = stats.ptr<int>(label[i]);
            if (row[cv::CC_STAT_TOP] < 0) {
                row[cv::CC_STAT_LEFT] = run.begin;
                row[cv::CC_STAT_TOP] = y;
                row[cv::CC_STAT_WIDTH] = run.end - 1;
                row[cv::CC_STAT_AREA] = 0;
            }
            row[cv::CC_STAT_LEFT] = std::min(row[cv::CC_STAT_LEFT], run.begin);
            row[cv::CC_STAT_WIDTH] = std::max(row[cv::CC_STAT_WIDTH], run.end - 1);
            row[cv::CC_STAT_HEIGHT] = y;
            row[cv::CC_STAT_AREA] += run.end - run.begin;
        }
    }
    for (int c = 1; c <= count; ++c) {
        int* row = stats.ptr<int>(c);
        row[cv::CC_STAT_WIDTH] = row[cv::CC_STAT_WIDTH] - row[cv::CC_STAT_LEFT] + 1;
        row[cv::CC_STAT_HEIGHT] = row[cv::CC_STAT_HEIGHT] - row[cv::CC_STAT_TOP] + 1;
    }
    stats.row(0).setTo(cv::Scalar(0));
    return stats;
}

// The runs without specks: components smaller than a third of the letter
// height in both directions. Noise specks that the line smear chains
// together otherwise pass for long lines one to three pixels high and
// outnumber the real ones.
RunRows withoutSpecks(RunRows r)
{
    int count = 0;
    const std::vector<int> label = componentsOf(r, &count);
    const cv::Mat stats = componentStats(r, label, count);
    const int limit = letterHeight(stats, r.rows, r.cols) / 3;
    std::vector<uchar> speck(size_t(count) + 1, 0);
    for (int c = 1; c <= count; ++c) {
        const int* row = stats.ptr<int>(c);
        speck[size_t(c)] = row[cv::CC_STAT_WIDTH] < limit && row[cv::CC_STAT_HEIGHT] < limit;
    }
    // The runs kept move down in place.
    size_t kept = 0;
    for (int y = 0; y < r.rows; ++y) {
        const size_t first = r.rowStart[size_t(y)];
        const size_t end = r.rowStart[size_t(y) + 1];
        r.rowStart[size_t(y)] = kept;
        for (size_t i = first; i < end; ++i) {
            if (!speck[size_t(label[i])])
                r.runs[kept++] = r.runs[i];
        }
    }
    r.rowStart[size_t(r.rows)] = kept;
    r.runs.resize(kept);
    return r;
}

constexpr int kSmear = 35;

// The runs dilated along the rows by a 1 x kSmear rectangle (centred, the
// image's outside adding nothing): each run widened by kSmear / 2 on either
// side, within the image, and runs that then touch merged.
RunRows smeared(const RunRows& r)
{
    constexpr int reach = kSmear / 2;
    RunRows out;
    out.cols = r.cols;
    out.rows = r.rows;
    out.runs.reserve(r.runs.size());
    out.rowStart.reserve(r.rowStart.size());
    for (int y = 0; y < r.rows; ++y) {
        out.rowStart.push_back(out.runs.size());
        const size_t first = out.runs.size();
        for (size_t i = r.rowStart[size_t(y)]; i < r.rowStart[size_t(y) + 1]; ++i) {
            const Run wide{std::max(0, r.runs[i].begin - reach), std::min(r.cols, r.runs[i].end + reach)};
            if (out.runs.size() > first && out.runs.back().end >= wide.begin)
                out.runs.back().end = std::max(out.runs.back().end, wide.end);
            else
                out.runs.push_back(wide);
        }
    }
    out.rowStart.push_back(out.runs.size());
    return out;
}

// Pixels (x0 .. x1, y) of an outline.
struct OutlinePiece
{
    int y = 0;
    int x0 = 0;
    int x1 = 0;
};

// The outlines OpenCV's findContours (every contour, as a list) traces on
// the mask of the runs, as the sets of their pixels: the outline between a
// component (8-connected) and a region of the background around it or in
// it (4-connected, the image's outside joined to the region around) is
// every pixel of the component that has a pixel of that region above,
// below, left or right of it.
std::vector<std::vector<OutlinePiece>> outlinesOf(const RunRows& ones)
{
    int count = 0;
    const std::vector<int> component = componentsOf(ones, &count);

    // The background's runs, and the ones left and right of each run.
    constexpr size_t kOutside = std::numeric_limits<size_t>::max();
    RunRows zeros;
    zeros.cols = ones.cols;
    zeros.rows = ones.rows;
    zeros.rowStart.reserve(ones.rowStart.size());
    std::vector<size_t> leftZero(ones.runs.size()), rightZero(ones.runs.size());
    for (int y = 0; y < ones.rows; ++y) {
        zeros.rowStart.push_back(zeros.runs.size());
        int x = 0;
        for (size_t i = ones.rowStart[size_t(y)]; i < ones.rowStart[size_t(y) + 1]; ++i) {
            const Run run = ones.runs[i];
            if (run.begin > x) {
                zeros.runs.push_back({x, run.begin});
                leftZero[i] = zeros.runs.size() - 1;
            } else {
                leftZero[i] = kOutside; // at the left edge
            }
            if (i > ones.rowStart[size_t(y)])
                rightZero[i - 1] = leftZero[i];
            x = run.end;
        }
        const size_t last = ones.rowStart[size_t(y) + 1];
        if (x < ones.cols)
            zeros.runs.push_back({x, ones.cols});
        if (last > ones.rowStart[size_t(y)])
            rightZero[last - 1] = x < ones.cols ? zeros.runs.size() - 1 : kOutside;
    }
    zeros.rowStart.push_back(zeros.runs.size());

    // The background's regions: runs of neighbouring rows join when they
    // overlap; the outside is one more node, joined to every run on the
    // image's border.
    if (zeros.runs.size() >= size_t(std::numeric_limits<uint32_t>::max()))
        throw std::runtime_error("too many runs of paper.");
    const uint32_t outside = uint32_t(zeros.runs.size());
    std::vector<uint32_t> parent(zeros.runs.size() + 1);
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = uint32_t(i);
    for (int y = 0; y < zeros.rows; ++y) {
        const bool edgeRow = y == 0 || y == zeros.rows - 1;
        for (size_t i = zeros.rowStart[size_t(y)]; i < zeros.rowStart[size_t(y) + 1]; ++i) {
            if (edgeRow || zeros.runs[i].begin == 0 || zeros.runs[i].end == zeros.cols)
                join(parent, uint32_t(i), outside);
        }
        if (y == 0)
            continue;
        size_t above = zeros.rowStart[size_t(y) - 1];
        const size_t aboveEnd = zeros.rowStart[size_t(y)];
        for (size_t i = zeros.rowStart[size_t(y)]; i < zeros.rowStart[size_t(y) + 1]; ++i) {
            const Run run = zeros.runs[i];
            while (above < aboveEnd && zeros.runs[above].end <= run.begin)
                ++above;
            for (size_t k = above; k < aboveEnd && zeros.runs[k].begin < run.end; ++k)
                join(parent, uint32_t(i), uint32_t(k));
        }
    }
    const auto region = [&parent, outside](size_t zero) {
        return findRoot(parent, zero == kOutside ? outside : uint32_t(zero));
    };

    std::vector<std::vector<OutlinePiece>> outlines;
    std::unordered_map<uint64_t, size_t> outlineOf;
    const auto add = [&](uint32_t zeroRegion, int c, int y, int x0, int x1) {
        const uint64_t key = (uint64_t(zeroRegion) << 32) | uint64_t(uint32_t(c));
        const auto [at, added] = outlineOf.emplace(key, outlines.size());
        if (added)
            outlines.emplace_back();
        outlines[at->second].push_back({y, x0, x1});
    };
    // The background above (dy -1) or below (dy 1) the run: the parts of
    // the run under or over each of its runs there.
    const auto addAcross = [&](size_t i, int y, int dy) {
        const Run run = ones.runs[i];
        const int c = component[i];
        const int other = y + dy;
        if (other < 0 || other >= ones.rows) {
            add(region(kOutside), c, y, run.begin, run.end - 1);
            return;
        }
        size_t k = zeros.rowStart[size_t(other)];
        const size_t end = zeros.rowStart[size_t(other) + 1];
        while (k < end && zeros.runs[k].end <= run.begin)
            ++k;
        for (; k < end && zeros.runs[k].begin < run.end; ++k)
            add(region(k), c, y, std::max(run.begin, zeros.runs[k].begin),
                std::min(run.end, zeros.runs[k].end) - 1);
    };
    for (int y = 0; y < ones.rows; ++y) {
        for (size_t i = ones.rowStart[size_t(y)]; i < ones.rowStart[size_t(y) + 1]; ++i) {
            const Run run = ones.runs[i];
            add(region(leftZero[i]), component[i], y, run.begin, run.begin);
            add(region(rightZero[i]), component[i], y, run.end - 1, run.end - 1);
            addAcross(i, y, -1);
            addAcross(i, y, 1);
        }
    }
    return outlines;
}

// The extent of one smeared blob: its width, and its height once the page's
// slope is taken out (y - x * slope), for every candidate slope.
struct BlobExtent
{
    int width = 0;
    std::vector<float> heights;
};

// The extents of the outlines. y - x * slope, computed in float, never
// rises (or never falls) along x, so the ends of each piece hold its
// extremes.
std::vector<BlobExtent> blobExtents(const std::vector<std::vector<OutlinePiece>>& outlines,
                                    const std::vector<float>& slopes)
{
    std::vector<BlobExtent> blobs;
    blobs.reserve(outlines.size());
    std::vector<float> low(slopes.size()), high(slopes.size());
    for (const auto& outline : outlines) {
        if (outline.empty())
            continue;
        int minX = outline[0].x0, maxX = minX;
        std::fill(low.begin(), low.end(), std::numeric_limits<float>::max());
        std::fill(high.begin(), high.end(), std::numeric_limits<float>::lowest());
        for (const OutlinePiece& piece : outline) {
            minX = std::min(minX, piece.x0);
            maxX = std::max(maxX, piece.x1);
            for (size_t k = 0; k < slopes.size(); ++k) {
                const float a = float(piece.y) - float(piece.x0) * slopes[k];
                const float b = float(piece.y) - float(piece.x1) * slopes[k];
                low[k] = std::min(low[k], std::min(a, b));
                high[k] = std::max(high[k], std::max(a, b));
            }
        }
        BlobExtent blob;
        blob.width = maxX - minX;
        blob.heights.resize(slopes.size());
        for (size_t k = 0; k < slopes.size(); ++k)
            blob.heights[k] = high[k] - low[k];
        blobs.push_back(std::move(blob));
    }
    return blobs;
}

// The median of the line heights at one candidate slope, or 0 when no blob
// is a line. A blob is a line when it is at least five times wider than high;
// the smear widens every blob by kSmear - 1 pixels, which alone made the dot
// of an i or j (or a full stop) "five times wider than high" and outnumbered
// the real lines on ordinary text, so the width must hold without the smear.
int medianLineHeight(const std::vector<BlobExtent>& blobs, size_t candidate)
{
    std::vector<int> heights;
    for (const BlobExtent& blob : blobs) {
        const int h = int(std::lround(blob.heights[candidate]));
        if (h != 0 && blob.width - (kSmear - 1) >= 5 * h)
            heights.push_back(h);
    }
    if (heights.empty())
        return 0;
    std::sort(heights.begin(), heights.end());
    const size_t n = heights.size();
    if (n % 2 == 1)
        return heights[n / 2];
    return (heights[n / 2 - 1] + heights[n / 2]) / 2;
}

// The candidate of the lowest non-zero median among the given ones.
size_t lowestMedian(const std::vector<BlobExtent>& blobs, size_t first, size_t last, int* median)
{
    size_t best = first;
    *median = 0;
    for (size_t k = first; k <= last; ++k) {
        const int m = medianLineHeight(blobs, k);
        if (m != 0 && (*median == 0 || m < *median)) {
            *median = m;
            best = k;
        }
    }
    return best;
}

std::vector<float> slopesAround(double centreDegrees, double stepDegrees, int stepsEachSide)
{
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    std::vector<float> slopes;
    for (int i = -stepsEachSide; i <= stepsEachSide; ++i)
        slopes.push_back(float(std::tan((centreDegrees + i * stepDegrees) * kDegree)));
    return slopes;
}

// The median line height of the smeared outlines (median_textline_height).
int lineHeightOfOutlines(const std::vector<std::vector<OutlinePiece>>& contours)
{
    // The bounding extent of a line on a page laid crooked on the scanner
    // is taller than the line by its width times the slope; a long line at
    // 2 degrees measures more than twice its height. The lines are measured
    // at the slope that makes them thinnest: first in quarter degrees up to
    // 3 degrees either way, then in fortieths around the best. A level page
    // is measured level unless a slope thins its lines by 3 % or more, so
    // that clean pages keep exactly their former measure.
    constexpr double kCoarseStep = 0.25;
    constexpr int kCoarseSteps = 12;
    const std::vector<float> coarse = slopesAround(0.0, kCoarseStep, kCoarseSteps);
    const std::vector<BlobExtent> blobs = blobExtents(contours, coarse);
    const int level = medianLineHeight(blobs, size_t(kCoarseSteps));
    int best = 0;
    const size_t coarseBest = lowestMedian(blobs, 0, coarse.size() - 1, &best);
    if (level == 0 || best == 0 || best * 100 > level * 97)
        return level;

    constexpr int kFineSteps = 10;
    const double centre = (double(coarseBest) - kCoarseSteps) * kCoarseStep;
    const std::vector<float> fine = slopesAround(centre, kCoarseStep / kFineSteps, kFineSteps);
    const std::vector<BlobExtent> fineBlobs = blobExtents(contours, fine);
    int fineBest = 0;
    lowestMedian(fineBlobs, 0, fine.size() - 1, &fineBest);
    return fineBest != 0 ? std::min(fineBest, best) : best;
}

// median_textline_height of a mask that is not needed afterwards: it is
// released as soon as its runs are taken.
int consumeTextlineHeight(cv::Mat& mask)
{
    if (mask.empty())
        return 0;
    RunRows runs = runsOf(mask);
    mask.release();
    const RunRows lines = smeared(withoutSpecks(std::move(runs)));
    return lineHeightOfOutlines(outlinesOf(lines));
}

// The page's text-line height, measured on its grey image (see
// median_textline_height). grey is released here as soon as the mask is made.
int measureLineHeight(cv::Mat grey)
{
    cv::Mat textMask;
    textMaskOfGrey(grey, textMask);
    grey.release();
    return consumeTextlineHeight(textMask);
}

// Pages from this size on are decoded a second time for the rescaling
// instead of being kept while their lines are measured: the measuring masks
// then have the memory to themselves, at the cost of a second decode.
constexpr int64_t kRereadPixels = int64_t(16) * 1024 * 1024;

} // namespace

int median_textline_height(const cv::Mat& mask)
{
    // A mask left empty by a failed remove_ruling_lines (an image narrower
    // than 15 pixels has no ruling kernel) has no lines to measure.
    if (mask.empty())
        return 0;
    const RunRows lines = smeared(withoutSpecks(runsOf(mask)));
    return lineHeightOfOutlines(outlinesOf(lines));
}

bool image_file_truncated(const char* path)
{
    if (!path)
        return false;
    const FileKind kind = fileKind(path);
    if (kind == FileKind::Other)
        return false;
    FilePtr file = openFile(path);
    if (!file)
        return false;
    return kind == FileKind::Jpeg ? jpegTruncated(file.get()) : pngTruncated(file.get());
}

namespace {

// Whether the letters of the (upright) page line up in text lines, as the
// skew measure finds them; taken from the upright step when it measured the
// page as it is now (not turned since), else measured here. Only pages
// whose lines would be scaled up ask: the answer keeps a photo's specks and
// texture from being enlarged into letters.
bool showsTextLines(const cv::Mat& page, const UprightOutcome& upright)
{
    if (upright.linesMeasured && upright.quarterTurns == 0)
        return upright.linesFound;
    bool confident = false;
    measure_page_skew(greyPage(page), &confident);
    return confident;
}

// Turns and straightens the decoded page when asked; true when the page
// changed (it can then no longer be read again from the file).
bool uprightPage(cv::Mat& page, const UprightRequest* upright, WorkingImageReport& r)
{
    if (!upright)
        return false;
    r.upright = make_page_upright(page, *upright);
    return r.upright.quarterTurns != 0 || r.upright.skewDegrees != 0.0;
}

// The page as the user sees it (the source turned upright, at its stored
// size) and the working image made of it.
void fillGeometry(WorkingImageReport& r)
{
    const bool across = r.upright.quarterTurns % 2 == 1;
    r.geometry.quarterTurns = r.upright.quarterTurns;
    r.geometry.skewDegrees = r.upright.skewDegrees;
    r.geometry.pageWidth = across ? r.height0 : r.width0;
    r.geometry.pageHeight = across ? r.width0 : r.height0;
    r.geometry.workWidth = r.width;
    r.geometry.workHeight = r.height;
}

} // namespace

bool make_working_image(const char* srcPath, const char* dstPath, bool toGray, bool binarize, int reduceBy,
                        WorkingImageReport* report, const UprightRequest* upright, PixPtr* asRead)
{
    WorkingImageReport local;
    WorkingImageReport& r = report ? *report : local;
    r = WorkingImageReport();
    if (asRead)
        asRead->reset();
    reduceBy = std::max(1, reduceBy);
    try {
        if (!srcPath || !dstPath) {
            r.failure = WorkingImageReport::Unreadable;
            r.detail = "no path given.";
            return false;
        }
        r.truncated = image_file_truncated(srcPath);
        cv::Mat image = readPage(srcPath, reduceBy);
        // imread reports an unreadable file with an empty image, not an
        // exception; fail here rather than in the first operation on it.
        if (image.empty()) {
            r.failure = WorkingImageReport::Unreadable;
            r.detail = "imread failed.";
            return false;
        }
        // A page without colour is worked on, and written, as one grey
        // channel: the engine reads it exactly as the same page in colour
        // (it makes grey of colour itself), at a third of the cost of
        // scaling, writing and reading it.
        greyIfColourless(image);
        r.reducedBy = reduceBy;
        const int width0 = image.cols;
        const int height0 = image.rows;
        r.width0 = int(std::min<int64_t>(int64_t(width0) * reduceBy, std::numeric_limits<int>::max()));
        r.height0 = int(std::min<int64_t>(int64_t(height0) * reduceBy, std::numeric_limits<int>::max()));

        // The mask is measured on the unscaled page (its grey image, which
        // is what remove_ruling_lines makes of the colour page). A very
        // large page is let go meanwhile and read again afterwards (unless
        // it was turned or straightened: the file no longer holds it).
        double darkest = 0.0, lightest = 0.0;
        if (image.channels() == 1)
            cv::minMaxLoc(image, &darkest, &lightest);
        r.blank = image.channels() == 1 && lightest - darkest <= 2.0;
        const bool changed = !r.blank && uprightPage(image, upright, r);
        const bool reread = !changed && !r.blank && int64_t(width0) * height0 >= kRereadPixels;
        cv::Mat grey = greyPage(image);
        if (reread)
            image.release();
        const int lineHeight = r.blank ? 0 : measureLineHeight(std::move(grey));
        if (reread) {
            image = readPage(srcPath, reduceBy);
            greyIfColourless(image);
            if (image.cols != width0 || image.rows != height0)
                throw std::runtime_error("the image changed while it was read.");
        }
        bool scaled = false;
        if (lineHeight != 0)
            scaled = rescaleToLineHeight(image, curved_line_height(image, lineHeight).heightToScaleBy,
                                         lineHeight >= kMinLineHeight || showsTextLines(image, r.upright));
        // Lines of 20 to 30 pixels (and low lines of a page without text
        // lines) keep their size; an 8-bit PNG page of such lines
        // that is neither turned nor straightened is what the engine reads
        // from the file itself, without the working image's JPEG round trip.
        const FileKind kind = fileKind(srcPath);
        const PngLayout png = kind == FileKind::Png ? pngLayout(srcPath) : PngLayout();
        r.sourceAsIs = kind == FileKind::Png && !changed && !scaled && reduceBy == 1 && !r.truncated && !toGray
                       && !binarize && lineHeight != 0 && lineHeight < kTargetLineHeight && storedAsDecoded(png);
        if (r.sourceAsIs && asRead) {
            // The caller hands the page to the engine itself: nothing to
            // write, nothing to decode again.
            *asRead = pixAsRead(image, png);
            if (*asRead) {
                r.handedOver = true;
                r.width = image.cols;
                r.height = image.rows;
                fillGeometry(r);
                return true;
            }
        }

        if (image.channels() >= 3 && (toGray || binarize))
            cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
        if (binarize)
            cv::threshold(image, image, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);

        if (!cv::imwrite(dstPath, image, {cv::IMWRITE_JPEG_QUALITY, 100})) {
            r.failure = WorkingImageReport::NotWritten;
            r.detail = "imwrite failed.";
            return false;
        }
        r.width = image.cols;
        r.height = image.rows;
        fillGeometry(r);
        return true;
    } catch (const std::exception& e) {
        // cv::Exception derives from std::exception; its what() is the
        // library's full message.
        r.failure = WorkingImageReport::Processing;
        r.detail = e.what();
    } catch (...) {
        r.failure = WorkingImageReport::Processing;
        r.detail.clear();
    }
    return false;
}

bool working_size_with_30_pixel_lines(const char* srcPath, int* width, int* height)
{
    try {
        if (!srcPath || !width || !height)
            return false;
        cv::Mat image = readPage(srcPath);
        if (image.empty())
            return false;
        greyIfColourless(image);
        const int width0 = image.cols;
        const int height0 = image.rows;
        const int lineHeight = measureLineHeight(greyPage(image));
        image.release();
        *width = width0;
        *height = height0;
        if (lineHeight == 0)
            return true;
        const float longSide = float(std::max(width0, height0));
        const int target = std::clamp(int(longSide * (kTargetLineHeight / float(lineHeight))), kMinLongSide,
                                      kMaxLongSide);
        if (width0 > height0) {
            *width = target;
            *height = int(int64_t(height0) * target / width0);
        } else {
            *width = int(int64_t(width0) * target / height0);
            *height = target;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool tesseract_transimg(const char* srcPath, const char* dstPath, bool toGray, bool binarize,
                        std::string* err, std::string* info)
{
    WorkingImageReport report;
    if (!make_working_image(srcPath, dstPath, toGray, binarize, 1, &report)) {
        if (err)
            *err = std::string("tesseract_transimg failed.") + report.detail;
        return false;
    }
    if (info)
        *info = formatString("(%d,%d)->(%d,%d)", report.width0, report.height0, report.width, report.height);
    return true;
}
