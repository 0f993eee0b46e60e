import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

Item {
    id: root
    width: 600
    height: 800

    Column {
        x: 10
        y: 10
        spacing: 10

        SimpleButton {
            id: simple
            text: "Start"
        }
        CheckButton {
            id: check
            text: "List Mode"
        }
        Text {
            id: linkHolder
            property string text2: ""
            text: "Settings"
            LinkButton {
                id: link
            }
        }
        Rectangle {
            id: plain
            width: 100
            height: 30
            MouseArea {
                id: plainArea
                anchors.fill: parent
            }
            MyToolTip {
                id: plainTip
                text: "file:///a.png"
            }
        }
        SimpleButton {
            id: tippedButton
            text: "Export"
            MyToolTip {
                id: buttonTip
                text: "Each image will be converted into a file separately."
            }
        }
        FlickableEditText {
            id: editor
            width: 200
            height: 60
            text: "first"
        }
        ScaleSlider {
            id: slider
            from: 0
            to: 300
        }
        MyComboBox {
            id: combo
            model: ["TXT", "HTML", "DOCX"]
        }
        Line {
            id: line
            width: 100
        }
    }

    TestCase {
        id: testCase
        name: "Buttons"
        when: windowShown

        SignalSpy { id: simplePressed; target: simple; signalName: "pressed" }
        SignalSpy { id: checkPressed; target: check; signalName: "pressed" }
        SignalSpy { id: linkPressed; target: link; signalName: "pressed" }
        SignalSpy { id: editFinished; target: editor; signalName: "editingFinished" }

        function init() {
            simplePressed.clear()
            checkPressed.clear()
            linkPressed.clear()
            editFinished.clear()
            simple.enabled = true
            check.enabled = true
            check.checked = false
            mouseMove(root, 590, 790)
        }

        function test_simple_button_look() {
            compare(simple.color, "#417ff9")
            compare(simple.border.color, "#417ff9")
            compare(simple.radius, 4)
            compare(simple.textColor, "#ffffff")
            compare(simple.fontSize, 12)
            compare(simple.opacity, 1)
            var textWidth = simple.implicitWidth - 2 * 20
            verify(textWidth > 0)
            simple.fixWidth = 80
            simple.fixHeight = 30
            compare(simple.width, 80)
            compare(simple.height, 30)
            simple.fixWidth = 0
            simple.fixHeight = 0
            compare(simple.width, textWidth + 40)
        }

        function test_simple_button_press_takes_focus_and_emits() {
            editor.textEdit.forceActiveFocus()
            mouseClick(simple)
            compare(simplePressed.count, 1)
            verify(simple.activeFocus)
        }

        function test_simple_button_hover_and_disabled() {
            mouseMove(simple, 5, 5)
            tryCompare(simple, "opacity", 0.5)
            mouseMove(root, 590, 790)
            tryCompare(simple, "opacity", 1)
            simple.enabled = false
            compare(simple.opacity, 0.5)
            mouseClick(simple)
            compare(simplePressed.count, 0)
        }

        function test_check_button_toggles() {
            compare(check.border.color, "#dddfe3")
            compare(check.border.width, 1)
            mouseClick(check)
            compare(check.checked, true)
            compare(checkPressed.count, 1)
            compare(check.border.color, "#4984f9")
            compare(check.border.width, 2)
            verify(check.activeFocus)
            mouseClick(check)
            compare(check.checked, false)
            compare(checkPressed.count, 2)
            check.enabled = false
            compare(check.opacity, 0.3)
            mouseClick(check)
            compare(check.checked, false)
        }

        function test_check_button_hovered() {
            mouseMove(check, 3, 3)
            tryCompare(check, "hovered", true)
            mouseMove(root, 590, 790)
            tryCompare(check, "hovered", false)
        }

        function test_link_button() {
            compare(link.text, "Settings")
            compare(link.color, "#000000")
            compare(link.font.pixelSize, 12)
            link.color = "#2683FF"
            mouseMove(link, 3, 3)
            tryCompare(link, "color", "#608dfa")
            mouseMove(root, 590, 790)
            tryCompare(link, "color", "#2683ff")
            mouseClick(link)
            compare(linkPressed.count, 1)
            verify(link.activeFocus)
        }

        function test_tooltip_on_a_plain_item() {
            // GIVEN a tooltip inside a plain rectangle
            plainTip.text = "file:///a.png"
            // WHEN the pointer rests on the rectangle
            mouseMove(plain, 10, 10)
            // THEN the tooltip shows the text
            tryCompare(plainTip, "hovered", true)
            tryCompare(plainTip.toolTip, "visible", true)
            compare(plainTip.toolTip.text, "file:///a.png")
            mouseMove(root, 590, 790)
            tryCompare(plainTip.toolTip, "visible", false)
            // clicks reach what lies under the tooltip's area
            var spy = spyComponent.createObject(testCase, { target: plainArea, signalName: "clicked" })
            mouseClick(plain, 10, 10)
            compare(spy.count, 1)
        }

        function test_tooltip_without_text_stays_hidden() {
            plainTip.text = ""
            mouseMove(plain, 10, 10)
            tryCompare(plainTip, "hovered", true)
            wait(700)
            compare(plainTip.toolTip.visible, false)
            plainTip.text = "file:///a.png"
        }

        function test_tooltip_inside_a_button_keeps_the_button_working() {
            mouseMove(tippedButton, 5, 5)
            tryCompare(buttonTip, "hovered", true)
            tryCompare(tippedButton, "opacity", 0.5)
            tryCompare(buttonTip.toolTip, "visible", true)
            var spy = spyComponent.createObject(testCase, { target: tippedButton, signalName: "pressed" })
            mouseClick(tippedButton)
            compare(spy.count, 1)
            mouseMove(root, 590, 790)
            tryCompare(buttonTip, "hovered", false)
        }

        function test_editor_reports_its_text_when_editing_finishes() {
            // GIVEN the editor has the focus
            mouseClick(editor, 150, 10)
            verify(editor.textEdit.activeFocus)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_X)
            // WHEN the focus moves on
            mouseClick(simple)
            // THEN editingFinished carries the text
            compare(editFinished.count, 1)
            compare(editFinished.signalArguments[0][0], "firstx")
            compare(editor.text, "firstx")
            compare(editor.textFormat, TextEdit.PlainText)
            compare(editor.textEdit.wrapMode, TextEdit.Wrap)
        }

        function test_editor_follows_the_cursor() {
            editor.text = new Array(40).join("line\n") + "end"
            editor.textEdit.forceActiveFocus()
            editor.textEdit.cursorPosition = editor.text.length
            tryVerify(function() { return editor.contentY > 0 })
            editor.textEdit.cursorPosition = 0
            tryCompare(editor, "contentY", 0)
            editor.text = "first"
        }

        function test_slider_look() {
            compare(slider.handle.width, 14)
            compare(slider.handle.height, 14)
            compare(slider.handle.color, "#f6f6f6")
            compare(slider.background.height, 4)
            compare(slider.background.implicitWidth, 200)
            slider.value = 150
            compare(slider.background.children[0].width, slider.background.width / 2)
            mousePress(slider.handle, 7, 7)
            tryCompare(slider.handle, "color", "#f0f0f0")
            mouseRelease(slider.handle, 7, 7)
        }

        function test_combo_box() {
            verify(combo.width >= 120)
            verify(combo.height >= 40)
            compare(combo.displayText, "TXT")
            compare(combo.background.border.width, 1)
            combo.forceActiveFocus()
            compare(combo.background.border.width, 2)
            mouseClick(combo)
            tryCompare(combo.popup, "opened", true)
            compare(combo.popup.y, combo.height)
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
        }

        function pixelOf(canvas, x, y) {
            var d = canvas.getContext("2d").getImageData(x, y, 1, 1).data
            return [d[0], d[1], d[2], d[3]]
        }

        function test_line() {
            compare(line.height, 1)
            compare(line.color, "#e9ecef")
            line.requestPaint()
            tryVerify(function() { return line.available && pixelOf(line, 50, 0)[3] === 255 })
            compare(pixelOf(line, 0, 0), [0xE9, 0xEC, 0xEF, 255])
            compare(pixelOf(line, 99, 0), [0xE9, 0xEC, 0xEF, 255])
            line.visible = false
            line.color = "#AAB3C7"
            line.visible = true
            tryVerify(function() { return pixelOf(line, 50, 0)[0] === 0xAA })
            line.color = "#E9ECEF"
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
    }
}
