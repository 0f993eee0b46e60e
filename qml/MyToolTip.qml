import QtQuick 2.9
import QtQuick.Controls 2.2

// Put inside any item: shows `text` as a tooltip on the parent while the
// pointer is over the parent. A parent that tracks hovering itself (it has a
// bool `hovered`, like the buttons) is asked directly, so its own hover
// handling keeps working; any other parent is watched by a mouse area that
// takes no clicks.
//
// The popup itself is made the first time the pointer comes over the parent
// (and kept from then on): views with many cells, each with its tooltip,
// stay light while they scroll.
Item {
    id: root

    property string text: ""
    readonly property bool parentTracksHover: parent !== null && typeof parent.hovered === "boolean"
    property bool hovered: parentTracksHover ? parent.hovered : hoverArea.containsMouse
    readonly property var toolTip: tipLoader.item ? tipLoader.item.tip : null

    anchors.fill: parent

    onHoveredChanged: if (hovered) tipLoader.active = true
    Component.onCompleted: if (hovered) tipLoader.active = true

    MouseArea {
        id: hoverArea
        anchors.fill: parent
        // Hidden rather than disabled: a disabled mouse area still takes the
        // hover away from its siblings.
        visible: !root.parentTracksHover
        hoverEnabled: visible
        acceptedButtons: Qt.NoButton
    }

    Loader {
        id: tipLoader
        active: false
        sourceComponent: Item {
            readonly property alias tip: tip
            ToolTip {
                id: tip
                parent: root.parent
                text: root.text
                delay: 500
                visible: root.hovered && root.text.length > 0
            }
        }
    }
}
