#pragma once

// Pages drawn for the tests and benchmarks, every random choice taken from a
// seed so that a page is the same in every run:
// - pages of known words drawn with QPainter, and the damage a scanner or an
//   export does to them (skew, Gaussian noise, specks, a dark border, low
//   contrast, a transparent background);
// - pages drawn with OpenCV whose line heights are exactly known: bars of
//   dashes, and lines in OpenCV's own Hershey font.

#include <QImage>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace drawnpages {

// Ordinary words Tesseract's English model knows, so that a clean page reads
// without errors and every error counted comes from the damage.
const QStringList& vocabulary();

// lineCount lines of wordsPerLine words picked from the vocabulary.
QStringList randomLines(int lineCount, int wordsPerLine, unsigned seed);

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

// A4 at 300 dpi with 10-point letters (42 pixels, 75 pixels from line to
// line), as the scan of a printed letter gives.
PageStyle printedLetterStyle();

// The lines drawn in one grey page. The page is skewed by drawing the text
// turned about the page's centre, as a page laid crooked on a scanner is.
QImage drawPage(const QStringList& lines, const PageStyle& style = PageStyle());

// The lines in black on a white RGB page, width pixels wide, 40-pixel
// letters 90 pixels apart, the first baseline 110 pixels down.
QImage textLinesPage(const QStringList& lines, int width = 1200);

// Adds Gaussian noise of standard deviation sigma to every pixel of a grey page.
void addNoise(QImage& page, double sigma, unsigned seed);

// Sprinkles count dark specks, 1 to maxSize pixels across, over a grey page,
// as dust on a scanner glass leaves them.
void addSpecks(QImage& page, int count, unsigned seed, int maxSize = 4);

// A dark scanner border: the page sits inside a frame of thickness pixels
// that fades from dark grey at the edge of the image.
void addDarkBorder(QImage& page, int thickness, int dark = 40);

// Dark letters on a fully transparent black background, as drawing and
// screenshot tools export them: ARGB with alpha taken from the ink.
QImage transparentCopy(const QImage& greyPage);

// White BGR page with dashed bars: every bar is barHeight pixel rows high,
// made of 40-pixel dashes 12 pixels apart (a 35-pixel dilation merges them
// into one line, and no dash is long enough to pass for a table ruling). The
// text mask measures each bar as barHeight - 1 high.
cv::Mat barPage(int width, int height, int barHeight, const cv::Scalar& ink = cv::Scalar(0, 0, 0));

// White BGR page with one line of text per entry, drawn in OpenCV's Hershey
// simplex font with letters about 34 pixels high.
cv::Mat hersheyPage(const std::vector<std::string>& lines, int width = 1400, int lineStep = 90);

} // namespace drawnpages
