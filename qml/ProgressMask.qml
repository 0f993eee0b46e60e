import QtQuick 2.9

// Dims its parent and shows three lines of progress: a title, the progress
// and a status line. A cancellable mask also shows a Cancel button, which
// emits cancelRequested() once (the work stops on its own time, and the
// owner closes the mask then). `close()` destroys it.
Rectangle {
    id: root

    property bool acceptMouse: true
    property bool cancellable: false
    // Set once Cancel was pressed; the button stays disabled.
    property bool cancelPressed: false

    signal cancelRequested()

    anchors.fill: parent
    z: 999
    // Black at 50 % alpha rather than item opacity, so the white text stays
    // fully opaque.
    color: Qt.rgba(0, 0, 0, 0.5)

    function updateProgress(title, status, subStatus) {
        titleText.text = title
        progressText.text = status
        statusText.text = subStatus
    }

    function close() {
        visible = false
        destroy()
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.acceptMouse
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel.accepted = true
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 10

        Text {
            id: titleText
            objectName: "progressTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 27
            font.bold: true
            font.family: FONTFAMILY_MAIN
            wrapMode: Text.Wrap
        }
        Text {
            id: progressText
            objectName: "progressStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 24
            font.family: FONTFAMILY_MAIN
            wrapMode: Text.Wrap
        }
        Text {
            id: statusText
            objectName: "progressSubStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 22
            font.family: FONTFAMILY_MAIN
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: cancelButton.height
            visible: root.cancellable

            SimpleButton {
                id: cancelButton
                objectName: "progressCancelButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Cancel")
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                enabled: root.cancellable && !root.cancelPressed
                onPressed: {
                    root.cancelPressed = true
                    root.cancelRequested()
                }
            }
        }
    }
}
