import QtQuick 2.9

// A separator line, 1 pixel high by default, filled with `color`.
Canvas {
    id: root

    property color color: "#E9ECEF"

    height: 1

    onPaint: {
        var ctx = getContext("2d")
        ctx.clearRect(0, 0, width, height)
        ctx.fillStyle = root.color
        ctx.fillRect(0, 0, width, height)
    }
    onVisibleChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
}
