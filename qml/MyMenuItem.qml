import QtQuick 2.9
import QtQuick.Controls 2.2

// Menu entry with an 18 x 18 icon before its text.
MenuItem {
    id: control

    property url iconSource: ""
    property alias textContentItem: label

    leftPadding: 20
    rightPadding: 20
    implicitHeight: 40
    font.pixelSize: FONTSIZE_DEF
    font.family: FONTFAMILY_MAIN
    opacity: enabled ? 1.0 : 0.5
    hoverEnabled: true

    contentItem: Row {
        spacing: 15

        Image {
            objectName: "menuItemIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            fillMode: Image.PreserveAspectFit
            source: control.iconSource
        }

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: TEXTCOLOR_MAIN
        }
    }

    background: Item {
        implicitWidth: 180
        implicitHeight: 40

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            color: control.hovered ? "#F4F5F7" : "white"
        }
    }
}
