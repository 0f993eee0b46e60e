#pragma once

// The fixed tuning values of page dewarping, in one table. They are built
// into the program; nothing reads or changes them at run time.
struct DewarpSettings
{
    // Text mask and blobs.
    static constexpr int adaptiveBlock = 55;      // adaptive threshold block size, pixels
    static constexpr double maskOffset = 25;      // subtracted from the local mean (mask)
    static constexpr int minBlobWidth = 15;       // smallest blob bounding-box width
    static constexpr int minBlobHeight = 2;       // smallest blob bounding-box height
    static constexpr double minBlobAspect = 1.5;  // smallest width-to-height ratio
    static constexpr double maxBlobThickness = 10; // most blob pixels in one column

    // Linking blobs into spans and sampling them.
    static constexpr double maxLinkDistance = 100.0; // largest gap between linked blobs
    static constexpr double maxLinkOverlap = 1.0;    // largest overlap along either axis
    static constexpr double maxLinkAngle = 7.5;      // largest angle difference, degrees
    static constexpr double linkAngleWeight = 10.0;  // weight of the angle in a link's score
    static constexpr double minSpanWidth = 30;       // a span's lengths must sum above this
    static constexpr int sampleStep = 20;            // pixels between two samples

    // Sheet model.
    static constexpr double focalLength = 1.2; // camera focal length, normalised units
    static constexpr int rvecIndex = 0;         // start of the rotation vector
    static constexpr int tvecIndex = 3;         // start of the translation vector
    static constexpr int cubicIndex = 6;        // start of the two cubic slopes
    static constexpr int spanIndex = 8;         // start of the per-span y offsets

    // Driver and output.
    static constexpr int maxWorkWidth = 1280;
    static constexpr int maxWorkHeight = 700;
    static constexpr double outputZoom = 1.0;
    static constexpr int gridStep = 16;

    // Fit tolerances passed to the minimiser.
    static constexpr double fitTolerance = 0.001; // t0
    static constexpr double fitStep = 0.001;      // h0

    // The fit of a real page needs about a thousand function evaluations
    // per unknown at most (measured on generated book pages, strongly bent
    // ones included); a fit that goes on ten times longer is ended and the
    // dewarp fails, so that one page never holds a worker without end.
    static constexpr long long maxEvaluationsPerUnknown = 10000;
};
