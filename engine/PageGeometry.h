#pragma once

// How the page the user sees relates to the working image that was
// recognised, so that word boxes (stored in working-image pixels) can be
// placed on the page. The page is the source image (a PDF page as drawn, a
// dewarped page's dewarped image) turned upright by quarterTurns.
struct PageGeometry
{
    // Clockwise quarter turns (0 to 3) applied to the source to make it upright.
    int quarterTurns = 0;
    // The upright page was turned by this many degrees (counter-clockwise
    // positive, about its centre) to straighten its lines before recognition.
    // The straightened page keeps the upright page's size: what turns out of
    // it is cut, what turns in is white. The working image is that page
    // scaled to workWidth x workHeight.
    double skewDegrees = 0.0;
    // The upright page's size in pixels.
    int pageWidth = 0;
    int pageHeight = 0;
    // The working image's size in pixels (the page straightened and scaled).
    int workWidth = 0;
    int workHeight = 0;

    // False for results stored before the geometry was kept.
    bool known() const { return pageWidth > 0 && pageHeight > 0 && workWidth > 0 && workHeight > 0; }
};
