import QtQuick 2.9
import QtQuick.Controls 2.15

// The three panes of the working state side by side: the image list, the
// current image and the result. When the window is resized the centre pane
// keeps its share of the width.
SplitView {
    id: split

    property Item listPane: null
    property Item centerPane: null
    property Item resultPane: null

    property real previousWidth: 0

    objectName: "workingState"
    orientation: Qt.Horizontal
    clip: true

    onWidthChanged: {
        if (previousWidth > 0 && centerPane && centerPane.width > 0)
            centerPane.SplitView.preferredWidth = clampedCentreWidth(width * centerPane.width / previousWidth)
        previousWidth = width
    }

    // The centre pane's width for a wanted one: at least its minimum, and no
    // wider than leaves the list pane its width and the result pane its
    // minimum. Below the window's minimum width (a window manager may ignore
    // it) the panes keep their minimums and are clipped instead of pushing
    // each other out.
    function clampedCentreWidth(wanted) {
        var handles = Math.max(0, width - listPane.width - centerPane.width - resultPane.width)
        var room = width - listPane.width - resultPane.SplitView.minimumWidth - handles
        return Math.max(centerPane.SplitView.minimumWidth, Math.min(wanted, room))
    }
}
