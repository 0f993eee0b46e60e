import QtQuick 2.9
import QtTest 1.2

TestCase {
    name: "MainWindow"

    function test_frameless_window_with_product_name() {
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        var win = createTemporaryObject(component, null)
        verify(win !== null)
        compare(win.width, 1024)
        compare(win.height, 768)
        compare(win.minimumWidth, 1024)
        compare(win.minimumHeight, 500)
        verify(win.flags & Qt.FramelessWindowHint)
        compare(win.title, "Brindlex Image To Text Converter")
        win.close()
    }
}
