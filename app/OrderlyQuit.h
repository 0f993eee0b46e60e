#pragma once

// Ends the event loop the way closing the main window does: every visible
// top-level window gets its close event first (the window stores an edit
// that is still in its editor there), then the loop is told to quit. Used
// for termination signals, which would otherwise end the loop behind the
// window's back.
void quitThroughWindows();
