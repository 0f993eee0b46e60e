import QtQuick 2.9
import QtQuick.Window 2.0
import QtTest 1.2

// An image row shows "Not saved" while its item could not be written into
// the project, with the store's reason as the tooltip, and not otherwise.
TestCase {
    id: test
    name: "ImageRowNotSaved"
    when: windowShown
    width: 300
    height: 200

    QtObject {
        id: fakeItem
        property string src: ""
        property bool isRunning: false
        property bool isSuc: true
        property string saveErr: ""
    }

    Component {
        id: rowComponent
        Window {
            width: 300
            height: 120
            visible: true
            Loader {
                id: loader
                anchors.fill: parent
                source: "qrc:/MainImageRow.qml"
                onLoaded: { item.item = fakeItem; item.row = 0 }
            }
            property Item imageRow: loader.item
        }
    }

    function test_mark_follows_the_items_save_state() {
        var holder = createTemporaryObject(rowComponent, null)
        tryVerify(function() { return holder.imageRow !== null })
        var mark = findChild(holder.imageRow, "notSavedMark")
        verify(mark !== null)
        fakeItem.saveErr = ""
        verify(!mark.visible)
        fakeItem.saveErr = "database or disk is full"
        verify(mark.visible)
        fakeItem.saveErr = ""
        verify(!mark.visible)
    }
}
