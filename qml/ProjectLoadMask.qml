import QtQuick 2.9

// A project being read: the window waits under a busy mask until the first
// part of the list is in; the rest fills in while the user works.
BusyMask {
    id: mask

    property bool progressShown: false

    objectName: "projectLoadMask"
    running: imgmodel.loading && imgmodel.loadedCount === 0
    text: progressShown ? qsTr("Loading project: %1 images").arg(imgmodel.loadedCount) : ""
    onRunningChanged: if (!running) progressShown = false

    Timer {
        interval: 300
        running: mask.running
        onTriggered: mask.progressShown = true
    }
}
