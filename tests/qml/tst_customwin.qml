import QtQuick 2.9
import QtQuick.Window 2.0
import QtTest 1.2
import "qrc:/"

TestCase {
    id: testCase
    name: "CustomWin"
    when: windowShown

    Component {
        id: windowComponent

        Window {
            id: w
            property alias frame: frame
            property alias content: content
            x: 100
            y: 80
            width: 1100
            height: 600
            minimumWidth: 1024
            minimumHeight: 500
            flags: Qt.Window | Qt.FramelessWindowHint
            color: "transparent"
            visible: true

            CustomWin {
                id: frame
                win: w
                contentItem: Item {
                    id: content
                }
            }
        }
    }

    function createWindow() {
        var w = createTemporaryObject(windowComponent, testCase)
        verify(w !== null)
        tryCompare(w, "visible", true)
        // the offscreen platform may place the window itself: start from a known spot
        w.x = 100
        w.y = 80
        tryCompare(w, "x", 100)
        waitForRendering(w.contentItem)
        return w
    }

    function handle(w, name) {
        var h = findChild(w.frame, name)
        verify(h !== null, name)
        return h
    }

    function test_dragging_left_edge_past_minimum_width() {
        // GIVEN a window 1100 wide at x 100 with a minimum width of 1024
        var w = createWindow()
        var left = handle(w, "leftHandle")
        // WHEN its left edge is dragged 200 to the right
        mousePress(left, 2, 100)
        mouseMove(left, 202, 100)
        // THEN the width stops at the minimum and the edge moved only 76
        tryCompare(w, "width", 1024)
        tryCompare(w, "x", 176)
        compare(w.height, 600)
        mouseRelease(left, 202, 100)
        compare(w.frame.isPressed, false)
    }

    function test_dragging_left_edge_in_steps() {
        var w = createWindow()
        var left = handle(w, "leftHandle")
        mousePress(left, 2, 100)
        // the pointer moves 50 right: the window follows it
        mouseMove(left, 52, 100)
        tryCompare(w, "width", 1050)
        tryCompare(w, "x", 150)
        // the pointer, now at 200 from where it started, is past the minimum
        mouseMove(left, 2 + 200 - 50, 100)
        tryCompare(w, "width", 1024)
        tryCompare(w, "x", 176)
        mouseRelease(left, 2 + 150, 100)
    }

    function test_position_change_data() {
        // window 1100 x 600 at (100, 80), minimum 1024 x 500, press at (0, 0)
        return [
            { tag: "right edge grows", px: 50, py: 0, dx: 1, dy: 1, x: 100, y: 80, w: 1150, h: 600 },
            { tag: "right edge stops at minimum", px: -300, py: 0, dx: 1, dy: 1, x: 100, y: 80, w: 1024, h: 600 },
            { tag: "left edge grows", px: -40, py: 0, dx: -1, dy: 1, x: 60, y: 80, w: 1140, h: 600 },
            { tag: "bottom-right corner", px: 20, py: 30, dx: 1, dy: 1, x: 100, y: 80, w: 1120, h: 630 },
            { tag: "top-left corner", px: 10, py: 20, dx: -1, dy: -1, x: 110, y: 100, w: 1090, h: 580 },
            { tag: "top edge past minimum", px: 0, py: 150, dx: 1, dy: -1, x: 100, y: 180, w: 1100, h: 500 },
            { tag: "bottom edge past minimum", px: 0, py: -150, dx: 1, dy: 1, x: 100, y: 80, w: 1100, h: 500 },
            { tag: "top-right corner", px: 30, py: -30, dx: 1, dy: -1, x: 100, y: 50, w: 1130, h: 630 }
        ]
    }

    function test_position_change(data) {
        var w = createWindow()
        w.frame.press({ x: 0, y: 0 })
        w.frame.positionChange(Qt.point(data.px, data.py), data.dx, data.dy)
        tryCompare(w, "width", data.w)
        tryCompare(w, "height", data.h)
        tryCompare(w, "x", data.x)
        tryCompare(w, "y", data.y)
        w.frame.release()
    }

    function test_position_change_without_press_does_nothing() {
        var w = createWindow()
        w.frame.positionChange(Qt.point(300, 300), 1, 1)
        wait(0)
        compare(w.width, 1100)
        compare(w.height, 600)
    }

    function test_eight_handles_inset_and_on_top() {
        var w = createWindow()
        var names = ["topLeftHandle", "topRightHandle", "bottomLeftHandle", "bottomRightHandle",
                     "leftHandle", "rightHandle", "topHandle", "bottomHandle"]
        for (var i = 0; i < names.length; ++i) {
            var h = handle(w, names[i])
            verify(h.visible, names[i])
            compare(h.parent.z, 1000)
            var p = h.mapToItem(w.contentItem, 0, 0)
            verify(p.x >= 10 && p.y >= 10, names[i])
            verify(p.x + h.width <= w.width - 10 && p.y + h.height <= w.height - 10, names[i])
            verify(Math.min(h.width, h.height) === 4, names[i])
        }
        compare(handle(w, "bottomRightHandle").mapToItem(w.contentItem, 0, 0),
                Qt.point(w.width - 14, w.height - 14))
    }

    function test_content_inset_20() {
        var w = createWindow()
        var frame = findChild(w.frame, "contentFrame")
        compare(w.content.parent, frame)
        compare(w.content.mapToItem(w.contentItem, 0, 0), Qt.point(20, 20))
        compare(w.content.width, w.width - 40)
        compare(w.frame.color, Qt.rgba(0, 0, 0, 0))
    }

    function test_top_strip_moves_the_window() {
        var w = createWindow()
        var strip = findChild(w.frame, "titleStrip")
        compare(strip.height, 50)
        mousePress(strip, 300, 25)
        mouseMove(strip, 340, 15)
        tryCompare(w, "x", 140)
        tryCompare(w, "y", 70)
        mouseRelease(strip, 340, 15)
        compare(w.width, 1100)
    }

    function test_double_click_on_strip_maximises_and_restores() {
        var w = createWindow()
        var strip = findChild(w.frame, "titleStrip")
        mouseDoubleClickSequence(strip, 300, 25)
        tryCompare(w, "visibility", Window.Maximized)
        verify(w.frame.isMax)
        compare(handle(w, "leftHandle").visible, false)
        compare(w.content.mapToItem(w.contentItem, 0, 0), Qt.point(5, 5))
        compare(w.frame.color, Qt.rgba(1, 1, 1, 1))
        mouseDoubleClickSequence(strip, 300, 25)
        tryCompare(w, "visibility", Window.Windowed)
        verify(!w.frame.isMax)
        compare(handle(w, "leftHandle").visible, true)
    }

    function test_background_moves_window_unless_maximised() {
        var w = createWindow()
        var area = findChild(w.frame, "moveArea")
        mousePress(area, 500, 300)
        mouseMove(area, 520, 310)
        tryCompare(w, "x", 120)
        tryCompare(w, "y", 90)
        mouseRelease(area, 520, 310)

        w.showMaximized()
        tryCompare(w, "visibility", Window.Maximized)
        var x0 = w.x, y0 = w.y
        mousePress(area, 500, 300)
        mouseMove(area, 560, 330)
        mouseRelease(area, 560, 330)
        wait(0)
        compare(w.x, x0)
        compare(w.y, y0)
    }
}
