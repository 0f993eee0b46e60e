#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

// Turning and straightening a page before it is measured and recognised.
//
// A page scanned sideways or upside down is turned by quarter turns (found
// with Tesseract's orientation detection, "osd.traineddata", on a reduced
// copy); a page laid crooked on the scanner is turned back by its skew (up to
// 15 degrees, measured by the projection of its letters). Both are done only
// when the measure is sure, so an upright, straight page is left exactly as
// it was.

// What the working image is to be made of.
struct UprightRequest
{
    // Find the quarter turns that make the page upright; when false,
    // quarterTurns is applied as given.
    bool detectTurn = false;
    // Clockwise quarter turns (0 to 3) applied when detectTurn is false.
    int quarterTurns = 0;
    // Measure the skew and straighten the page when it is above half a degree.
    bool straighten = false;
    // The folder holding "osd.traineddata" (8-bit); without it nothing is detected.
    std::string tdataPath;
};

// What the orientation detection found.
struct OrientationGuess
{
    // The detection ran (the data was there and the page had letters enough).
    bool measured = false;
    // Clockwise quarter turns (0 to 3) that make the page upright, as detected.
    int quarterTurns = 0;
    // Tesseract's orientation confidence for that answer.
    float confidence = 0.0f;
    // The answer is sure enough to act on.
    bool confident = false;
    // Pixels of the copies the detection was given (what its cost grows
    // with), 0 when it was not asked.
    int64_t pixels = 0;
};

// What was done to make the page upright and straight.
struct UprightOutcome
{
    // Clockwise quarter turns applied (0 to 3).
    int quarterTurns = 0;
    // Degrees the upright page was turned (counter-clockwise positive,
    // about its centre, on a canvas of the same size) to straighten it; 0
    // when it was not.
    double skewDegrees = 0.0;
    // The skew that was measured, whether acted on or not.
    double measuredSkew = 0.0;
    OrientationGuess orientation;
    // The level lines of the page showed upright letters, so the
    // orientation detection was not asked.
    bool linesReadUpright = false;
    // The level lines showed letters upside down, so the orientation
    // detection was asked on a few of them first.
    bool linesReadUpsideDown = false;
    // The skew measure ran, and found the letters lined up in text lines
    // (its projection clearly sharpest at one slope). A photo, a drawing or
    // a page of a few words does not.
    bool linesMeasured = false;
    bool linesFound = false;
    // CPU milliseconds the two measures took (for the log and the benchmark).
    double orientationMs = 0.0;
    double skewMs = 0.0;
};

// Clockwise quarter turns that make the grey page upright, detected on a
// reduced copy whose letters are about 20 pixels high. Never throws; an empty
// page, a page without enough letters or missing data give measured false.
OrientationGuess detect_page_orientation(const cv::Mat& grey, const char* tdataPath);

// Skew of the text lines of a grey page in degrees, counter-clockwise
// positive (turning the page by it makes the lines level), within ±15
// degrees. *confident tells whether the lines show clearly enough to act on.
// Never throws; a page without lines gives 0, not confident.
double measure_page_skew(const cv::Mat& grey, bool* confident = nullptr);

// Turns image clockwise by quarterTurns (taken modulo 4) quarter turns.
void turn_quarters(cv::Mat& image, int quarterTurns);

// Turns image counter-clockwise by degrees about its centre, keeping its
// size; what comes in from outside is white.
void straighten_page(cv::Mat& image, double degrees);

// Makes page (grey or BGR) upright and straight as the request asks: the
// turn first, then the skew measured on the turned page. Never throws.
UprightOutcome make_page_upright(cv::Mat& page, const UprightRequest& request);
