import QtQuick 2.9
import QtQuick.Window 2.0

// Window buttons at the top right of the frameless window: menu (when
// `menu` is set), minimise, maximise/restore and close, each drawn on a
// canvas with strokes of `textColor`.
Row {
    id: root

    property color textColor: "black"
    property color hoverColor1: "#F5F5F5"
    property color hoverColor2: "#C42B1D"
    property int btnWidth: 25
    property int textWidth: 1
    property var win: null
    property var menu: null

    readonly property bool winMaximized: win ? win.visibility === Window.Maximized : false

    height: 30

    Rectangle {
        id: menuButton
        objectName: "menuButton"
        visible: !!root.menu
        width: root.btnWidth
        height: root.height
        color: menuMouse.containsMouse ? root.hoverColor1 : "transparent"

        Canvas {
            id: menuCanvas
            objectName: "menuCanvas"
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = root.textColor
                ctx.lineWidth = root.textWidth
                var w = width, h = height
                var len = Math.floor(w * 0.48)
                var x0 = Math.floor((w - len) / 2)
                ctx.beginPath()
                for (var k = 1; k <= 3; ++k) {
                    var y = Math.floor(h * 0.1) + k * Math.floor(h * 0.8 / 4)
                    ctx.moveTo(x0, y)
                    ctx.lineTo(x0 + len, y)
                }
                ctx.stroke()
            }
        }

        MouseArea {
            id: menuMouse
            anchors.fill: parent
            hoverEnabled: true
            onPressed: root.openMenu()
        }
    }

    Rectangle {
        id: minButton
        objectName: "minimizeButton"
        width: root.btnWidth
        height: root.height
        color: minMouse.containsMouse ? root.hoverColor1 : "transparent"

        Canvas {
            id: minCanvas
            objectName: "minCanvas"
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = root.textColor
                ctx.lineWidth = root.textWidth
                var len = width * 0.4
                ctx.beginPath()
                ctx.moveTo((width - len) / 2, height / 2)
                ctx.lineTo((width + len) / 2, height / 2)
                ctx.stroke()
            }
        }

        MouseArea {
            id: minMouse
            anchors.fill: parent
            hoverEnabled: true
            onPressed: if (root.win) root.win.showMinimized()
        }
    }

    Rectangle {
        id: maxButton
        objectName: "maximizeButton"
        width: root.btnWidth
        height: root.height
        color: maxMouse.containsMouse ? root.hoverColor1 : "transparent"

        Canvas {
            id: maxCanvas
            objectName: "maxCanvas"
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = root.textColor
                ctx.lineWidth = root.textWidth
                var side = width * 0.4
                var x0 = (width - side) / 2
                var y0 = (height - side) / 2
                ctx.beginPath()
                ctx.rect(x0, y0, side, side)
                if (root.winMaximized) {
                    // The restore mark: a second window peeking out at the top right.
                    ctx.moveTo(x0 + side * 0.4, y0 - 3)
                    ctx.lineTo(x0 + side + 3, y0 - 3)
                    ctx.lineTo(x0 + side + 3, y0 + side * 0.6)
                }
                ctx.stroke()
            }
        }

        MouseArea {
            id: maxMouse
            anchors.fill: parent
            hoverEnabled: true
            onPressed: {
                if (!root.win)
                    return
                if (root.winMaximized)
                    root.win.showNormal()
                else
                    root.win.showMaximized()
            }
        }
    }

    Rectangle {
        id: closeButton
        objectName: "closeButton"
        width: root.btnWidth
        height: root.height
        color: closeMouse.containsMouse ? root.hoverColor2 : "transparent"

        Canvas {
            id: closeCanvas
            objectName: "closeCanvas"
            anchors.fill: parent
            onPaint: {
                var ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = closeMouse.containsMouse ? "white" : root.textColor
                ctx.lineWidth = root.textWidth
                var side = width * 0.5
                var x0 = (width - side) / 2
                var y0 = (height - side) / 2
                ctx.beginPath()
                ctx.moveTo(x0, y0)
                ctx.lineTo(x0 + side, y0 + side)
                ctx.moveTo(x0 + side, y0)
                ctx.lineTo(x0, y0 + side)
                ctx.stroke()
            }
        }

        MouseArea {
            id: closeMouse
            anchors.fill: parent
            hoverEnabled: true
            onContainsMouseChanged: closeCanvas.requestPaint()
            onPressed: if (root.win) root.win.close()
        }
    }

    // Shows the menu right below the menu button, inside the window.
    function openMenu() {
        if (!menu)
            return
        var target = menu.parent ? menu.parent : root
        var p = menuButton.mapToItem(target, menuButton.width, menuButton.height)
        menu.x = Math.max(0, p.x - menu.width)
        menu.y = p.y
        menu.open()
    }

    function repaintAll() {
        menuCanvas.requestPaint()
        minCanvas.requestPaint()
        maxCanvas.requestPaint()
        closeCanvas.requestPaint()
    }

    onTextColorChanged: repaintAll()
    onTextWidthChanged: repaintAll()
    onWinMaximizedChanged: maxCanvas.requestPaint()

    Connections {
        target: root.win
        ignoreUnknownSignals: true
        function onVisibilityChanged() { maxCanvas.requestPaint() }
    }
}
