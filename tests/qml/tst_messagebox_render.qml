import QtQuick 2.9
import QtTest 1.2

// Drawn under Xvfb with OpenGL, where the drop shadow is rendered too.
Item {
    id: root
    width: 700
    height: 500

    Rectangle {
        anchors.fill: parent
        color: "#D0D0D0"
    }

    TestCase {
        id: testCase
        name: "MessageBoxRender"
        when: windowShown

        function test_critical_box_is_drawn() {
            // GIVEN a critical box over a grey background
            var component = Qt.createComponent("qrc:/MessageBox.qml")
            var box = createTemporaryObject(component, root)
            box.critical("", "disk full")
            var panel = findChild(box, "popupPanel")
            var icon = findChild(box, "messageIcon")
            tryCompare(icon, "status", Image.Ready)
            waitForRendering(root)
            // WHEN the window is grabbed
            var image = grabImage(root)
            // THEN the panel is white inside its rounded frame
            var p = panel.mapToItem(root, 0, 0)
            compare(image.pixel(p.x + 20, p.y + panel.height / 2), Qt.rgba(1, 1, 1, 1))
            // the shadow darkens the background just below the frame
            var below = image.pixel(p.x + panel.width / 2, p.y + panel.height - 8)
            verify(below.r < 0xD0 / 255 - 0.01, below)
            // far from the panel the background is untouched
            compare(image.pixel(5, 5), Qt.rgba(0xD0 / 255, 0xD0 / 255, 0xD0 / 255, 1))
            // the error icon is red
            var i = icon.mapToItem(root, 10, 24)
            var red = image.pixel(i.x, i.y)
            verify(red.r > 0.6 && red.g < 0.4 && red.b < 0.4, red)
        }
    }
}
