#pragma once

class QPoint;
class QQuickItem;
class QQuickWindow;

// Waits until the window has drawn a frame after this call. Parts that have
// just appeared are placed by their positioners and anchors in the polish
// that precedes the next frame, so on a loaded machine a form shown a moment
// ago may still have its buttons where its column started. False when no
// frame came within the timeout (a hidden window draws none: no wait).
bool waitForFrame(QQuickWindow* window, int timeoutMs = 10000);

// The middle of the item in window coordinates, once the window has drawn it.
QPoint settledCentreOf(QQuickItem* item);

// Clicks the middle of the item with the left button, where the user sees it.
void clickOn(QQuickItem* item);
