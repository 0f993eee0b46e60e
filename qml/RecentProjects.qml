import QtQuick 2.9
import QtQuick.Controls 2.2
import RecentProjectsModel 1.0

// The project files of the projects folder, newest first: load one (it
// replaces the image list), rename one or delete one. The popup destroys itself when it
// closes.
MyPopup {
    id: popup

    readonly property alias projectList: projectList
    readonly property alias projectsModel: projectsModel

    // The window's form stack, which opens the boxes; without one they are
    // made on the parent directly.
    property var forms: null

    winSize: Qt.size(800, 520)

    // A project was loaded into the list (the form closes right after).
    signal projectLoaded()

    function close() {
        visible = false
        destroy()
    }

    // Boxes sit beside the popup, not inside it, since loading closes it.
    function messageBox() {
        if (popup.forms)
            return popup.forms.box({})
        return Qt.createComponent("qrc:/MessageBox.qml").createObject(popup.parent, {})
    }

    function askLoad(fn) {
        messageBox().question("", qsTr("IDS_CONFIRM_TO_LOAD_PROJECT?"), function () {
            // The project is read on a worker while the window's busy mask
            // shows the progress; the form steps aside meanwhile, closes when
            // the load has succeeded and comes back with the error otherwise.
            var finished = function (error) {
                imgmodel.projectLoadFinished.disconnect(finished)
                if (error.length > 0) {
                    popup.visible = true
                    messageBox().critical("", error)
                    return
                }
                popup.projectLoaded()
                popup.close()
            }
            imgmodel.projectLoadFinished.connect(finished)
            if (imgmodel.loadProjectInBackground(fn))
                popup.visible = false
            else
                imgmodel.projectLoadFinished.disconnect(finished)
        })
    }

    function askRemove(sid) {
        messageBox().question("", qsTr("IDS_CONFIRM_TO_REMOVE_PROJECT?"), function () {
            var refusal = projectsModel.remove(sid)
            if (refusal.length > 0)
                messageBox().critical("", refusal)
        })
    }

    // The rename panel for the project of row sid, its field holding the
    // project's name.
    function askRename(sid, name) {
        renamePanel.sid = sid
        renameField.text = name
        renamePanel.error = ""
        renamePanel.visible = true
        renameField.selectAll()
        renameField.forceActiveFocus()
    }

    // "Rename" of the panel: the model renames the file, or says why not
    // under the field (the panel stays open then).
    function confirmRename() {
        if (!renamePanel.visible || projectsModel.nameError(renameField.text) !== "")
            return
        var refusal = projectsModel.rename(renamePanel.sid, renameField.text)
        if (refusal.length > 0) {
            renamePanel.error = refusal
            return
        }
        renamePanel.visible = false
    }

    RecentProjectsModel {
        id: projectsModel
    }

    // The three buttons of a row; the header carries an invisible set so
    // that its columns line up with the rows.
    component RowButtons: Row {
        property string fn: ""
        property int sid: -1
        property string name: ""
        // Another process has the project open: loading it here is refused.
        property bool inUse: false
        spacing: 5
        SimpleButton {
            objectName: "loadButton"
            enabled: !parent.inUse
            text: qsTr("Load")
            fontSize: FONTSIZE_DEF
            vPadding: 5
            hPadding: 10
            onPressed: popup.askLoad(parent.fn)
        }
        // Another process's project keeps its name: its file is held.
        SimpleButton {
            objectName: "renameButton"
            enabled: !parent.inUse
            text: qsTr("Rename")
            fontSize: FONTSIZE_DEF
            vPadding: 5
            hPadding: 10
            color: "white"
            border.color: "#D7D9DE"
            textColor: "#444E63"
            onPressed: popup.askRename(parent.sid, parent.name)
        }
        SimpleButton {
            objectName: "removeButton"
            text: qsTr("Remove")
            fontSize: FONTSIZE_DEF
            vPadding: 5
            hPadding: 10
            color: "white"
            border.color: "#D7D9DE"
            textColor: "#444E63"
            onPressed: popup.askRemove(parent.sid)
        }
    }

    contentItem: Item {
        Text {
            id: title
            objectName: "titleText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            text: qsTr("IDS_TITLE_RECENTS")
            elide: Text.ElideRight
            font.pixelSize: FONTSIZE_TITLE
            font.italic: true
            font.bold: true
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
        }

        ListView {
            id: projectList
            objectName: "projectList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: title.bottom
            anchors.topMargin: 20
            anchors.bottom: closeButton.top
            anchors.bottomMargin: 20
            clip: true
            model: projectsModel
            boundsBehavior: Flickable.StopAtBounds
            snapMode: ListView.SnapToItem
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            header: RecentProjects_Item {
                objectName: "headerRow"
                mcreated: qsTr("Created")
                mmodified: qsTr("Modified")
                mdetail: qsTr("Detail")
                opItem: RowButtons {
                    opacity: 0
                    enabled: false
                }
            }

            delegate: RecentProjects_Item {
                objectName: "projectRow" + model.sid
                readonly property string fn: model.fn
                readonly property int sid: model.sid
                mcreated: model.created
                mmodified: model.modified
                mdetail: model.detail
                mname: model.name
                mnote: model.inUse ? qsTr("IDS_PROJECT_IN_USE") : ""
                opItem: RowButtons {
                    fn: model.fn
                    sid: model.sid
                    name: model.name
                    inUse: model.inUse
                }
            }
        }

        SimpleButton {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: qsTr("Close")
            fixWidth: 80
            fixHeight: 30
            vPadding: 5
            hPadding: 5
            fontSize: FONTSIZE_DEF
            color: "white"
            border.color: "#D7D9DE"
            textColor: "#444E63"
            onPressed: popup.close()
        }

        // The name of one project, over the list; what lies below takes no
        // input while it is open.
        Rectangle {
            id: renamePanel
            objectName: "renamePanel"
            property int sid: -1
            property string error: ""
            readonly property string shownError: error !== "" ? error : projectsModel.nameError(renameField.text)
            anchors.fill: parent
            visible: false
            color: "#CCFFFFFF"

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: wheel.accepted = true
            }

            Rectangle {
                anchors.centerIn: parent
                width: 420
                height: 170
                radius: 5
                color: "white"
                border.color: "#D7D9DE"

                Text {
                    id: renameTitle
                    x: 15
                    y: 15
                    text: qsTr("Project name:")
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                }
                TextField {
                    id: renameField
                    objectName: "renameField"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 15
                    anchors.top: renameTitle.bottom
                    anchors.topMargin: 8
                    height: 30
                    selectByMouse: true
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    onTextEdited: renamePanel.error = ""
                    Keys.onReturnPressed: popup.confirmRename()
                    Keys.onEnterPressed: popup.confirmRename()
                    Keys.onEscapePressed: renamePanel.visible = false
                }
                Text {
                    objectName: "renameError"
                    anchors.left: renameField.left
                    anchors.right: renameField.right
                    anchors.top: renameField.bottom
                    anchors.topMargin: 4
                    text: renamePanel.shownError
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: "red"
                }
                Row {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 15
                    spacing: 10
                    SimpleButton {
                        objectName: "renameCancelButton"
                        text: qsTr("Cancel")
                        fixWidth: 80
                        fixHeight: 30
                        fontSize: FONTSIZE_DEF
                        color: "white"
                        border.color: "#D7D9DE"
                        textColor: "#444E63"
                        onPressed: renamePanel.visible = false
                    }
                    SimpleButton {
                        objectName: "renameOkButton"
                        text: qsTr("Rename")
                        fixWidth: 80
                        fixHeight: 30
                        fontSize: FONTSIZE_DEF
                        enabled: projectsModel.nameError(renameField.text) === ""
                        onPressed: popup.confirmRename()
                    }
                }
            }
        }
    }
}
