import QtQuick 2.9
import QtQuick.Window 2.0
import QtTest 1.2

Item {
    id: root
    width: 800
    height: 600

    MouseArea {
        id: underneath
        anchors.fill: parent
    }

    TestCase {
        id: testCase
        name: "MessageBox"
        when: windowShown

        property QtObject box: null
        property int okCalls: 0
        property int cancelCalls: 0
        property int yesCalls: 0
        property int noCalls: 0

        SignalSpy {
            id: underneathClicks
            target: underneath
            signalName: "clicked"
        }

        function init() {
            okCalls = 0
            cancelCalls = 0
            yesCalls = 0
            noCalls = 0
            underneathClicks.clear()
        }

        function createBox(properties) {
            var component = Qt.createComponent("qrc:/MessageBox.qml")
            compare(component.status, Component.Ready, component.errorString())
            box = createTemporaryObject(component, root, properties || {})
            verify(box !== null)
            return box
        }

        function button(name) {
            var b = findChild(box, name)
            verify(b !== null, name)
            return b
        }

        // close() hides and destroys the box
        function verifyClosed() {
            verify(box === null || !box.visible)
            tryCompare(testCase, "box", null)
        }

        function test_question_without_no_callback_closes_on_no() {
            // GIVEN a question with only a Yes callback
            createBox().question("", "Delete?", function() { yesCalls++ })
            // WHEN No is pressed
            mouseClick(button("noButton"))
            // THEN nothing is called and the box closes
            compare(yesCalls, 0)
            verifyClosed()
        }

        function test_question_without_no_callback_closes_on_escape() {
            createBox().question("", "Delete?", function() { yesCalls++ })
            keyClick(Qt.Key_Escape)
            compare(yesCalls, 0)
            verifyClosed()
        }

        function test_return_in_information_calls_ok_once_and_closes() {
            // GIVEN an information box with an OK callback
            createBox().information("", "Done", function() { okCalls++ })
            // WHEN Return is pressed twice in a row
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Return)
            // THEN OK ran once and the box is gone
            compare(okCalls, 1)
            verifyClosed()
        }

        function test_keys_still_work_after_clicking_the_text() {
            createBox().information("", "Some text to select", function() { okCalls++ })
            var shown = findChild(box, "messageText")
            mouseClick(shown, 5, 5)
            keyClick(Qt.Key_Return)
            compare(okCalls, 1)
            verifyClosed()
        }

        function test_enter_key_acts_like_return() {
            createBox().information("", "Done", function() { okCalls++ })
            keyClick(Qt.Key_Enter)
            compare(okCalls, 1)
            verifyClosed()
        }

        function test_keys_call_their_callbacks() {
            createBox().question("", "Go on?", function() { yesCalls++ }, function() { noCalls++ })
            keyClick(Qt.Key_Return)
            compare(yesCalls, 1)
            compare(noCalls, 0)
            verifyClosed()

            createBox().question("", "Go on?", function() { yesCalls++ }, function() { noCalls++ })
            keyClick(Qt.Key_Escape)
            compare(yesCalls, 1)
            compare(noCalls, 1)
            verifyClosed()
        }

        function test_escape_calls_cancel_then_no() {
            var order = []
            createBox({ buttons: 2 | 8 })
            box.cancel = function() { order.push("cancel") }
            box.no = function() { order.push("no") }
            box.ok = function() { order.push("ok") }
            box.open()
            keyClick(Qt.Key_Escape)
            compare(order, ["cancel", "no"])
            verifyClosed()
        }

        function test_critical_with_empty_title() {
            // GIVEN / WHEN
            createBox().critical("", "disk full")
            // THEN the title is made of the product name and version
            compare(box.title, "Brindlex Image To Text Converter v3.1.3")
            compare(box.text, "An Error Occurred. <br/><br/>disk full")
            compare(box.shownText,
                    "<b>Brindlex Image To Text Converter v3.1.3</b><br/><br/>An Error Occurred. <br/><br/>disk full")
            var shown = findChild(box, "messageText")
            var plain = shown.getText(0, shown.length)
            verify(plain.indexOf("Brindlex Image To Text Converter v3.1.3") === 0, plain)
            verify(plain.indexOf("An Error Occurred. ") > 0, plain)
            compare(box.buttons, 1)
            compare(box.shownIconSource, "qrc:/qrc/icon_error.png")
        }

        function test_critical_keeps_a_given_title() {
            createBox().critical("Export", "disk full")
            compare(box.shownText, "<b>Export</b><br/><br/>An Error Occurred. <br/><br/>disk full")
        }

        function test_text_without_title_is_shown_alone() {
            createBox().information("", "Only text")
            compare(box.shownText, "Only text")
        }

        function test_functions_set_buttons_and_icons_data() {
            return [
                { tag: "information", fn: "information", buttons: 1, icon: "qrc:/qrc/icon_alert.png" },
                { tag: "suc", fn: "suc", buttons: 1, icon: "qrc:/qrc/icon_suc.png" },
                { tag: "warning", fn: "warning", buttons: 1, icon: "qrc:/qrc/icon_warning.png" },
                { tag: "question", fn: "question", buttons: 4 | 8, icon: "qrc:/qrc/icon_question.png" },
                { tag: "critical", fn: "critical", buttons: 1, icon: "qrc:/qrc/icon_error.png" }
            ]
        }

        function test_functions_set_buttons_and_icons(data) {
            createBox()[data.fn]("T", "text")
            compare(box.buttons, data.buttons)
            compare(box.shownIconSource, data.icon)
            var image = findChild(box, "messageIcon")
            compare(image.width, 48)
            tryCompare(image, "status", Image.Ready)
            compare(button("okButton").visible, (data.buttons & 1) !== 0)
            compare(button("cancelButton").visible, false)
            compare(button("yesButton").visible, (data.buttons & 4) !== 0)
            compare(button("noButton").visible, (data.buttons & 8) !== 0)
        }

        function test_icon_values_data() {
            return [
                { tag: "alert", icon: 1, src: "qrc:/qrc/icon_alert.png" },
                { tag: "warning", icon: 2, src: "qrc:/qrc/icon_warning.png" },
                { tag: "question", icon: 3, src: "qrc:/qrc/icon_question.png" },
                { tag: "error", icon: 4, src: "qrc:/qrc/icon_error.png" },
                { tag: "success", icon: 5, src: "qrc:/qrc/icon_suc.png" },
                { tag: "unknown value", icon: 9, src: "qrc:/qrc/icon_alert.png" }
            ]
        }

        function test_icon_values(data) {
            createBox({ icon: data.icon })
            compare(box.shownIconSource, data.src)
            box.iconSrc = "qrc:/qrc/main-icon.png"
            compare(box.shownIconSource, "qrc:/qrc/main-icon.png")
        }

        function test_all_buttons_in_order_and_each_calls_its_callback() {
            var called = []
            createBox({ buttons: 1 | 2 | 4 | 8, okText: "Save" })
            box.ok = function() { called.push("ok") }
            box.open()
            var ok = button("okButton"), cancel = button("cancelButton")
            var yes = button("yesButton"), no = button("noButton")
            compare(ok.text, "Save")
            compare(cancel.text, "Cancel")
            compare(yes.text, "Yes")
            compare(no.text, "NO")
            verify(ok.x < cancel.x && cancel.x < yes.x && yes.x < no.x)
            // white style for the secondary buttons
            compare(cancel.color, "#ffffff")
            compare(no.textColor, "#444e63")
            mouseClick(ok)
            compare(called, ["ok"])
            verifyClosed()
        }

        function test_callback_that_throws_still_closes_the_box() {
            createBox().information("", "x")
            try {
                box.finish([function() { throw new Error("callback failed") }])
            } catch (e) {
            }
            verifyClosed()
        }

        function test_box_blocks_input_below_and_is_centred() {
            // GIVEN a question box 400 wide
            createBox({ popContentImplicitWidth: 400 }).question("", "Sure?")
            var panel = findChild(box, "popupPanel")
            compare(panel.width, 400)
            compare(panel.x, (root.width - 400) / 2)
            // WHEN the area beside the panel is clicked
            mouseClick(root, 10, 10)
            // THEN nothing below receives it
            compare(underneathClicks.count, 0)
        }

        function test_top_strip_drags_the_panel() {
            createBox().information("", "Move me")
            var panel = findChild(box, "popupPanel")
            var x0 = panel.x, y0 = panel.y
            mousePress(panel, 100, 15)
            mouseMove(panel, 130, 35)
            mouseRelease(panel, 130, 35)
            compare(panel.x, x0 + 30)
            compare(panel.y, y0 + 20)
        }

        function test_box_created_on_a_window_covers_it() {
            // GIVEN a window, as the main window creates its boxes
            var w = createTemporaryObject(windowComponent, testCase)
            tryCompare(w, "visible", true)
            var component = Qt.createComponent("qrc:/MessageBox.qml")
            box = component.createObject(w)
            // WHEN a question is asked
            box.question("", "Confirm to delete image?", function() { yesCalls++ })
            // THEN the box covers the window's content and has the keyboard
            compare(box.parent, w.contentItem)
            tryCompare(box, "width", w.width)
            tryCompare(box, "height", w.height)
            verify(box.activeFocus)
            mouseClick(findChild(box, "yesButton"))
            compare(yesCalls, 1)
            verifyClosed()
        }

        Component {
            id: windowComponent
            Window {
                width: 640
                height: 480
                visible: true
            }
        }

        function test_panel_cannot_be_dragged_out_of_reach() {
            createBox().information("", "Move me")
            var panel = findChild(box, "popupPanel")
            mousePress(panel, 100, 15)
            mouseMove(panel, 100 - 2000, 15 - 2000)
            compare(panel.x, 0)
            compare(panel.y, 0)
            // moving back moves the panel at once
            mouseMove(panel, 100 + 20, 15 + 10)
            compare(panel.x, 20)
            compare(panel.y, 10)
            mouseMove(panel, 100 + 3000, 15 + 3000)
            mouseRelease(panel, 100 + 3000, 15 + 3000)
            compare(panel.x, root.width - panel.width)
            compare(panel.y, root.height - panel.height)
        }

        function test_panel_height_follows_the_text() {
            createBox().information("", "short")
            var panel = findChild(box, "popupPanel")
            var textView = findChild(box, "messageText").parent.parent
            // text row: 40 above, the 48 high icon, 20 below; then the buttons and 40
            tryVerify(function() { return panel.height >= 40 + 48 + 20 + 30 + 40 })
            var shortHeight = panel.height
            box.text = new Array(200).join("many words ")
            tryVerify(function() { return panel.height > shortHeight })
            // the text area stops growing at 400 and scrolls
            box.text = new Array(3000).join("many words ")
            tryCompare(textView, "height", 400)
            verify(textView.contentHeight > 400)
        }
    }
}
