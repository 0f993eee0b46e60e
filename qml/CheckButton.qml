import QtQuick 2.9

// Toggle button: a press toggles `checked`; the border shows the state.
Rectangle {
    id: root

    property string text: ""
    property int fontSize: FONTSIZE_DEF
    property color textColor: "#171A22"
    property int vPadding: 10
    property int hPadding: 10
    property bool checked: false
    property int fixWidth: 0
    property int fixHeight: 0
    readonly property bool hovered: mouseArea.containsMouse

    signal pressed()

    implicitWidth: fixWidth > 0 ? fixWidth : label.implicitWidth + 2 * hPadding
    implicitHeight: fixHeight > 0 ? fixHeight : label.implicitHeight + 2 * vPadding
    width: implicitWidth
    height: implicitHeight
    radius: 4
    border.color: checked ? "#4984F9" : "#DDDFE3"
    border.width: checked ? 2 : 1
    opacity: enabled ? 1.0 : 0.3

    function pressByKey() {
        if (!enabled)
            return
        root.checked = !root.checked
        root.pressed()
    }

    // Reached with Tab: a focus frame shows, and Space or Return presses the
    // button. A focus taken by the mouse shows no frame.
    property bool focusByMouse: false
    activeFocusOnTab: true
    onActiveFocusChanged: if (!activeFocus) focusByMouse = false
    Keys.onSpacePressed: root.pressByKey()
    Keys.onReturnPressed: root.pressByKey()
    Keys.onEnterPressed: root.pressByKey()

    Rectangle {
        objectName: "focusFrame"
        anchors.fill: parent
        anchors.margins: -3
        radius: root.radius + 2
        color: "transparent"
        border.color: "#1E8CFF"
        border.width: 2
        visible: root.activeFocus && !root.focusByMouse
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.pixelSize: root.fontSize
        font.family: FONTFAMILY_MAIN
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: {
            root.focusByMouse = true
            root.forceActiveFocus()
            root.checked = !root.checked
            root.pressed()
        }
    }
}
