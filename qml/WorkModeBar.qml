import QtQuick 2.9

// The footer: the two work modes (files mode and list mode, one of them
// checked; list mode at start) and "Export".
Item {
    id: bar

    readonly property bool listMode: listModeButton.checked
    property bool exportEnabled: false

    // "Export" was pressed while enabled.
    signal exportRequested(bool listMode)

    // The list-mode button is the one selected at start.
    function selectListMode() {
        listModeButton.checked = true
    }

    Row {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        CheckButton {
            id: filesModeButton
            objectName: "filesModeButton"
            text: qsTr("Files Mode")
            checked: true
            onCheckedChanged: listModeButton.checked = !checked

            MyToolTip {
                text: qsTr("IDS_FILES_MODE_DESC")
            }
        }

        CheckButton {
            id: listModeButton
            objectName: "listModeButton"
            text: qsTr("List Mode")
            // The files-mode button follows after the event queue has been
            // processed.
            onCheckedChanged: Qt.callLater(function() {
                filesModeButton.checked = !listModeButton.checked
            })

            MyToolTip {
                text: qsTr("IDS_LIST_MODE_DESC")
            }
        }
    }

    // The doubtful words left in all images together.
    Text {
        objectName: "totalDoubtfulText"
        anchors.right: exportButton.left
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        visible: imgmodel.total > 0
        text: qsTr("Doubtful words: %1").arg(imgmodel.totalDoubtful)
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN

        MyToolTip {
            text: qsTr("Words the recognition is not sure of, in all images (F3 goes to the next)")
        }
    }

    SimpleButton {
        id: exportButton
        objectName: "exportButton"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Export")
        fixWidth: 120
        fixHeight: 50
        fontSize: 16
        color: "#1E8CFF"
        border.color: "#1E8CFF"
        enabled: bar.exportEnabled
        onPressed: {
            if (!enabled)
                return
            bar.exportRequested(listModeButton.checked)
        }
    }
}
