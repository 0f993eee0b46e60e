#include "PageUpright.h"

#include "TesseractHandles.h"

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// The reduced copies the measures work on are at most this long.
// At 1800, 10-point print on A4 at 300 dpi has letters of
// kMinMeasureLetter at the first try (at 1600 they were reduced twice).
constexpr int kMeasureLongSide = 1800;
// Letters below this height in the reduced copy are too small to measure;
// the copy is then reduced less.
constexpr int kMinMeasureLetter = 12;
// The orientation copy's letters are scaled to about this height: the
// detection takes letters from 10 pixels up and costs with the area.
constexpr int kOrientationLetter = 20;
// Fewer letters than this give no orientation.
constexpr int kMinLetters = 40;
// The orientation copy is cut to a band of at most this many pixels (the
// inkiest rows), which holds a few hundred letters: the detection samples
// no more than that, and its cost grows with the area.
constexpr int64_t kOrientationPixels = 600 * 1000;
// When the lines look upside down, the detection is asked on a band of this
// many pixels first (a few lines, at half the cost): it must agree before
// the page is turned (the look of the lines is that of Latin letters; other
// scripts, or capitals with commas, can look upside down when upright).
constexpr int64_t kConfirmPixels = 250 * 1000;
// Tesseract's orientation confidence from which a turn is made. Upright
// pages of every drawn kind measured below 1 for a wrong answer; turned
// text pages measure 5 and more.
constexpr float kMinTurnConfidence = 3.0f;
// The skew measure: ±15 degrees in half degrees, then in twentieths around
// the best, on at most kSkewPoints ink pixels.
constexpr double kMaxSkew = 15.0;
constexpr double kCoarseStep = 0.5;
constexpr double kFineStep = 0.05;
constexpr size_t kSkewPoints = 80000;
// The best slope's projection must be this much sharper than the median
// slope's to count; text lines give 2 and more, pictures about 1.
constexpr double kMinSkewPeak = 1.3;
// Lines whose ascenders hold this many times the ink of their descenders
// read upright without asking the orientation detection (drawn upright
// English text measured 1.7 to 2.3, upside down 0.4 to 0.6; text without
// either, such as capitals alone, is left to the detection).
constexpr double kMinAscenderRatio = 1.4;
// ... over at least this many lines: on a few lines the words decide (a
// few lines rich in descenders, upside down, look upright), so short pages
// always go to the detection.
constexpr int kMinUprightLines = 10;
// Pages straighter than this are left as they are.
constexpr double kMinStraighten = 0.5;

// CPU time of the calling thread in milliseconds.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The band of rows (the whole width) of at most maxRows rows that holds the
// most ink of the mask, as [first, first + rows).
std::pair<int, int> inkiestBand(const cv::Mat& mask, int maxRows)
{
    if (maxRows >= mask.rows)
        return {0, mask.rows};
    std::vector<int64_t> sums(size_t(mask.rows) + 1, 0);
    for (int y = 0; y < mask.rows; ++y)
        sums[size_t(y) + 1] = sums[size_t(y)] + cv::countNonZero(mask.row(y));
    int best = 0;
    int64_t most = -1;
    for (int y = 0; y + maxRows <= mask.rows; ++y) {
        const int64_t ink = sums[size_t(y + maxRows)] - sums[size_t(y)];
        if (ink > most) {
            most = ink;
            best = y;
        }
    }
    return {best, maxRows};
}

// A reduced copy of the page with its letters only (white on black), and
// what it took to make it.
struct LetterMask
{
    cv::Mat mask;
    // The copy's size over the page's.
    double scale = 1.0;
    // Typical letter size in the copy (the median of the larger side of the
    // letter-sized components, weighted by ink), 0 when there are none.
    int letter = 0;
    int letters = 0;
};

