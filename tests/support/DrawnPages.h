#pragma once

// Pages of known words drawn with QPainter, and the damage a scanner or an
// export does to them: skew, Gaussian noise, specks, a dark border, low
// contrast, a transparent background. Shared by the recognition-quality tests
// and the quality benchmark. Every random choice comes from a seed, so a page
// is the same in every run.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <random>

namespace drawnpages {

// Ordinary words Tesseract's English model knows, so that a clean page reads
// without errors and every error counted comes from the damage.
inline const QStringList& vocabulary()
{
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

// lineCount lines of wordsPerLine words picked from the vocabulary.
inline QStringList randomLines(int lineCount, int wordsPerLine, unsigned seed)
{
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

struct PageStyle
{
    int width = 1600;
    int height = 1200;
    QString family = QStringLiteral("DejaVu Sans");
    int pixelSize = 32;       // letter size in pixels
    double lineSpacing = 1.8; // baseline distance in letter sizes
    int margin = 100;
    double skewDegrees = 0.0; // positive turns the text clockwise
    int ink = 0;              // grey of the letters
    int paper = 255;          // grey of the page
    int dotsPerInch = 300;
};

// The lines drawn in one grey page. The page is skewed by drawing the text
// turned about the page's centre, as a page laid crooked on a scanner is.
inline QImage drawPage(const QStringList& lines, const PageStyle& style = PageStyle())
{
    QImage page(style.width, style.height, QImage::Format_Grayscale8);
    page.fill(QColor(style.paper, style.paper, style.paper));
    const int dotsPerMeter = int(std::lround(style.dotsPerInch / 0.0254));
    page.setDotsPerMeterX(dotsPerMeter);
    page.setDotsPerMeterY(dotsPerMeter);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(style.width / 2.0, style.height / 2.0);
    p.rotate(style.skewDegrees);
    p.translate(-style.width / 2.0, -style.height / 2.0);
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    p.setFont(font);
    p.setPen(QColor(style.ink, style.ink, style.ink));
    const double step = style.pixelSize * style.lineSpacing;
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QPointF(style.margin, style.margin + style.pixelSize + step * i), lines.at(i));
    p.end();
    return page;
}

// Adds Gaussian noise of standard deviation sigma to every pixel of a grey page.
inline void addNoise(QImage& page, double sigma, unsigned seed)
{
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

// Sprinkles count dark specks, 1 to maxSize pixels across, over a grey page,
// as dust on a scanner glass leaves them.
inline void addSpecks(QImage& page, int count, unsigned seed, int maxSize = 4)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> px(0, page.width() - 1);
    std::uniform_int_distribution<int> py(0, page.height() - 1);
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

// A dark scanner border: the page sits inside a frame of thickness pixels
// that fades from dark grey at the edge of the image.
inline void addDarkBorder(QImage& page, int thickness, int dark = 40)
{
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const int edge = std::min({x, y, page.width() - 1 - x, page.height() - 1 - y});
            if (edge < thickness)
                row[x] = uchar(std::min<int>(row[x], dark + (edge * 30) / std::max(1, thickness)));
        }
    }
}

// Dark letters on a fully transparent black background, as drawing and
// screenshot tools export them: ARGB with alpha taken from the ink.
inline QImage transparentCopy(const QImage& greyPage)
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

} // namespace drawnpages
