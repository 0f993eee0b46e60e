import QtQuick 2.9
import QtQuick.Controls 2.2
import ListModeEditFieldsModel 1.0

// Field editor of one image in list mode: edit, remove and add the fields of
// `curitem`. Every change goes to the project at once through the model.
// The opener destroys the form in `onClosed`.
MyPopup {
    id: form

    property var curitem: null
    property var onClosed: null

    readonly property alias fieldsModel: fieldsModel
    readonly property alias fieldList: fieldList

    winSize: Qt.size(520, 520)

    ListModeEditFieldsModel {
        id: fieldsModel
        item: form.curitem
    }

    // Taking the focus first lets a field that is being edited finish (and
    // store) its edit before the opener reads the fields again.
    function confirmByKey() { close() }

    function close() {
        form.forceActiveFocus()
        if (typeof onClosed === "function")
            onClosed()
    }

    function addField() {
        fieldsModel.addField("")
        fieldList.positionViewAtEnd()
    }

    function askRemoveField(sid) {
        var box = Qt.createComponent("qrc:/MessageBox.qml").createObject(form, {popContentImplicitWidth: 350})
        box.question("", qsTr("IDS_CONFIRM_REMOVE_FIELD?"), function () {
            fieldsModel.removeField(sid)
        })
    }

    // Stores an edit when the text really changed.
    function finishEdit(sid, oldText, newText) {
        if (newText !== oldText)
            fieldsModel.saveField(sid, newText)
    }

    contentItem: Item {
        Text {
            id: srcText
            objectName: "srcText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            text: form.curitem ? form.curitem.src : ""
            elide: Text.ElideLeft
            font.italic: true
            font.bold: true
            font.pixelSize: FONTSIZE_DEF
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
        }

        ListView {
            id: fieldList
            objectName: "fieldList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: srcText.bottom
            anchors.topMargin: 20
            anchors.bottom: buttons.top
            anchors.bottomMargin: 20
            clip: true
            model: fieldsModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Item {
                id: fieldRow
                objectName: "fieldRow" + model.sid
                width: fieldList.width
                // Grows with a field whose text wraps, so that no line of it
                // is cut in half.
                height: Math.max(30, editor.textEdit.contentHeight + 10)

                readonly property int sid: model.sid
                readonly property string ftext: model.ftext
                readonly property int conf: model.conf
                readonly property alias editor: editor
                readonly property alias editBox: editBox

                Text {
                    id: label
                    width: 70
                    height: parent.height
                    text: qsTr("Field%1:").arg(fieldRow.sid + 1)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.italic: true
                    font.bold: true
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                }

                Rectangle {
                    id: editBox
                    objectName: "editBox"
                    anchors.left: label.right
                    anchors.right: removeColumn.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 3
                    border.color: "#EAEAEA"
                    border.width: 1
                    radius: 2
                    color: fieldRow.conf < 90 ? "#FFFFAB" : "transparent"

                    FlickableEditText {
                        id: editor
                        objectName: "fieldEditor"
                        anchors.fill: parent
                        anchors.margins: 2
                        fontSize: FONTSIZE_SUB
                        textFormat: TextEdit.PlainText
                        text: fieldRow.ftext
                        onEditingFinished: form.finishEdit(fieldRow.sid, fieldRow.ftext, ntext)
                    }
                }

                Item {
                    id: removeColumn
                    anchors.right: parent.right
                    width: 70
                    height: parent.height

                    LinkButton {
                        objectName: "removeLink"
                        anchors.centerIn: parent
                        text: qsTr("Remove")
                        font.pixelSize: FONTSIZE_SUB
                        onPressed: form.askRemoveField(fieldRow.sid)
                    }
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10

            SimpleButton {
                objectName: "addButton"
                text: qsTr("Add")
                fixWidth: 80
                fixHeight: 30
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                onPressed: form.addField()
            }
            SimpleButton {
                objectName: "okButton"
                text: qsTr("OK")
                fixWidth: 80
                fixHeight: 30
                onPressed: form.close()
            }
        }
    }
}
