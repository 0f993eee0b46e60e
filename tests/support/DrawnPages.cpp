/*
 * Draws synthetic pages and degrades them for image tests. Text pages come either from Qt painting
 * (drawPage with a PageStyle, textLinesPage with a fixed font and spacing) or from OpenCV drawing
 * (hersheyPage, barPage). randomLines fills them with words taken from a fixed list under a seed.
 * addNoise, addSpecks and addDarkBorder change a page in place, and transparentCopy turns a grey
 * page into black ink whose opacity follows its darkness.
 */
#include "DrawnPages.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

namespace drawnpages {

const QStringList& vocabulary()
{
    // Built once, on the first call; randomLines picks by index, so this order decides which words
    // a seed produces.
    static const QStringList words = {
        "account", "amount", "balance", "bridge", "coffee", "company", "contract", "customer",
        "delivery", "document", "evening", "example", "garden", "general", "history", "invoice",
        "island", "letter", "market", "meeting", "morning", "number", "office", "order", "paper",
        "payment", "people", "period", "picture", "price", "product", "quality", "question",
        "record", "report", "river", "school", "season", "service", "station", "street", "summer",
        "system", "table", "total", "travel", "value", "village", "water", "window", "winter",
        "yellow", "42", "2026", "the", "and", "of", "to", "in", "with", "from", "after"};
    return words;
}

QStringList randomLines(int lineCount, int wordsPerLine, unsigned seed)
{
    // The seeded engine makes one seed give the same lines on every run of one build; picks are
    // independent, so a word may repeat.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, vocabulary().size() - 1);
    QStringList lines;
    for (int l = 0; l < lineCount; ++l) {
        QStringList words;
        for (int w = 0; w < wordsPerLine; ++w)
            words << vocabulary().at(pick(random));
        lines << words.join(QLatin1Char(' '));
    }
    return lines;
}

PageStyle printedLetterStyle()
{
    PageStyle style;
    style.width = 2480;
    style.height = 3508;
    style.pixelSize = 42;
    // 2480 x 3508 pixels is A4 at 300 dpi; 42-pixel letters sit on a 75-pixel line step inside a
    // 240-pixel (0.8 inch) margin.
    style.lineSpacing = 75.0 / 42.0;
    style.margin = 240;
    style.dotsPerInch = 300;
    return style;
}

QImage drawPage(const QStringList& lines, const PageStyle& style)
{
    QImage page(style.width, style.height, QImage::Format_Grayscale8);
    page.fill(QColor(style.paper, style.paper, style.paper));
    // Converts dots per inch to dots per metre for QImage: 300 / 0.0254 = 11811.02, rounded to
    // 11811.
    const int dotsPerMeter = int(std::lround(style.dotsPerInch / 0.0254));
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Rotating about the page centre (move there, rotate, move back) tilts the text by skewDegrees
    // without swinging it toward a corner.
    p.translate(style.width / 2.0, style.height / 2.0);
    p.rotate(style.skewDegrees);
    p.translate(-style.width / 2.0, -style.height / 2.0);
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    p.setFont(font);
    p.setPen(QColor(style.ink, style.ink, style.ink));
    // The first baseline sits one pixelSize below the top margin, then one step lower per line; in
    // the letter style step = 42 * 75 / 42 = 75, giving baselines at 282, 357, 432 and so on.
    const double step = style.pixelSize * style.lineSpacing;
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(style.margin, style.margin + style.pixelSize + step * i), lines.at(i));
    p.end();
    return page;
}

QImage textLinesPage(const QStringList& lines, int width)
{
    // The height is 160 plus 90 per line, and line i's baseline is at 110 + 90i, leaving 140
    // pixels below the last baseline.
    QImage page(width, 160 + 90 * lines.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(60, 110 + 90 * i, lines.at(i));
    p.end();
    return page;
}

void addNoise(QImage& page, double sigma, unsigned seed)
{
    // A non-positive sigma leaves the page as it is; std::normal_distribution requires a positive
    // standard deviation.
    if (sigma <= 0.0)
        return;
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = uchar(std::clamp(int(std::lround(row[x] + noise(random))), 0, 255));
    }
}

void addSpecks(QImage& page, int count, unsigned seed, int maxSize)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> px(0, page.width() - 1);
    std::uniform_int_distribution<int> py(0, page.height() - 1);
    // Speck sizes run from 1 to maxSize, and stay at least 1 when maxSize is 0 or less; tones of
    // 0..90 keep every speck dark.
    std::uniform_int_distribution<int> size(1, std::max(1, maxSize));
    std::uniform_int_distribution<int> tone(0, 90);
    QPainter p(&page);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const int s = size(random);
        const int t = tone(random);
        p.setBrush(QColor(t, t, t));
        p.drawEllipse(QRectF(px(random), py(random), s, s));
    }
}

void addDarkBorder(QImage& page, int thickness, int dark)
{
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            // edge is the distance to the nearest side. Inside the band a pixel is capped at dark
            // + 30 * edge / thickness, so the border fades lighter inward, and std::min never
            // lightens ink; with thickness 10 and dark 20, a pixel at edge 5 is capped at 35.
            const int edge = std::min({x, y, page.width() - 1 - x, page.height() - 1 - y});
            if (edge < thickness)
                row[x] = uchar(std::min<int>(row[x], dark + (edge * 30) / std::max(1, thickness)));
        }
    }
}

QImage transparentCopy(const QImage& greyPage)
{
    QImage out(greyPage.size(), QImage::Format_ARGB32);
    for (int y = 0; y < greyPage.height(); ++y) {
        const uchar* src = greyPage.constScanLine(y);
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < greyPage.width(); ++x)
            dst[x] = qRgba(0, 0, 0, 255 - src[x]);
    }
    return out;
}

cv::Mat barPage(int width, int height, int barHeight, const cv::Scalar& ink)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    const int margin = width / 10;
    // Rows of 40-pixel-wide bars on a 52-pixel pitch (12-pixel gaps) repeat every three bar
    // heights and stay inside a margin of a tenth of the width.
    for (int y = margin; y + barHeight < height - margin; y += 3 * barHeight) {
        for (int x = margin; x + 40 < width - margin; x += 52)
            cv::rectangle(page, cv::Rect(x, y, 40, barHeight), ink, cv::FILLED);
    }
    return page;
}

cv::Mat hersheyPage(const std::vector<std::string>& lines, int width, int lineStep)
{
    // The 120 spare pixels leave room above the first baseline at 90 and below the last line.
    const int height = int(lines.size()) * lineStep + 120;
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    for (size_t i = 0; i < lines.size(); ++i) {
        cv::putText(page, lines[i], cv::Point(60, 90 + int(i) * lineStep), cv::FONT_HERSHEY_SIMPLEX, 1.4,
                    cv::Scalar(0, 0, 0), 3, cv::LINE_AA);
    }
    return page;
}

} // namespace drawnpages
