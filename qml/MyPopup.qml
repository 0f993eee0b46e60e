import QtQuick 2.9
import QtQuick.Window 2.2
import QtGraphicalEffects 1.0

// Modal popup frame used by every form and message box. It covers its parent
// and blocks all mouse input to what lies below; the panel in the middle
// holds `contentItem` and can be dragged by its top 30 pixels.
//
// Usage: MyPopup { winSize: Qt.size(620, 520); contentItem: ColumnLayout { ... } }
// With winSize.height 0 the panel takes the content item's height.
Item {
    id: root

    property int popContentImplicitWidth: 520
    property size winSize: Qt.size(0, 0)
    property var win: parent
    property Item contentItem: null

    // Where the user dragged the panel to, relative to the centred position.
    property real dragOffsetX: 0
    property real dragOffsetY: 0

    anchors.fill: parent
    z: 999
    // The popup takes the keyboard while it is shown: Escape acts as its
    // cancel or close button (`cancelByKey()` when the form has one, else
    // `close()`), Return and Enter as its confirming button
    // (`confirmByKey()`, when the form has one). Keys that an item inside
    // handles itself (a text box, a box's own Return and Escape) stay there.
    focus: true
    Keys.onPressed: {
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            if (typeof root.cancelByKey === "function")
                root.cancelByKey()
            else if (typeof root.close === "function")
                root.close()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (typeof root.confirmByKey === "function" && !root.textKeepsReturn()) {
                event.accepted = true
                root.confirmByKey()
            }
        }
    }
    onVisibleChanged: if (visible) forceActiveFocus()

    // A text box of the form keeps Return for itself (a search runs on it),
    // except the number box of a spin box, where it confirms the form.
    function textKeepsReturn() {
        var f = root.Window.activeFocusItem
        if (!f || f === root || f.cursorPosition === undefined || f.readOnly)
            return false
        return !(f.parent && f.parent.stepSize !== undefined)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel.accepted = true
    }

    Item {
        id: panel
        objectName: "popupPanel"
        width: root.winSize.width > 0 ? root.winSize.width : root.popContentImplicitWidth
        height: root.winSize.height > 0 ? root.winSize.height
                                        : (root.contentItem ? root.contentItem.height : 0)
        // Dragging never takes the panel out of the popup's area, so its
        // buttons and its drag strip stay within reach.
        x: root.clampToArea((root.width - width) / 2 + root.dragOffsetX, root.width - width)
        y: root.clampToArea((root.height - height) / 2 + root.dragOffsetY, root.height - height)

        Rectangle {
            id: background
            anchors.fill: parent
            anchors.margins: 10
            radius: 10
            color: "white"
        }

        DropShadow {
            anchors.fill: background
            source: background
            radius: 10
            samples: 20
            color: "#60000000"
            z: -1
        }

        MouseArea {
            id: dragStrip
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 30
            z: 1
            property point pressPoint

            onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
            onPositionChanged: {
                root.dragOffsetX += mouse.x - pressPoint.x
                root.dragOffsetY += mouse.y - pressPoint.y
                // Forget the part of the move the clamping swallowed.
                root.dragOffsetX = panel.x - (root.width - panel.width) / 2
                root.dragOffsetY = panel.y - (root.height - panel.height) / 2
            }
        }
    }

    // Keeps a panel position v within [0, room], room being the free space
    // beside the panel; a panel larger than the area stays centred.
    function clampToArea(v, room) {
        if (room <= 0)
            return Math.round(room / 2)
        return Math.round(Math.min(Math.max(v, 0), room))
    }

    function placeContent() {
        var item = root.contentItem
        if (!item)
            return
        item.parent = panel
        if (root.winSize.height > 0) {
            item.anchors.fill = panel
            item.anchors.margins = 40
        } else {
            item.anchors.fill = undefined
            item.x = 0
            item.y = 0
        }
    }

    onContentItemChanged: placeContent()
    onWinSizeChanged: placeContent()
    Component.onCompleted: {
        placeContent()
        if (visible)
            forceActiveFocus()
    }
}
