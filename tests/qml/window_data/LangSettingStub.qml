import QtQuick 2.9

// Stands in for the language dialog: records what it was opened with and
// whether it was closed.
Item {
    objectName: "langSettingStub"
    property string mainlang: ""
    property var otherlangs: []
    property var openedWith: null
    property bool closed: false
    signal finished()

    function close() { closed = true }

    Component.onCompleted: openedWith = { mainlang: mainlang, otherlangs: otherlangs.slice() }
}
