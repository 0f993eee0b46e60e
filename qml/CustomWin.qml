import QtQuick 2.9
import QtQuick.Window 2.0
import QtGraphicalEffects 1.0

// Frame of the frameless main window: a white rounded panel with a shadow
// (plain white when maximised), moving by the top strip, double click to
// maximise or restore, and eight resize handles around the edges.
//
// Usage: Window { flags: Qt.Window | Qt.FramelessWindowHint; color: "transparent"
//                 CustomWin { win: theWindow; contentItem: ColumnLayout { ... } } }
Rectangle {
    id: root

    property var win: null
    property int enableSize: 4
    property bool isPressed: false
    property point customPoint: Qt.point(0, 0)
    property Item contentItem: null
    property bool isMax: win ? win.visibility === Window.Maximized : false

    readonly property int panelInset: 10
    readonly property bool isFullScreen: win ? win.visibility === Window.FullScreen : false

    anchors.fill: parent
    color: isMax ? "white" : "transparent"

    function press(mouse) {
        isPressed = true
        customPoint = Qt.point(mouse.x, mouse.y)
    }

    function release() {
        isPressed = false
    }

    // Resizes the window for a pointer at `point` (in the pressed handle's
    // coordinates); dirX/dirY tell which edges move: -1 the left or top edge,
    // 1 the right or bottom edge. The window never gets smaller than its
    // minimum size, and a moving left or top edge stops where that allows.
    function positionChange(point, dirX, dirY) {
        if (!isPressed)
            return
        var dx = point.x - customPoint.x
        var dy = point.y - customPoint.y
        var w = dirX >= 0 ? win.width + dx : win.width - dx
        var h = dirY >= 0 ? win.height + dy : win.height - dy

        if (w < win.minimumWidth) {
            if (dirX < 0)
                win.x += win.width - win.minimumWidth
            win.width = win.minimumWidth
        } else {
            win.width = w
            if (dirX < 0)
                win.x += dx
        }

        if (h < win.minimumHeight) {
            if (dirY < 0)
                win.y += win.height - win.minimumHeight
            win.height = win.minimumHeight
        } else {
            win.height = h
            if (dirY < 0)
                win.y += dy
        }
    }

    function toggleMaximized() {
        if (isMax)
            win.showNormal()
        else
            win.showMaximized()
    }

    // Panel and shadow, not drawn when maximised.
    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.margins: root.panelInset
        radius: 10
        color: "white"
        visible: !root.isMax
    }

    DropShadow {
        anchors.fill: panel
        source: panel
        radius: 10
        samples: 20
        color: "#60000000"
        visible: !root.isMax
        z: -1
    }

    // Between the resize handles the window moves while the button is held.
    MouseArea {
        id: moveArea
        objectName: "moveArea"
        anchors.fill: parent
        anchors.margins: root.panelInset + root.enableSize
        property point pressPoint

        onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            if (root.isMax || root.isFullScreen)
                return
            root.win.x += mouse.x - pressPoint.x
            root.win.y += mouse.y - pressPoint.y
        }
    }

    // The top strip moves the window; a double click maximises or restores it.
    // It lies under the content, so the content's own controls take their clicks.
    MouseArea {
        id: titleStrip
        objectName: "titleStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 50
        property point pressPoint

        onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            root.win.x += mouse.x - pressPoint.x
            root.win.y += mouse.y - pressPoint.y
        }
        onDoubleClicked: root.toggleMaximized()
    }

    Rectangle {
        id: contentFrame
        objectName: "contentFrame"
        anchors.fill: parent
        anchors.margins: root.isMax ? 5 : 20
        color: "white"
    }

    function placeContent() {
        if (!contentItem)
            return
        contentItem.parent = contentFrame
        contentItem.anchors.fill = contentFrame
    }

    onContentItemChanged: placeContent()
    Component.onCompleted: placeContent()

    // Resize handles: corners and edges, enableSize thick, inset 10.
    Item {
        id: handles
        anchors.fill: parent
        anchors.margins: root.panelInset
        z: 1000
        visible: !root.isMax

        MouseArea {
            objectName: "topLeftHandle"
            x: 0; y: 0
            width: root.enableSize; height: root.enableSize
            cursorShape: Qt.SizeFDiagCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(mouse.x, mouse.y), -1, -1)
        }
        MouseArea {
            objectName: "topRightHandle"
            x: parent.width - width; y: 0
            width: root.enableSize; height: root.enableSize
            cursorShape: Qt.SizeBDiagCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(mouse.x, mouse.y), 1, -1)
        }
        MouseArea {
            objectName: "bottomLeftHandle"
            x: 0; y: parent.height - height
            width: root.enableSize; height: root.enableSize
            cursorShape: Qt.SizeBDiagCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(mouse.x, mouse.y), -1, 1)
        }
        MouseArea {
            objectName: "bottomRightHandle"
            x: parent.width - width; y: parent.height - height
            width: root.enableSize; height: root.enableSize
            cursorShape: Qt.SizeFDiagCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(mouse.x, mouse.y), 1, 1)
        }
        MouseArea {
            objectName: "leftHandle"
            x: 0; y: root.enableSize
            width: root.enableSize; height: parent.height - 2 * root.enableSize
            cursorShape: Qt.SizeHorCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(mouse.x, root.customPoint.y), -1, 1)
        }
        MouseArea {
            objectName: "rightHandle"
            x: parent.width - width; y: root.enableSize
            width: root.enableSize; height: parent.height - 2 * root.enableSize
            cursorShape: Qt.SizeHorCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(mouse.x, root.customPoint.y), 1, 1)
        }
        MouseArea {
            objectName: "topHandle"
            x: root.enableSize; y: 0
            width: parent.width - 2 * root.enableSize; height: root.enableSize
            cursorShape: Qt.SizeVerCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(root.customPoint.x, mouse.y), 1, -1)
        }
        MouseArea {
            objectName: "bottomHandle"
            x: root.enableSize; y: parent.height - height
            width: parent.width - 2 * root.enableSize; height: root.enableSize
            cursorShape: Qt.SizeVerCursor
            onPressed: root.press(mouse)
            onReleased: root.release()
            onPositionChanged: root.positionChange(Qt.point(root.customPoint.x, mouse.y), 1, 1)
        }
    }
}
