import QtQuick 2.9

// Flat push button. The white style of secondary buttons sets
// color: "white", border.color: "#D7D9DE" and textColor: "#444E63".
Rectangle {
    id: root

    property string text: ""
    property int fontSize: FONTSIZE_DEF
    property color textColor: "#FFFFFF"
    property int vPadding: 10
    property int hPadding: 20
    property int fixWidth: 0
    property int fixHeight: 0
    readonly property bool hovered: mouseArea.containsMouse

    signal pressed()

    implicitWidth: fixWidth > 0 ? fixWidth : label.implicitWidth + 2 * hPadding
    implicitHeight: fixHeight > 0 ? fixHeight : label.implicitHeight + 2 * vPadding
    width: implicitWidth
    height: implicitHeight
    color: "#417FF9"
    border.color: "#417FF9"
    radius: 4
    opacity: (!enabled || hovered) ? 0.5 : 1.0

    function pressByKey() {
        if (enabled)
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
            root.pressed()
        }
    }
}