// Letter size: the ink-weighted median of the components' larger side,
// leaving out what is too large to be a letter (a frame, a ruled table, a
// picture).
int letterSize(const cv::Mat& stats, int rows, int cols, int* count)
{
    std::vector<std::pair<int, int>> sizeAndInk;
    int64_t total = 0;
    for (int i = 1; i < stats.rows; ++i) {
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (h > rows / 8 || w > cols / 8 || std::max(w, h) < 3)
            continue;
        const int ink = stats.at<int>(i, cv::CC_STAT_AREA);
        sizeAndInk.emplace_back(std::max(w, h), ink);
        total += ink;
    }
    *count = int(sizeAndInk.size());
    if (sizeAndInk.empty())
        return 0;
    std::sort(sizeAndInk.begin(), sizeAndInk.end());
    int64_t seen = 0;
    for (const auto& [size, ink] : sizeAndInk) {
        seen += ink;
        if (2 * seen >= total)
            return size;
    }
    return sizeAndInk.back().first;
}

cv::Mat reduced(const cv::Mat& grey, double scale)
{
    if (scale >= 0.999)
        return grey;
    cv::Mat small;
    const cv::Size size(std::max(1, int(std::lround(grey.cols * scale))), std::max(1, int(std::lround(grey.rows * scale))));
    cv::resize(grey, small, size, 0, 0, cv::INTER_AREA);
    return small;
}

// The letters of a grey page in a copy at most kMeasureLongSide long, unless
// that would make them smaller than kMinMeasureLetter.
LetterMask letterMask(const cv::Mat& grey)
{
    LetterMask out;
    const int longSide = std::max(grey.cols, grey.rows);
    if (longSide < 16)
        return out;
    double scale = std::min(1.0, double(kMeasureLongSide) / longSide);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const cv::Mat small = reduced(grey, scale);
        cv::Mat mask;
        cv::threshold(small, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
        int count = 0;
        const int letter = letterSize(stats, mask.rows, mask.cols, &count);
        if (attempt == 0 && scale < 1.0 && letter > 0 && letter < kMinMeasureLetter) {
            scale = std::min(1.0, scale * double(kMinMeasureLetter) / letter);
            continue;
        }
        // Keep letter-sized components: no specks, no rulings or pictures.
        std::vector<uchar> keep(size_t(n), 0);
        const int smallest = std::max(2, letter / 4);
        const int largest = std::max(4, letter * 4);
        int kept = 0;
        for (int i = 1; i < n; ++i) {
            const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
            const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            if (std::max(w, h) >= smallest && std::max(w, h) <= largest) {
                keep[size_t(i)] = 255;
                ++kept;
            }
        }
        for (int y = 0; y < mask.rows; ++y) {
            const int* label = labels.ptr<int>(y);
            uchar* m = mask.ptr<uchar>(y);
            for (int x = 0; x < mask.cols; ++x)
                m[x] = keep[size_t(label[x])];
        }
        out.mask = mask;
        out.scale = scale;
        out.letter = letter;
        out.letters = kept;
        break;
    }
    return out;
}

// Sharpness of the projection of the ink points along a slope (y - x * slope):
// the sum of the squared counts of its one-pixel bins, which is highest when
// the lines fall into the fewest bins.
double projectionScore(const std::vector<cv::Point>& points, int cols, int rows, double slope,
                       std::vector<int>& bins)
{
    const double reach = std::abs(slope) * cols;
    const int offset = int(std::ceil(reach)) + 1;
    bins.assign(size_t(rows + 2 * offset + 2), 0);
    for (const cv::Point& p : points) {
        const int b = int(std::lround(p.y - p.x * slope)) + offset;
        ++bins[size_t(b)];
    }
    double score = 0.0;
    for (int c : bins)
        score += double(c) * c;
    return score;
}

// The orientation engine of this thread: loading its data costs more than
// a detection, so each worker keeps one (engines share nothing between
// threads). Made again when another data folder is asked for.
tesseract::TessBaseAPI* orientationEngine(const char* tdataPath)
{
    thread_local TessBaseApiPtr engine;
    thread_local std::string loadedFrom;
    if (engine && loadedFrom == tdataPath)
        return engine.get();
    engine.reset();
    loadedFrom.clear();
    TessBaseApiPtr fresh(new tesseract::TessBaseAPI());
    if (fresh->Init(tdataPath, "osd", tesseract::OEM_DEFAULT, nullptr, 0, nullptr, nullptr, false) < 0)
        return nullptr;
    engine = std::move(fresh);
    loadedFrom = tdataPath;
    return engine.get();
}

