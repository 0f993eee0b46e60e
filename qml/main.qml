import QtQuick 2.9
import QtQuick.Window 2.0

Window {
    id: win
    visible: true
    width: 1024
    height: 768
    minimumWidth: 1024
    minimumHeight: 500
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    title: PROD_NAME

    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.margins: 10
        radius: 10
        color: "white"
        border.color: "#D7D9DE"

        Text {
            id: title
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: 20
            anchors.topMargin: 20
            text: PROD_NAME
            font.pixelSize: FONTSIZE_TITLE
            font.family: FONTFAMILY_MAIN
            font.bold: true
            color: TEXTCOLOR_MAIN
        }
    }
}
