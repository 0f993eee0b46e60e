import QtQuick 2.9
import QtQuick.Window 2.0
import QtQuick.Controls 2.2
import QtTest 1.2
import "qrc:/"

TestCase {
    id: testCase
    name: "WinControlBar"
    when: windowShown

    Component {
        id: windowComponent

        Window {
            id: w
            property alias bar: bar
            property alias menu: menu
            width: 600
            height: 400
            visible: true

            WinControlBar {
                id: bar
                anchors.right: parent.right
                anchors.top: parent.top
                win: w
                menu: menu
            }

            Menu {
                id: menu
                width: 180
                MyMenuItem {
                    objectName: "recentsItem"
                    text: "Recent Projects"
                    iconSource: "qrc:/qrc/menuitem_projects.png"
                }
                MyMenuItem {
                    text: "Help"
                    enabled: false
                }
            }
        }
    }

    Component {
        id: plainBarComponent
        Window {
            property alias bar: bar
            width: 300
            height: 100
            visible: true
            WinControlBar {
                id: bar
            }
        }
    }

    function createWindow(component) {
        var w = createTemporaryObject(component || windowComponent, testCase)
        verify(w !== null)
        tryCompare(w, "visible", true)
        waitForRendering(w.contentItem)
        return w
    }

    function test_buttons_are_btnWidth_wide_and_30_high() {
        var w = createWindow()
        compare(w.bar.height, 30)
        var names = ["menuButton", "minimizeButton", "maximizeButton", "closeButton"]
        for (var i = 0; i < names.length; ++i) {
            var b = findChild(w.bar, names[i])
            verify(b.visible, names[i])
            compare(b.width, 25)
            compare(b.height, 30)
        }
        compare(w.bar.width, 100)
    }

    function test_menu_button_only_with_a_menu() {
        var w = createWindow(plainBarComponent)
        compare(findChild(w.bar, "menuButton").visible, false)
        compare(w.bar.width, 75)
        // without a window the buttons do nothing
        mouseClick(findChild(w.bar, "closeButton"))
        mouseClick(findChild(w.bar, "maximizeButton"))
        compare(w.visible, true)
    }

    function test_menu_opens_below_the_bar() {
        var w = createWindow()
        var button = findChild(w.bar, "menuButton")
        mouseClick(button)
        tryCompare(w.menu, "opened", true)
        var barBottom = w.bar.mapToItem(w.contentItem, 0, w.bar.height).y
        compare(w.menu.y, barBottom)
        verify(w.menu.x + w.menu.width <= w.width)
        var item = w.menu.itemAt(0)
        compare(item.objectName, "recentsItem")
        compare(item.height, 40)
        compare(item.leftPadding, 20)
        compare(item.rightPadding, 20)
        compare(item.textContentItem.text, "Recent Projects")
        compare(item.opacity, 1)
        compare(w.menu.itemAt(1).opacity, 0.5)
        w.menu.close()
    }

    // Largest alpha of the canvas's pixels in the rectangle (x, y, w, h).
    function inkIn(canvas, x, y, w, h) {
        var data = canvas.getContext("2d").getImageData(x, y, w, h).data
        var ink = 0
        for (var i = 3; i < data.length; i += 4)
            ink = Math.max(ink, data[i])
        return ink
    }

    function paintedCanvas(w, name) {
        var canvas = findChild(w.bar, name)
        verify(canvas !== null, name)
        canvas.requestPaint()
        tryVerify(function() { return canvas.available && inkIn(canvas, 0, 0, 25, 30) > 0 }, 5000, name)
        return canvas
    }

    function test_menu_lines() {
        var w = createWindow()
        var canvas = paintedCanvas(w, "menuCanvas")
        // 25 x 30: lines 12 long from x 6, at y 3 + k * 6 for k = 1, 2, 3
        var ys = [9, 15, 21]
        for (var k = 0; k < 3; ++k) {
            verify(inkIn(canvas, 12, ys[k] - 1, 1, 2) > 0, "line " + k)
            verify(inkIn(canvas, 7, ys[k] - 1, 1, 2) > 0, "line start " + k)
            compare(inkIn(canvas, 0, ys[k] - 1, 5, 2), 0)
            compare(inkIn(canvas, 19, ys[k] - 1, 6, 2), 0)
        }
        compare(inkIn(canvas, 0, 11, 25, 2), 0)
        compare(inkIn(canvas, 0, 0, 25, 7), 0)
    }

    function test_minimise_and_close_marks() {
        var w = createWindow()
        var min = paintedCanvas(w, "minCanvas")
        // a line 10 long at half height
        verify(inkIn(min, 12, 14, 1, 2) > 0)
        compare(inkIn(min, 0, 0, 25, 12), 0)
        compare(inkIn(min, 0, 18, 25, 12), 0)
        compare(inkIn(min, 0, 14, 6, 2), 0)
        var close = paintedCanvas(w, "closeCanvas")
        // the diagonals of a 12.5 square around the centre cross in the middle
        verify(inkIn(close, 12, 14, 1, 2) > 0)
        verify(inkIn(close, 7, 9, 2, 2) > 0)
        verify(inkIn(close, 16, 9, 2, 2) > 0)
        compare(inkIn(close, 12, 9, 1, 2), 0)
        compare(inkIn(close, 0, 0, 5, 5), 0)
    }

    function test_maximise_mark_shows_restore_corner_when_maximised() {
        var w = createWindow()
        var max = paintedCanvas(w, "maxCanvas")
        // a square of side 10 from (7.5, 10): ink on its top edge, none inside
        verify(inkIn(max, 12, 9, 1, 2) > 0)
        compare(inkIn(max, 10, 12, 5, 6), 0)
        // no restore corner above it while the window is not maximised
        compare(inkIn(max, 14, 5, 6, 3), 0)
        w.showMaximized()
        tryCompare(w, "visibility", Window.Maximized)
        tryVerify(function() { return inkIn(max, 14, 5, 6, 3) > 0 })
        w.showNormal()
        tryVerify(function() { return inkIn(max, 14, 5, 6, 3) === 0 })
    }

    function test_hover_colours() {
        var w = createWindow()
        var min = findChild(w.bar, "minimizeButton")
        var close = findChild(w.bar, "closeButton")
        mouseMove(min, 5, 5)
        tryCompare(min, "color", "#f5f5f5")
        mouseMove(close, 5, 5)
        tryCompare(close, "color", "#c42b1d")
        compare(min.color, Qt.rgba(0, 0, 0, 0))
    }

    function test_maximise_button_toggles() {
        var w = createWindow()
        var max = findChild(w.bar, "maximizeButton")
        mouseClick(max)
        tryCompare(w, "visibility", Window.Maximized)
        verify(w.bar.winMaximized)
        mouseClick(findChild(w.bar, "maximizeButton"))
        tryCompare(w, "visibility", Window.Windowed)
    }

    function test_minimise_button() {
        var w = createWindow()
        mouseClick(findChild(w.bar, "minimizeButton"))
        tryCompare(w, "visibility", Window.Minimized)
    }

    function test_close_button_closes_the_window() {
        var w = createWindow()
        mouseClick(findChild(w.bar, "closeButton"))
        tryCompare(w, "visible", false)
    }
}
