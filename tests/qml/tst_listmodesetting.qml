import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

// The list-mode settings form and the empty list-mode view.
Item {
    id: root
    width: 800
    height: 600

    TestCase {
        name: "ListModeSetting"
        when: windowShown

        function press(item) {
            wait(10)
            mouseClick(item, item.width / 2, item.height / 2)
            wait(10)
        }

        function open(props) {
            var component = Qt.createComponent("qrc:/ListModeSetting.qml")
            verify(component.status === Component.Ready, component.errorString())
            var form = createTemporaryObject(component, root, props || {})
            waitForRendering(root)
            return form
        }

        function test_spin_boxes_start_at_the_model_and_keep_their_ranges() {
            var form = open()
            compare(form.spacingBox.value, imgmodel.fieldCspan)
            compare(form.widthBox.value, imgmodel.fieldWidth)
            compare(form.spacingBox.from, 0)
            compare(form.spacingBox.to, 100)
            compare(form.spacingBox.stepSize, 1)
            compare(form.widthBox.from, 50)
            compare(form.widthBox.to, 1000)
            compare(form.widthBox.stepSize, 10)
            verify(form.spacingBox.editable && form.widthBox.editable)
            form.widthBox.increase()
            compare(form.widthBox.value, imgmodel.fieldWidth + 10)
            form.spacingBox.value = 0
            form.spacingBox.decrease()
            compare(form.spacingBox.value, 0)
            form.widthBox.value = 2000
            compare(form.widthBox.value, 1000)
        }

        function test_typed_value_reaches_ok() {
            var got = []
            var form = open({onOk: function (spacing, width, f) { got = [spacing, width, f] }})
            var input = form.widthBox.contentItem
            input.forceActiveFocus()
            input.selectAll()
            keyClick(Qt.Key_3); keyClick(Qt.Key_5); keyClick(Qt.Key_0)
            // WHEN OK is pressed while the box is still being edited
            press(findChild(form, "okButton"))
            // THEN the typed value is handed over with the form, which stays open
            compare(got[0], imgmodel.fieldCspan)
            compare(got[1], 350)
            verify(got[2] === form)
            verify(form.visible)
        }

        function test_ok_without_handler_and_cancel_close() {
            var closed = 0
            var component = Qt.createComponent("qrc:/ListModeSetting.qml")
            var form = component.createObject(root, {onClosed: function () { closed++ }})
            press(findChild(form, "cancelButton"))
            compare(closed, 1)
            form = component.createObject(root, {onClosed: function () { closed++ }})
            press(findChild(form, "okButton"))
            compare(closed, 2)
        }

        function test_empty_list_mode_and_forms_load() {
            var component = Qt.createComponent("qrc:/MainListMode.qml")
            verify(component.status === Component.Ready, component.errorString())
            var view = createTemporaryObject(component, root, {width: 600, height: 400, win: root})
            compare(view.lineList.count, 0)
            verify(findChild(view, "settingsLink").visible)
            verify(!findChild(view, "busyMask").visible)
            view.scrollToRow(3)
            var form = view.openSettings()
            verify(form)
            form.close()
            compare(view.openFieldEditor(0), null)
        }
    }
}
