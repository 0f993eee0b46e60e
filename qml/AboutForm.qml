import QtQuick 2.9
import AppSettings 1.0

// The About box: program icon, name and version with a notice, the maker's
// web address, the switch for the update check at start, and "OK", which
// closes it.
MyPopup {
    id: about

    readonly property string aboutText: PROD_NAME + " v" + PROD_VER + "\n\n"
                                        + qsTr("Copyright (C) %1 Brindlex. All rights reserved.").arg(new Date().getFullYear())

    objectName: "aboutForm"
    winSize: Qt.size(440, 480)

    // The program's keys, one "key: what it does" a line.
    readonly property var keys: [
        qsTr("F3: next doubtful word (then the next image with any)"),
        qsTr("Shift+F3: previous doubtful word"),
        qsTr("Ctrl+Enter: accept the doubtful word as it is"),
        qsTr("Ctrl+Z: undo in this image"),
        qsTr("Ctrl+Y, Ctrl+Shift+Z: redo in this image"),
        qsTr("Ctrl+F: find; Ctrl+H: find and replace"),
        qsTr("Click a word on the image: the cursor goes to it"),
        qsTr("Ctrl+O: add files"),
        qsTr("Up, Down, Page Up, Page Down, Home, End: another image"),
        qsTr("Delete: delete the current image")
    ]

    function close() {
        visible = false
        destroy()
    }

    function confirmByKey() { close() }

    contentItem: Item {
        Row {
            id: topRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 15

            Image {
                width: 76
                height: 76
                source: "qrc:/qrc/main-icon.png"
            }

            LinkButton {
                objectName: "aboutText"
                width: topRow.width - 76 - topRow.spacing
                text: about.aboutText
                wrapMode: Text.Wrap
                onPressed: Qt.openUrlExternally(AppSettings.updatePageUrl)
            }
        }

        CheckButton {
            objectName: "updateCheckButton"
            anchors.left: parent.left
            anchors.bottom: homeLink.top
            anchors.bottomMargin: 6
            visible: !AppSettings.updateCheckLocked
            text: qsTr("Check for updates at start")
            fontSize: FONTSIZE_SUB
            vPadding: 5
            checked: AppSettings.updateCheckEnabled
            onPressed: AppSettings.updateCheckEnabled = checked
        }

        Text {
            objectName: "keysList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: topRow.bottom
            anchors.topMargin: 12
            text: qsTr("Keys:") + "\n" + about.keys.join("\n")
            wrapMode: Text.Wrap
            font.pixelSize: FONTSIZE_SUB
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
            lineHeight: 1.2
        }

        LinkButton {
            id: homeLink
            objectName: "homeLink"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            text: AppSettings.homeUrl
            color: "#0606FF"
            onPressed: Qt.openUrlExternally(AppSettings.homeUrl)
        }

        SimpleButton {
            objectName: "okButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: qsTr("OK")
            fixWidth: 100
            fixHeight: 35
            onPressed: about.close()
        }
    }
}
