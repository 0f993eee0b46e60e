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
