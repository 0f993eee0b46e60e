import QtQuick 2.9
import QtQuick.Layouts 1.1

// Settings form frame: a title, the caller's `settingsArea` in the middle and
// the two buttons at the bottom right. What the buttons do is the caller's
// decision (okPressed, closePressed).
MyPopup {
    id: form

    property string title: ""
    property string closeText: qsTr("Cancel")
    property string okText: qsTr("OK")
    property Item settingsArea: null
    // False while the form's choice cannot be used: the OK button and
    // Return do nothing.
    property bool okEnabled: true

    signal okPressed()
    signal closePressed()

    // Keyboard: Return confirms and Escape cancels, as the two buttons do.
    function confirmByKey() { if (okEnabled) okPressed() }
    function cancelByKey() { closePressed() }

    winSize: Qt.size(500, 400)

    onSettingsAreaChanged: placeSettingsArea()
    Component.onCompleted: placeSettingsArea()

    function placeSettingsArea() {
        if (!settingsArea)
            return
        settingsArea.parent = areaHolder
        settingsArea.anchors.fill = areaHolder
    }

    contentItem: ColumnLayout {
        spacing: 20

        Text {
            objectName: "formTitle"
            Layout.fillWidth: true
            text: form.title
            font.pixelSize: FONTSIZE_TITLE
            font.family: FONTFAMILY_MAIN
            font.italic: true
            font.bold: true
            color: TEXTCOLOR_MAIN
            elide: Text.ElideRight
        }

        Item {
            id: areaHolder
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Row {
            Layout.alignment: Qt.AlignRight | Qt.AlignBottom
            Layout.preferredHeight: 30
            spacing: 10

            SimpleButton {
                objectName: "closeButton"
                text: form.closeText
                fixWidth: 80
                fixHeight: 30
                vPadding: 5
                hPadding: 5
                fontSize: FONTSIZE_DEF
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                onPressed: form.closePressed()
            }
            SimpleButton {
                objectName: "okButton"
                text: form.okText
                fixWidth: 80
                fixHeight: 30
                vPadding: 5
                hPadding: 5
                fontSize: FONTSIZE_DEF
                enabled: form.okEnabled
                onPressed: form.okPressed()
            }
        }
    }
}
