import QtQuick 2.9
import QtQuick.Controls 2.2

// The name of the open project: "Rename" hands the name to onAccepted,
// which returns the empty text when done (the form closes) or why not (it
// is shown under the field and the form stays).
MySettingForm {
    id: form

    property string name: ""
    property var onAccepted: null
    property string error: ""
    readonly property string shownError: error !== "" ? error : imgmodel.projectNameError(name)

    objectName: "projectNameForm"
    winSize: Qt.size(480, 230)
    title: qsTr("Rename project")
    closeText: qsTr("Cancel")
    okText: qsTr("Rename")
    okEnabled: imgmodel.projectNameError(name) === ""

    function close() {
        visible = false
        destroy()
    }

    onOkPressed: {
        var refusal = typeof onAccepted === "function" ? onAccepted(name) : ""
        if (refusal && refusal.length > 0)
            error = refusal
        else
            close()
    }
    onClosePressed: close()

    Component.onCompleted: {
        nameField.selectAll()
        nameField.forceActiveFocus()
    }

    settingsArea: Column {
        MySettingForm_Item {
            objectName: "projectNameRow"
            title: qsTr("Name:")
            hasSepLine: false
            detailItem: Item {
                TextField {
                    id: nameField
                    objectName: "projectNameField"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 4
                    height: 30
                    selectByMouse: true
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    text: form.name
                    onTextEdited: {
                        form.name = text
                        form.error = ""
                    }
                }
                Text {
                    objectName: "projectNameError"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 2
                    text: form.shownError
                    visible: text !== ""
                    elide: Text.ElideRight
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: "red"

                    MyToolTip { text: parent.truncated ? parent.text : "" }
                }
            }
        }
    }
}
