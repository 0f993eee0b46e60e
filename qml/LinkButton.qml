import QtQuick 2.9

// Text that acts as a link: it takes `hoverColor` while the pointer is over
// it and its own colour back afterwards.
Text {
    id: root

    property color hoverColor: "#608DFA"
    readonly property bool hovered: mouseArea.containsMouse
    property color restingColor: TEXTCOLOR_MAIN

    signal pressed()

    text: (parent && typeof parent.text === "string") ? parent.text : ""
    color: TEXTCOLOR_MAIN
    font.pixelSize: FONTSIZE_DEF
    font.family: FONTFAMILY_MAIN

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: {
            root.restingColor = root.color
            root.color = root.hoverColor
        }
        onExited: root.color = root.restingColor
        onPressed: {
            root.forceActiveFocus()
            root.pressed()
        }
    }
}
