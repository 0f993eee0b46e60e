import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.2

// The centre pane: the current image, fitted to the pane's width, which the
// mouse drags and the wheel zooms; "Re-convert" and the zoom slider below.
Item {
    id: root

    property var item: null
    property real imgScale: 1.0

    // "Re-convert" was pressed for the item.
    signal reconvertRequested(var item)
    // The image was clicked (not dragged) at (x, y) in page pixels.
    signal pageClicked(real x, real y)

    // The word outlined on the image, in page pixels (empty for none), and
    // the page's size in pixels, which the image is fitted from.
    property rect wordBox: Qt.rect(0, 0, 0, 0)
    property size pageSize: Qt.size(0, 0)
    onWordBoxChanged: Qt.callLater(scrollToWord)

    // The image file is shown turned by the item's quarter turns, while word
    // boxes are in the pixels of the upright page: these convert between the
    // two (pageSize is the upright page's size).
    function storedBoxOf(box) {
        var w = pageSize.width
        var h = pageSize.height
        switch (image.turn) {
        case 1: return Qt.rect(box.y, w - box.x - box.width, box.height, box.width)
        case 2: return Qt.rect(w - box.x - box.width, h - box.y - box.height, box.width, box.height)
        case 3: return Qt.rect(h - box.y - box.height, box.x, box.height, box.width)
        default: return box
        }
    }
    function uprightPointOf(x, y) {
        var w = pageSize.width
        var h = pageSize.height
        switch (image.turn) {
        case 1: return Qt.point(w - y, x)
        case 2: return Qt.point(w - x, h - y)
        case 3: return Qt.point(y, h - x)
        default: return Qt.point(x, y)
        }
    }

    // Moves the image so that the outlined word is in view.
    function scrollToWord() {
        if (!wordOutline.visible)
            return
        var r = wordOutline.mapToItem(viewport, 0, 0, wordOutline.width, wordOutline.height)
        var dx = 0
        var dy = 0
        if (r.x < 0 || r.x + r.width > viewport.width)
            dx = viewport.width / 2 - (r.x + r.width / 2)
        if (r.y < 0 || r.y + r.height > viewport.height)
            dy = viewport.height / 2 - (r.y + r.height / 2)
        image.x += dx
        image.y += dy
    }

    // Device pixels per pixel of the window.
    readonly property real devicePixels: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    // The zoom the image is decoded for: it follows imgScale once the zoom
    // has rested a moment, so that a turn of the wheel decodes once.
    property real decodeScale: 1
    Timer {
        id: zoomRest
        interval: 200
        onTriggered: root.decodeScale = Math.max(1, root.imgScale)
    }
    onImgScaleChanged: {
        if (imgScale <= 1)
            decodeScale = 1
        else
            zoomRest.restart()
    }

    // A decode size in pixels, rounded up to a multiple of 256.
    function decodeStep(pixels) {
        return Math.max(256, Math.ceil(pixels / 256) * 256)
    }

    // The slider's value for a scale: whole percent above 100 %, 0 below.
    function sliderValueFor(scale) {
        if (scale < 1)
            return 0
        return Math.floor((scale - 1) * 100 + 1e-6)
    }

    function applySliderValue() {
        var wanted = Math.min(zoomSlider.to, sliderValueFor(imgScale))
        if (zoomSlider.value !== wanted)
            imgScale = (zoomSlider.value + 100) / 100
    }

    function zoomByWheel(angleY) {
        if (angleY > 0)
            imgScale = imgScale / 0.9
        else if (imgScale > 0.5)
            imgScale = imgScale * 0.9
    }

    Item {
        id: srcStrip
        objectName: "srcStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 15

        MyToolTip {
            text: root.item ? root.item.src : ""
        }
    }

    Item {
        id: viewport
        objectName: "imageViewport"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: srcStrip.bottom
        anchors.bottom: bottomBar.top
        clip: true

        // White paper under the picture, so that a transparent image shows
        // as it is recognised: dark text on white.
        Rectangle {
            objectName: "centerImagePaper"
            anchors.centerIn: image
            width: image.paintedWidth
            height: image.paintedHeight
            scale: image.scale
            rotation: image.rotation
            color: "white"
            visible: image.status === Image.Ready
        }

        // Shown upright: turned by the item's quarter turns, its box turned
        // with it so that it still fits the pane.
        Image {
            id: image
            objectName: "centerImage"
            readonly property int turn: root.item ? root.item.turn : 0
            readonly property bool across: turn % 2 === 1
            width: across ? viewport.height : viewport.width
            height: across ? viewport.width : viewport.height
            x: (viewport.width - width) / 2
            y: (viewport.height - height) / 2
            rotation: 90 * turn
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            // Decoded at the size it is shown (in device pixels, rounded up
            // to a step so that small changes of the pane do not decode it
            // again), not at the file's: a page scanned at 300 dpi is some
            // 35 MB decoded whole. A file smaller than that is decoded at
            // its own size.
            sourceSize.width: root.decodeStep(width * root.devicePixels)
            sourceSize.height: root.decodeStep(height * root.devicePixels)
            // Not before the pane has its size: an image asked for without
            // a size would be decoded whole first.
            source: root.item && width > 0 && height > 0 ? root.item.src : ""
            scale: root.imgScale

            // Page pixels in the image's own coordinates.
            readonly property real storedWidth: across ? root.pageSize.height : root.pageSize.width
            readonly property real pageZoom: storedWidth > 0 ? paintedWidth / storedWidth : 0
            readonly property rect storedWordBox: root.storedBoxOf(root.wordBox)
            readonly property real paintedX: (width - paintedWidth) / 2
            readonly property real paintedY: (height - paintedHeight) / 2

            // Zoomed in, the same file decoded again at the size it is now
            // shown at, over the image decoded for the pane, which stays
            // under it while this one is read. Zoomed out again, it goes.
            Image {
                id: zoomedImage
                objectName: "zoomedImage"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                cache: false
                visible: status === Image.Ready
                sourceSize.width: root.decodeStep(image.width * root.devicePixels * root.decodeScale)
                sourceSize.height: root.decodeStep(image.height * root.devicePixels * root.decodeScale)
                source: root.decodeScale > 1 && image.status === Image.Ready ? image.source : ""
            }

            // The word of the editor's cursor.
            Rectangle {
                id: wordOutline
                objectName: "wordOutline"
                readonly property real pad: 2
                visible: image.status === Image.Ready && image.pageZoom > 0 && root.wordBox.width > 0
                x: image.paintedX + image.storedWordBox.x * image.pageZoom - pad
                y: image.paintedY + image.storedWordBox.y * image.pageZoom - pad
                width: image.storedWordBox.width * image.pageZoom + 2 * pad
                height: image.storedWordBox.height * image.pageZoom + 2 * pad
                color: "#22E8412C"
                border.color: "#E8412C"
                border.width: Math.max(1, 2 / image.scale)
                onVisibleChanged: if (visible) Qt.callLater(root.scrollToWord)
            }
        }

        // The image was drawn again (a page whose file was gone): the same
        // source is loaded anew.
        Connections {
            target: root.item
            ignoreUnknownSignals: true
            function onImageRevisionChanged() {
                image.source = ""
                image.source = Qt.binding(function() {
                    return root.item && image.width > 0 && image.height > 0 ? root.item.src : ""
                })
            }
        }

        MouseArea {
            objectName: "imageMouse"
            anchors.fill: parent
            drag.target: image
            onWheel: root.zoomByWheel(wheel.angleDelta.y)
            onClicked: {
                if (image.pageZoom <= 0)
                    return
                var p = image.mapFromItem(viewport, mouse.x, mouse.y)
                var upright = root.uprightPointOf((p.x - image.paintedX) / image.pageZoom,
                                                  (p.y - image.paintedY) / image.pageZoom)
                root.pageClicked(upright.x, upright.y)
            }
        }
    }

    Item {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40

        SimpleButton {
            objectName: "reconvertButton"
            anchors.left: parent.left
            anchors.leftMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Re-convert")
            fixWidth: 100
            fixHeight: 28
            visible: root.item ? !root.item.isRunning : false
            onPressed: root.reconvertRequested(root.item)
        }

        Text {
            id: zoomText
            objectName: "zoomText"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            width: 45
            text: qsTr("%1%").arg(zoomSlider.value)
            font.pixelSize: FONTSIZE_SUB
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
        }

        ScaleSlider {
            id: zoomSlider
            objectName: "zoomSlider"
            anchors.right: zoomText.left
            anchors.verticalCenter: parent.verticalCenter
            width: 200
            from: 0
            to: 300
            stepSize: 1
            value: Math.min(to, root.sliderValueFor(root.imgScale))
            // The scale follows after the event queue has been processed.
            onValueChanged: Qt.callLater(root.applySliderValue)
        }
    }
}
