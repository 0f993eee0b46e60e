import QtQuick 2.9
import QtQuick.Controls 2.2

// One row of the image list: the number, the thumbnail in its frame (lit
// for the current row, tinted for the other selected rows), a busy
// mask while the image is recognised, then its status mark, and a delete
// button while the pointer is over a row that is not running.
Item {
    id: root

    property int row: -1
    property var item: null
    property bool selected: false
    // One of several rows selected with Ctrl or Shift (not the current one).
    property bool marked: false
    readonly property bool running: item ? item.isRunning : false
    readonly property bool queued: item ? item.isQueued === true : false
    readonly property bool hovered: rowMouse.containsMouse || deleteMouse.containsMouse

    signal activated()
    signal deleteRequested()
    // A press with Ctrl or Shift held (the list extends its selection), or
    // a plain press on the current row (the list selects it alone).
    signal pressedWith(int modifiers)

    height: 120

    MouseArea {
        id: rowMouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: {
            if (mouse.button === Qt.RightButton) {
                rowMenu.popup()
                return
            }
            if (mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier))
                root.pressedWith(mouse.modifiers)
            else if (!root.selected)
                root.activated()
            else
                root.pressedWith(Qt.NoModifier)
        }
    }

    // The row's own actions: turning a page that is shown (and was read)
    // the wrong way round turns it and recognises it again. They stay open
    // while the page is queued or read: a press replaces the run under way
    // with one at the new turn.
    Menu {
        id: rowMenu
        objectName: "imageRowMenu"

        MyMenuItem {
            objectName: "rotateLeftItem"
            text: qsTr("Rotate left")
            enabled: root.item !== null
            onTriggered: imgmodel.rotateLeft(root.row)
        }
        MyMenuItem {
            objectName: "rotateRightItem"
            text: qsTr("Rotate right")
            enabled: root.item !== null
            onTriggered: imgmodel.rotateRight(root.row)
        }
    }

    Text {
        id: number
        objectName: "rowNumber"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        horizontalAlignment: Text.AlignHCenter
        text: root.row + 1
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN

        MouseArea {
            id: numberHover
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }

        // Made only while the pointer is over the number: rows are created
        // and dropped quickly while the list scrolls.
        Loader {
            readonly property bool hovered: numberHover.containsMouse
            anchors.fill: parent
            active: hovered
            sourceComponent: Component {
                MyToolTip {
                    text: root.item ? root.item.src : ""
                }
            }
        }
    }

    Rectangle {
        id: frame
        objectName: "thumbnailFrame"
        anchors.left: number.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(root.height, root.width - number.width)
        height: width
        radius: 5
        border.width: 2
        border.color: (root.selected || root.hovered) ? "#4984F9" : root.marked ? "#9DBDFB" : "#E0E2E5"
        color: root.marked ? "#EAF1FE" : "white"

        // Decoded off the main thread and only as large as it is shown; not
        // cached, since a document page's image can be drawn again under the
        // same name. Asked for only once the row has stayed in view a
        // moment: rows that merely fly past while the list scrolls decode
        // nothing, so a long list costs no more than the rows in view.
        Timer {
            id: settle
            interval: 150
            running: true
            onTriggered: thumbnail.settled = true
        }

        Image {
            id: thumbnail
            objectName: "thumbnail"
            property bool settled: false
            anchors.fill: parent
            anchors.margins: 4
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 220
            sourceSize.height: 220
            source: root.item && settled ? root.item.src : ""
            // Upright, as the page was read.
            rotation: root.item ? 90 * root.item.turn : 0
        }

        // The image was drawn again (a page whose file was gone): the same
        // source is loaded anew.
        Connections {
            target: root.item
            ignoreUnknownSignals: true
            function onImageRevisionChanged() {
                thumbnail.source = ""
                thumbnail.source = Qt.binding(function() { return root.item && thumbnail.settled ? root.item.src : "" })
            }
        }

        Loader {
            anchors.fill: parent
            active: root.running && !root.queued
            sourceComponent: Component {
                BusyMask {
                    objectName: "rowBusyMask"
                    running: true
                    acceptMouse: false
                }
            }
        }

        // A queued image waits for a worker: dimmed, with a word, and no
        // spinner that would suggest it is being read.
        Rectangle {
            objectName: "queuedMark"
            anchors.fill: parent
            visible: root.queued
            color: Qt.rgba(0, 0, 0, 0.2)

            Text {
                anchors.centerIn: parent
                text: qsTr("Queued")
                color: "white"
                font.pixelSize: FONTSIZE_TITLE
                font.family: FONTFAMILY_MAIN
            }
        }

        Image {
            objectName: "statusMark"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 32
            height: 32
            visible: root.item !== null && !root.running
            source: root.item && root.item.isSuc ? "qrc:/qrc/icon_suc.png" : "qrc:/qrc/icon_failed.png"
        }

        // The item's text is only in memory: its save into the project
        // failed. The tooltip gives the store's reason.
        Rectangle {
            objectName: "notSavedMark"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 4
            width: notSavedText.implicitWidth + 8
            height: notSavedText.implicitHeight + 4
            radius: 3
            color: "#D93025"
            visible: root.item !== null && root.item.saveErr !== ""

            Text {
                id: notSavedText
                anchors.centerIn: parent
                text: qsTr("IDS_NOT_SAVED")
                font.pixelSize: FONTSIZE_DEF - 2
                font.family: FONTFAMILY_MAIN
                color: "white"
            }

            MyToolTip {
                text: root.item ? root.item.saveErr : ""
            }
        }

        // The image was recognised with a warning (a file cut short, a page
        // read at a reduced size); the tooltip gives it.
        Rectangle {
            objectName: "warningMark"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 4
            width: 18
            height: 18
            radius: 9
            color: "#F29900"
            visible: root.item !== null && !root.running && root.item.isSuc && !!root.item.warning

            Text {
                anchors.centerIn: parent
                text: "!"
                font.pixelSize: FONTSIZE_DEF
                font.bold: true
                font.family: FONTFAMILY_MAIN
                color: "white"
            }

            MyToolTip {
                text: root.item && root.item.warning ? root.item.warning : ""
            }
        }

        // How many doubtful words the image's text has left.
        Rectangle {
            objectName: "doubtfulBadge"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 4
            width: Math.max(height, doubtfulText.implicitWidth + 8)
            height: doubtfulText.implicitHeight + 4
            radius: height / 2
            color: "#FFFFAB"
            border.color: "#C9B800"
            visible: root.item !== null && !root.running && root.item.isSuc && root.item.doubtfulCount > 0

            Text {
                id: doubtfulText
                objectName: "doubtfulBadgeText"
                anchors.centerIn: parent
                text: root.item && root.item.doubtfulCount !== undefined ? String(root.item.doubtfulCount) : ""
                font.pixelSize: FONTSIZE_DEF - 2
                font.family: FONTFAMILY_MAIN
                color: "#444E63"
            }

            MyToolTip {
                text: qsTr("Doubtful words left: %1 (F3 goes to the next)").arg(doubtfulText.text)
            }
        }

        Image {
            id: deleteButton
            objectName: "deleteButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            width: 18
            height: 18
            // A queued image may be deleted (its run is dropped); one being
            // recognised may not.
            visible: root.hovered && (!root.running || root.queued)
            source: "qrc:/qrc/delete_img.png"

            MouseArea {
                id: deleteMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: root.deleteRequested()
                ToolTip.visible: containsMouse
                ToolTip.delay: 500
                ToolTip.text: qsTr("Delete image (Del)")
            }
        }
    }
}
