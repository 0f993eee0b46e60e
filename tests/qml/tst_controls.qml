import QtQuick 2.9
import QtQuick.Window 2.0
import QtTest 1.2

// Every common control loads from the program's resources and builds
// without errors on a plain parent.
Item {
    id: root
    width: 400
    height: 300

    TestCase {
        name: "CommonControls"
        when: windowShown

        function test_english_translation_is_installed() {
            compare(qsTranslate("MainHeader", "MENU_RECENTS"), "Recent Projects")
            compare(qsTranslate("MessageBox", "NO"), "NO")
            compare(qsTranslate("main", "NO_SUCH_KEY"), "NO_SUCH_KEY")
        }

        function test_loads_data() {
            return [
                { tag: "MyPopup", file: "MyPopup.qml" },
                { tag: "MessageBox", file: "MessageBox.qml" },
                { tag: "MySettingForm", file: "MySettingForm.qml" },
                { tag: "MySettingForm_Item", file: "MySettingForm_Item.qml" },
                { tag: "CustomWin", file: "CustomWin.qml" },
                { tag: "WinControlBar", file: "WinControlBar.qml" },
                { tag: "SimpleButton", file: "SimpleButton.qml" },
                { tag: "CheckButton", file: "CheckButton.qml" },
                { tag: "LinkButton", file: "LinkButton.qml" },
                { tag: "MyMenuItem", file: "MyMenuItem.qml" },
                { tag: "MyToolTip", file: "MyToolTip.qml" },
                { tag: "BusyMask", file: "BusyMask.qml" },
                { tag: "ProgressMask", file: "ProgressMask.qml" },
                { tag: "FlickableEditText", file: "FlickableEditText.qml" },
                { tag: "Line", file: "Line.qml" },
                { tag: "MyComboBox", file: "MyComboBox.qml" },
                { tag: "ScaleSlider", file: "ScaleSlider.qml" }
            ]
        }

        function test_loads(data) {
            // GIVEN the component from the program's resource root
            var component = Qt.createComponent("qrc:/" + data.file)
            compare(component.status, Component.Ready, component.errorString())
            // WHEN it is created on the test's item
            var obj = createTemporaryObject(component, root)
            // THEN an object exists
            verify(obj !== null, data.file)
            wait(0)
        }
    }
}
