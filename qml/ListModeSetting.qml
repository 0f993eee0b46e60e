import QtQuick 2.9
import QtQuick.Controls 2.2

// List-mode settings: field spacing and field width. "OK" hands both values
// and the form to `onOk`; the opener decides whether the form closes.
MyPopup {
    id: form

    property var onOk: null
    property var onClosed: null

    readonly property alias spacingBox: spacingBox
    readonly property alias widthBox: widthBox

    winSize: Qt.size(500, 400)

    function close() {
        if (typeof onClosed === "function")
            onClosed()
        visible = false
        destroy()
    }

    function confirmByKey() { ok() }

    function ok() {
        if (typeof onOk === "function")
            onOk(Math.round(spacingBox.value), Math.round(widthBox.value), form)
        else
            close()
    }

    contentItem: Item {
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 0

            Text {
                objectName: "formTitle"
                width: parent.width
                height: implicitHeight + 20
                text: qsTr("IDS_TITLE_LISTMODE_SETTING")
                font.pixelSize: FONTSIZE_TITLE
                font.family: FONTFAMILY_MAIN
                font.italic: true
                font.bold: true
                color: TEXTCOLOR_MAIN
                elide: Text.ElideRight
            }

            Row {
                height: 50
                spacing: 15
                Text {
                    width: 100
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Field spacing:")
                    wrapMode: Text.Wrap
                    font.italic: true
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                }
                SpinBox {
                    id: spacingBox
                    objectName: "spacingBox"
                    anchors.verticalCenter: parent.verticalCenter
                    editable: true
                    from: 0
                    to: 100
                    stepSize: 1
                    value: imgmodel.fieldCspan
                    font.pixelSize: FONTSIZE_DEF
                }
            }

            Row {
                height: 50
                spacing: 15
                Text {
                    width: 100
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Field width:")
                    wrapMode: Text.Wrap
                    font.italic: true
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                }
                SpinBox {
                    id: widthBox
                    objectName: "widthBox"
                    anchors.verticalCenter: parent.verticalCenter
                    editable: true
                    from: 50
                    to: 1000
                    stepSize: 10
                    value: imgmodel.fieldWidth
                    font.pixelSize: FONTSIZE_DEF
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10

            SimpleButton {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                fixWidth: 80
                fixHeight: 30
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                onPressed: form.close()
            }
            SimpleButton {
                objectName: "okButton"
                text: qsTr("OK")
                fixWidth: 80
                fixHeight: 30
                onPressed: form.ok()
            }
        }
    }
}