bool fileExists(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return bool(file);
}

} // namespace

void turn_quarters(cv::Mat& image, int quarterTurns)
{
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1:
        cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE);
        break;
    case 2:
        cv::rotate(image, image, cv::ROTATE_180);
        break;
    case 3:
        cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        break;
    }
}

void straighten_page(cv::Mat& image, double degrees)
{
    if (image.empty() || degrees == 0.0)
        return;
    const cv::Point2f centre(float(image.cols - 1) / 2.0f, float(image.rows - 1) / 2.0f);
    const cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
    cv::Mat out;
    // Linear interpolation: the engine reads the letters exactly as after
    // a cubic one, at a quarter of the cost on a whole page.
    cv::warpAffine(image, out, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    image = out;
}

namespace {

struct SkewMeasure
{
    double degrees = 0.0;
    bool confident = false;
    // The lines at that slope show upright Latin-like letters: clearly more
    // ink above their middle band (ascenders, capitals) than below it
    // (descenders), over several lines.
    bool readsUpright = false;
    // ... or the same upside down: clearly more ink below the middle band.
    bool readsUpsideDown = false;
    // The lines counted, and their ink above and below their middle bands.
    int lines = 0;
    int64_t above = 0;
    int64_t below = 0;
    int64_t ink = 0;
};

// Ascenders against descenders of the lines in a projection: each run of
// non-empty bins is a line; its middle band is where the projection holds at
// least 40 % of the line's peak. Upright letters put clearly more ink above
// the band than below it; turned upside down, the other way round.
void readProjection(const std::vector<int>& bins, SkewMeasure& measure)
{
    int64_t above = 0;
    int64_t below = 0;
    int64_t ink = 0;
    int lines = 0;
    size_t i = 0;
    while (i < bins.size()) {
        if (bins[i] == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        int peak = 0;
        while (end < bins.size() && bins[end] != 0) {
            peak = std::max(peak, bins[end]);
            ++end;
        }
        size_t first = i;
        while (first < end && bins[first] * 10 < peak * 4)
            ++first;
        size_t last = end - 1;
        while (last > first && bins[last] * 10 < peak * 4)
            --last;
        if (end - i >= 4) {
            for (size_t k = i; k < end; ++k)
                ink += bins[k];
            for (size_t k = i; k < first; ++k)
                above += bins[k];
            for (size_t k = last + 1; k < end; ++k)
                below += bins[k];
            ++lines;
        }
        i = end;
    }
    measure.lines = lines;
    measure.above = above;
    measure.below = below;
    measure.ink = ink;
    if (lines < kMinUprightLines)
        return;
    measure.readsUpright = above * 100 >= ink * 3 && double(above) >= kMinAscenderRatio * double(below);
    measure.readsUpsideDown = below * 100 >= ink * 3 && double(below) >= kMinAscenderRatio * double(above);
}

SkewMeasure measureSkew(const LetterMask& letters)
{
    SkewMeasure out;
    if (letters.mask.empty() || letters.letters < kMinLetters / 4)
        return out;
    std::vector<cv::Point> points;
    cv::findNonZero(letters.mask, points);
    if (points.size() < 100)
        return out;
    // Many points say no more than an even sample of them.
    if (points.size() > kSkewPoints) {
        const size_t step = points.size() / kSkewPoints + 1;
        std::vector<cv::Point> sample;
        sample.reserve(points.size() / step + 1);
        for (size_t i = 0; i < points.size(); i += step)
            sample.push_back(points[i]);
        points.swap(sample);
    }
    const int cols = letters.mask.cols;
    const int rows = letters.mask.rows;
    std::vector<int> bins;
    const int coarseSteps = int(std::lround(kMaxSkew / kCoarseStep));
    std::vector<double> scores;
    double best = -1.0;
    double bestAngle = 0.0;
    for (int i = -coarseSteps; i <= coarseSteps; ++i) {
        const double angle = i * kCoarseStep;
        const double score = projectionScore(points, cols, rows, std::tan(angle * kDegree), bins);
        scores.push_back(score);
        if (score > best) {
            best = score;
            bestAngle = angle;
        }
    }
    std::vector<double> sorted = scores;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    const int fineSteps = int(std::lround(kCoarseStep / kFineStep));
    const double centre = bestAngle;
    for (int i = -fineSteps; i <= fineSteps; ++i) {
        const double angle = centre + i * kFineStep;
        if (std::abs(angle) > kMaxSkew)
            continue;
        const double score = projectionScore(points, cols, rows, std::tan(angle * kDegree), bins);
        if (score > best) {
            best = score;
            bestAngle = angle;
        }
    }
    out.confident = median > 0.0 && best >= kMinSkewPeak * median;
    // A line sloping down to the right (y grows with x) is level after a
    // counter-clockwise turn by its angle.
    out.degrees = bestAngle;
    if (out.confident) {
        projectionScore(points, cols, rows, std::tan(bestAngle * kDegree), bins);
        readProjection(bins, out);
    }
    return out;
}

} // namespace

double measure_page_skew(const cv::Mat& grey, bool* confident)
{
    if (confident)
        *confident = false;
    try {
        if (grey.empty() || grey.channels() != 1)
            return 0.0;
        const SkewMeasure skew = measureSkew(letterMask(grey));
        if (confident)
            *confident = skew.confident;
        return skew.degrees;
    } catch (...) {
        return 0.0;
    }
}

namespace {

// The orientation detection on a page whose letters were found already
// (letters is letterMask(grey)).
OrientationGuess detectOrientation(const cv::Mat& grey, const LetterMask& letters, const char* tdataPath,
                                   int64_t maxPixels = kOrientationPixels)
{
    OrientationGuess guess;
    if (grey.empty() || grey.channels() != 1 || !tdataPath)
        return guess;
    std::string data(tdataPath);
    if (!data.empty() && data.back() != '/')
        data += '/';
    if (!fileExists(data + "osd.traineddata"))
        return guess;
    if (letters.letter <= 0 || letters.letters < kMinLetters)
        return guess;
    // The letters' size on the page, and the copy that makes them about
    // kOrientationLetter high.
    const double pageLetter = letters.letter / letters.scale;
    const double scale = std::min(2.0, double(kOrientationLetter) / pageLetter);
    // The inkiest band of the page, found on the letter mask, at most
    // kOrientationPixels once scaled, cut to the letters it holds and a
    // letter's margin around them: the detection's cost grows with the area
    // it is given, blank paper included.
    const double copyWidth = grey.cols * scale;
    const int bandRows = int(std::max(1.0, double(maxPixels) / copyWidth) * letters.scale / scale);
    const auto [first, rows] = inkiestBand(letters.mask, std::min(letters.mask.rows, bandRows));
    cv::Rect inked = cv::boundingRect(letters.mask.rowRange(first, first + rows));
    if (inked.empty())
        return guess;
    inked.y += first;
    const int margin = letters.letter;
    const int left = std::clamp(int((inked.x - margin) / letters.scale), 0, grey.cols - 1);
    const int right = std::clamp(int(std::ceil((inked.br().x + margin) / letters.scale)), left + 1, grey.cols);
    const int top = std::clamp(int((inked.y - margin) / letters.scale), 0, grey.rows - 1);
    const int bottom = std::clamp(int(std::ceil((inked.br().y + margin) / letters.scale)), top + 1, grey.rows);
    const cv::Mat band = grey(cv::Range(top, bottom), cv::Range(left, right));
    cv::Mat copy;
    if (std::abs(scale - 1.0) < 0.02)
        copy = band.clone();
    else
        cv::resize(band, copy, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_CUBIC);

    tesseract::TessBaseAPI* engine = orientationEngine(tdataPath);
    if (!engine)
        return guess;
    guess.pixels = int64_t(copy.cols) * copy.rows;
    struct Cleared
    {
        tesseract::TessBaseAPI* engine;
        ~Cleared() { engine->Clear(); }
    } cleared{engine};
    engine->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    engine->SetImage(copy.data, copy.cols, copy.rows, 1, int(copy.step));
    // The copy's letters are about 10 points at this resolution; said
    // so that the engine does not guess (and warn).
    engine->SetSourceResolution(std::max(70, int(std::lround(300.0 * kOrientationLetter / 42.0))));
    int orientDeg = 0;
    float orientConf = 0.0f;
    const char* script = nullptr;
    float scriptConf = 0.0f;
    if (!engine->DetectOrientationScript(&orientDeg, &orientConf, &script, &scriptConf))
        return guess;
    guess.measured = true;
    // orientDeg is how far the page is turned clockwise from upright;
    // turning it clockwise by the rest of a full turn makes it upright.
    guess.quarterTurns = (4 - ((orientDeg / 90) % 4 + 4) % 4) % 4;
    guess.confidence = orientConf;
    guess.confident = orientConf >= kMinTurnConfidence;
    return guess;
}

} // namespace

OrientationGuess detect_page_orientation(const cv::Mat& grey, const char* tdataPath)
{
    try {
        if (grey.empty() || grey.channels() != 1 || !tdataPath)
            return OrientationGuess();
        return detectOrientation(grey, letterMask(grey), tdataPath);
    } catch (...) {
        return OrientationGuess();
    }
}

UprightOutcome make_page_upright(cv::Mat& page, const UprightRequest& request)
{
    UprightOutcome outcome;
    try {
        if (page.empty())
            return outcome;
        cv::Mat grey;
        const auto greyOf = [&page, &grey] {
            if (page.channels() == 1)
                grey = page;
            else
                cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        };
        int turns = 0;
        // The letters of the page as it is now, once found.
        LetterMask letters;
        SkewMeasure skew;
        bool skewMeasured = false;
        if (request.detectTurn) {
            const double start = threadCpuMs();
            greyOf();
            letters = letterMask(grey);
            // Level lines of upright letters need no detection: most pages
            // are upright, and the detection costs more than the measure.
            // Level lines of letters upside down ask it on a few of them.
            skew = measureSkew(letters);
            skewMeasured = true;
            outcome.skewMs = threadCpuMs() - start;
            outcome.linesReadUpright = skew.confident && skew.readsUpright;
            outcome.linesReadUpsideDown = skew.confident && skew.readsUpsideDown && !skew.readsUpright;
            if (!outcome.linesReadUpright) {
                const double detectStart = threadCpuMs();
                // Lines that look upside down need the detection's word on
                // a few of them only; unless it is sure there that they are,
                // it is asked again on the whole band.
                if (outcome.linesReadUpsideDown)
                    outcome.orientation = detectOrientation(grey, letters, request.tdataPath.c_str(), kConfirmPixels);
                if (!outcome.orientation.confident || outcome.orientation.quarterTurns != 2) {
                    const int64_t asked = outcome.orientation.pixels;
                    outcome.orientation = detectOrientation(grey, letters, request.tdataPath.c_str());
                    outcome.orientation.pixels += asked;
                }
                if (outcome.orientation.confident)
                    turns = outcome.orientation.quarterTurns;
                outcome.orientationMs = threadCpuMs() - detectStart;
            }
        } else {
            turns = ((request.quarterTurns % 4) + 4) % 4;
        }
        if (turns != 0) {
            turn_quarters(page, turns);
            grey.release();
            // Half a turn keeps the slope of every line, so the skew
            // measured holds for the turned page. After a quarter turn the
            // lines are measured again, on the letters found already,
            // turned with the page.
            if (turns != 2)
                skewMeasured = false;
            if (!letters.mask.empty())
                turn_quarters(letters.mask, turns);
        }
        outcome.quarterTurns = turns;
        outcome.linesMeasured = skewMeasured;
        outcome.linesFound = skewMeasured && skew.confident;
        if (request.straighten) {
            const double start = threadCpuMs();
            if (!skewMeasured) {
                if (letters.mask.empty()) {
                    if (grey.empty())
                        greyOf();
                    letters = letterMask(grey);
                }
                skew = measureSkew(letters);
                outcome.linesMeasured = true;
                outcome.linesFound = skew.confident;
            }
            grey.release();
            outcome.measuredSkew = skew.degrees;
            if (skew.confident && std::abs(skew.degrees) > kMinStraighten) {
                straighten_page(page, skew.degrees);
                outcome.skewDegrees = skew.degrees;
            }
            outcome.skewMs += threadCpuMs() - start;
        }
    } catch (...) {
        // The page stays as far as it got; what was done is reported.
    }
    return outcome;
}
