import QtQuick 2.9
import QtQuick.Controls 2.2

// Dims its parent and shows a busy indicator while `running`; with
// `acceptMouse` it also swallows all mouse input meanwhile. A cancellable
// mask shows a Cancel button that emits cancelRequested().
Rectangle {
    id: root

    property bool running: false
    property bool acceptMouse: true
    // An optional line under the indicator (progress of a long wait).
    property string text: ""
    property bool cancellable: false

    signal cancelRequested()

    anchors.fill: parent
    z: 999
    visible: running
    // Black at 20 % alpha rather than item opacity, so the indicator on top
    // is drawn at full strength.
    color: Qt.rgba(0, 0, 0, 0.2)

    MouseArea {
        objectName: "busyMaskInput"
        anchors.fill: parent
        enabled: root.acceptMouse
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel.accepted = true
    }

    BusyIndicator {
        id: indicator
        objectName: "busyIndicator"
        anchors.centerIn: parent
        width: Math.min(50, root.width)
        height: width
        running: root.running
    }

    Text {
        objectName: "busyText"
        anchors.top: indicator.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: indicator.horizontalCenter
        visible: root.text.length > 0
        text: root.text
        color: "white"
        font.pixelSize: FONTSIZE_TITLE
        font.family: FONTFAMILY_MAIN
    }

    SimpleButton {
        objectName: "busyCancelButton"
        anchors.top: indicator.bottom
        anchors.topMargin: root.text.length > 0 ? 50 : 20
        anchors.horizontalCenter: indicator.horizontalCenter
        visible: root.cancellable && root.running
        text: qsTr("Cancel")
        onPressed: root.cancelRequested()
    }
}
