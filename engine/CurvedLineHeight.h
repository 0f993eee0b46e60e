#pragma once

#include <opencv2/core.hpp>

// The line height a photographed page with curved text lines is scaled by.
//
// The line-height measure takes the extent of each text line at the page's
// slope; a line bent by a curved sheet of paper measures as tall as its bend
// is deep, two or three times its height, and a page scaled by that measure
// shrinks its (blurred) letters to ten or twelve pixels, which the engine
// reads poorly. The height of a line along its own course, column by column,
// does not depend on the bend: where the lines' extent is far above that
// height, the page's lines are taken as curved, and the page is scaled by
// that height instead (down to 30 pixels when above, never up).

struct CurvedLineHeight
{
    // The height the line-height measure found, in page pixels.
    int measured = 0;
    // The median height of the smeared text, column by column, in page
    // pixels (0 when not measured).
    int columnHeight = 0;
    // The lines' extent is far above their column height.
    bool curved = false;
    // The line height to scale the page by: measured unless the lines are
    // curved, then the column height, at least 20 (a curved page is not
    // scaled up) and at most measured.
    int heightToScaleBy = 0;
};

// Decides the line height to scale the page (8-bit grey or blue-green-red)
// by, given the height the line measure found on it. Only pages whose
// measured lines are above 30 pixels (which would be scaled down) are
// examined; the others, and pages whose lines are straight, keep the
// measured height. Never throws: a failure keeps the measured height.
CurvedLineHeight curved_line_height(const cv::Mat& page, int measured);
