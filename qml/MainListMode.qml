import QtQuick 2.15
import QtQuick.Controls 2.2

// List mode: every image as one line of fields. Items without fields get
// them when the view opens and whenever all recognitions have finished; a
// busy mask covers the view while any image is being recognised.
Item {
    id: root

    property var win: null
    // The window's form stack, which opens the field editor, the settings
    // and their boxes; without one they are made on the window directly.
    property var forms: null
    property int currentRow: -1

    readonly property alias lineList: lineList
    readonly property bool busy: imgmodel.total !== imgmodel.totalFinished
    readonly property color lowConfColor: "#FFFFAB"

    function scrollToRow(row) {
        if (row >= 0 && row < lineList.count)
            lineList.positionViewAtIndex(row, ListView.Contain)
    }

    function formParent() {
        return root.win ? (root.win.contentItem ? root.win.contentItem : root.win) : root
    }

    function openForm(url, props) {
        if (root.forms)
            return root.forms.open(url, props)
        return Qt.createComponent(url).createObject(formParent(), props)
    }

    // The fields of item sid as plain values: [{text, conf}, ...], in one
    // call into the model.
    function fieldsOf(sid) {
        return imgmodel.getFields(sid)
    }

    function openFieldEditor(sid) {
        var item = imgmodel.item(sid)
        if (!item)
            return null
        var form = openForm("qrc:/ListModeItemEdit.qml", {curitem: item})
        form.onClosed = function () {
            form.destroy()
            imgmodel.invokeDataChanged(sid, sid)
        }
        return form
    }

    function openSettings() {
        return openForm("qrc:/ListModeSetting.qml", {onOk: settingsOk})
    }

    // OK of the list-mode settings. A new spacing rebuilds every image's
    // fields and so discards all edits: the user is asked first.
    function settingsOk(spacing, width, form) {
        if (spacing !== imgmodel.fieldCspan) {
            // The box sits beside the form, not inside it: Yes closes the form.
            var box = root.forms
                    ? root.forms.box({popContentImplicitWidth: 400})
                    : Qt.createComponent("qrc:/MessageBox.qml").createObject(form.parent, {popContentImplicitWidth: 400})
            box.question("", qsTr("IDS_LISTMODE_WILL_CLEAR_MODIFIES"), function () {
                imgmodel.fieldWidth = width
                imgmodel.fieldCspan = spacing
                imgmodel.refreshFields(true)
                imgmodel.save2ProjectDb()
                form.close()
            })
        } else if (width !== imgmodel.fieldWidth) {
            imgmodel.fieldWidth = width
            imgmodel.save2ProjectDb()
            form.close()
        } else {
            form.close()
        }
    }

    // The widest line, as the model measures it once per burst of changes
    // (a rebuild of every image's fields counts once).
    readonly property int maxFields: imgmodel.maxFieldCount

    Component.onCompleted: imgmodel.refreshFields(false)

    Connections {
        target: imgmodel
        function onAllFinished() { imgmodel.refreshFields(false) }
    }

    ListView {
        id: lineList
        objectName: "lineList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: settingsLink.visible ? settingsLink.top : parent.bottom
        anchors.bottomMargin: settingsLink.visible ? 5 : 0
        clip: true
        // No lines while a project is read: its items arrive in batches,
        // and the lines are made once, for the whole list, at the end.
        model: imgmodel.loading ? null : imgmodel
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        contentWidth: Math.max(width, 40 + 25 + root.maxFields * imgmodel.fieldWidth)
        // Lines that scroll out are handed to the lines that scroll in; with
        // the same number of fields, their cells are kept and only rebound.
        reuseItems: true

        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: Item {
            id: line
            objectName: "line" + index
            width: lineList.contentWidth
            height: 25

            readonly property int sid: index
            // Re-read whenever the model announces a change of this row.
            readonly property var fields: {
                model.sid
                model.src
                model.isRunning
                model.isSuc
                return root.fieldsOf(index)
            }


            Row {
                id: cells
                height: parent.height

                Rectangle {
                    objectName: "indexCell"
                    width: 40
                    height: parent.height
                    color: "#F0F2F4"
                    border.color: "#AAB3C7"
                    Text {
                        anchors.centerIn: parent
                        text: line.sid + 1
                        font.pixelSize: FONTSIZE_SUB
                        font.family: FONTFAMILY_MAIN
                        color: TEXTCOLOR_MAIN
                    }
                }

                Item {
                    objectName: "editCell"
                    width: 25
                    height: parent.height
                    Image {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        source: "qrc:/qrc/icon_edit.png"
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.openFieldEditor(line.sid)
                    }
                }

                Repeater {
                    // A count, not the list: a line whose field count stays
                    // keeps its cells when its fields change.
                    model: line.fields.length
                    Rectangle {
                        objectName: "fieldCell"
                        readonly property var field: line.fields[index]
                        readonly property string fieldText: field ? field.text : ""
                        readonly property int conf: field ? field.conf : 100
                        width: imgmodel.fieldWidth
                        height: cells.height
                        border.color: "#AAB3C7"
                        color: conf < 90 ? root.lowConfColor : "transparent"
                        Text {
                            anchors.fill: parent
                            anchors.leftMargin: 3
                            anchors.rightMargin: 3
                            text: parent.fieldText
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            font.pixelSize: FONTSIZE_SUB
                            font.family: FONTFAMILY_MAIN
                            color: TEXTCOLOR_MAIN
                        }
                        MyToolTip { text: parent.fieldText }
                    }
                }
            }

            Rectangle {
                objectName: "currentBorder"
                anchors.fill: parent
                visible: line.sid === root.currentRow
                color: "transparent"
                border.width: 2
                border.color: "#4984F9"
            }
        }
    }

    LinkButton {
        id: settingsLink
        objectName: "settingsLink"
        anchors.left: parent.left
        anchors.leftMargin: 5
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 5
        visible: !root.busy
        text: qsTr("IDS_LISTMODE_SETTINGS")
        onPressed: root.openSettings()
    }

    BusyMask {
        objectName: "busyMask"
        running: root.busy
    }
}
