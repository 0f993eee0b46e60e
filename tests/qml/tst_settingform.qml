import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: itemComponent
        MySettingForm_Item {}
    }

    Component {
        id: formComponent
        MySettingForm {
            title: "Convert Settings"
            settingsArea: Column {
                objectName: "area"
            }
        }
    }

    Component {
        id: popupComponent
        MyPopup {}
    }

    Component {
        id: buttonComponent
        SimpleButton { text: "Set"; fixWidth: 80; fixHeight: 30 }
    }

    Component {
        id: blockComponent
        Rectangle { width: 200; height: 120 }
    }

    Item {
        id: host
        width: 600
        height: 200
    }

    TestCase {
        id: testCase
        name: "SettingForm"
        when: windowShown

        function createRow(properties) {
            var row = createTemporaryObject(itemComponent, host, properties)
            verify(row !== null)
            return row
        }

        function test_title_column_with_titleWidth_0_fits_the_title() {
            // GIVEN a row whose title column has no fixed width
            var row = createRow({ title: "Detect Tables:", titleWidth: 0 })
            var title = findChild(row, "settingTitle")
            // THEN the column is as wide as the title text
            verify(title.implicitWidth > 0)
            compare(title.width, title.implicitWidth)
            verify(!title.truncated)
            // and the detail starts 15 after it
            var detail = findChild(row, "settingDetail")
            compare(detail.x, title.width + 15)
        }

        function test_title_column_default_width() {
            var row = createRow({ title: "A title far longer than one hundred pixels can hold" })
            var title = findChild(row, "settingTitle")
            compare(row.titleWidth, 100)
            compare(title.width, 100)
            verify(title.truncated)
            verify(title.font.italic)
            compare(findChild(row, "settingDetail").x, 115)
        }

        function test_row_size_fonts_and_separator() {
            var row = createRow({ title: "Images:", detail: "file:///a.png" })
            compare(row.height, 60)
            compare(row.width, host.width)
            compare(row.titleFontSize, 12)
            compare(row.detailFontSize, 11)
            var line = findChild(row, "settingSepLine")
            verify(line.visible)
            compare(line.height, 1)
            compare(line.y, 59)
            compare(row.detailItem.text, "file:///a.png")
            verify(row.detailItem.readOnly)
            row.hasSepLine = false
            compare(line.visible, false)
        }

        function test_op_item_at_the_right_centred() {
            var row = createRow({ title: "Languages:" })
            var button = createTemporaryObject(buttonComponent, testCase)
            row.opItem = button
            var op = findChild(row, "settingOp")
            compare(op.width, 80)
            compare(op.x, row.width - 80)
            compare(button.mapToItem(row, 0, 0).y, (60 - 30) / 2)
            var detail = findChild(row, "settingDetail")
            compare(detail.x + detail.width, row.width - 80 - 15)
        }

        function test_custom_detail_item_replaces_the_text() {
            var row = createRow({ title: "Page Dewarp:", detail: "ignored" })
            var block = createTemporaryObject(blockComponent, testCase)
            row.detailItem = block
            compare(block.parent, findChild(row, "settingDetail"))
            compare(block.height, 60)
        }

        function test_form_frame_and_buttons() {
            // GIVEN a settings form
            var form = createTemporaryObject(formComponent, root)
            var okSpy = signalSpy.createObject(testCase, { target: form, signalName: "okPressed" })
            var closeSpy = signalSpy.createObject(testCase, { target: form, signalName: "closePressed" })
            var panel = findChild(form, "popupPanel")
            compare(panel.width, 500)
            compare(panel.height, 400)
            compare(findChild(form, "formTitle").text, "Convert Settings")
            var ok = findChild(form, "okButton")
            var close = findChild(form, "closeButton")
            compare(ok.text, "OK")
            compare(close.text, "Cancel")
            compare(ok.width, 80)
            compare(ok.height, 30)
            compare(close.color, "#ffffff")
            verify(close.x < ok.x)
            // the buttons sit at the bottom right inside the 40 margin
            compare(ok.mapToItem(panel, 0, 0).x + ok.width, 500 - 40)
            compare(ok.mapToItem(panel, 0, 0).y + ok.height, 400 - 40)
            // the settings area lies between title and buttons
            var area = findChild(form, "area")
            verify(area.height > 0)
            verify(area.mapToItem(panel, 0, 0).y >= 40 + 20)
            // WHEN the buttons are pressed
            mouseClick(ok)
            mouseClick(close)
            // THEN each emits its signal once
            compare(okSpy.count, 1)
            compare(closeSpy.count, 1)
        }

        function test_popup_sizes() {
            var popup = createTemporaryObject(popupComponent, root)
            var panel = findChild(popup, "popupPanel")
            compare(popup.z, 999)
            compare(popup.width, root.width)
            compare(panel.width, 520)
            compare(panel.height, 0)
            // content with its own size sets the height
            var block = createTemporaryObject(blockComponent, testCase)
            popup.contentItem = block
            compare(block.parent, panel)
            compare(panel.height, 120)
            compare(block.width, 200)
            // a fixed size puts the content 40 inside
            popup.winSize = Qt.size(620, 520)
            compare(panel.width, 620)
            compare(panel.height, 520)
            compare(block.x, 40)
            compare(block.width, 620 - 80)
            compare(block.height, 520 - 80)
            compare(panel.x, (root.width - 620) / 2)
            compare(popup.win, root)
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
