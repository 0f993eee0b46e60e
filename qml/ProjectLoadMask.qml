import QtQuick 2.9

// A project being read: the window waits under a busy mask that shows how
// many images are in so far once the load takes a moment.
BusyMask {
    id: mask

    property bool progressShown: false

    objectName: "projectLoadMask"
    running: imgmodel.loading
    text: progressShown ? qsTr("Loading project: %1 images").arg(imgmodel.loadedCount) : ""
    onRunningChanged: if (!running) progressShown = false

    Timer {
        interval: 300
        running: imgmodel.loading
        onTriggered: mask.progressShown = true
    }
}
