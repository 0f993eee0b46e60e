import QtQuick 2.9
import QtQuick.Dialogs 1.2

// The window's project roads beside Recent Projects: "New project" (the
// list empties, the project that was open stays in Recent Projects), "Open
// project…" for a project file anywhere, "Save as…" to a file of the
// user's choice, where the work then goes on, and "Rename project…". Failures come back from the
// image list as sentences and are shown in a critical box.
Item {
    id: actions

    // The window's form stack, which opens the boxes.
    property var forms: null
    // The open-file and save-file dialog while one is shown.
    property var fileDialog: null

    // A project was loaded into the list.
    signal projectLoaded()

    function critical(text) {
        forms.box({}).critical("", text)
    }

    function newProject() {
        var start = function () {
            var error = imgmodel.newProject()
            if (error.length > 0)
                actions.critical(error)
        }
        if (imgmodel.total === 0) {
            start()
            return
        }
        forms.box({objectName: "confirmNewProjectBox"}).question("", qsTr("IDS_CONFIRM_NEW_PROJECT"), start)
    }

    // A local path from the dialog's URL.
    function pathOf(url) {
        var text = url.toString()
        return text.indexOf("file://") === 0 ? decodeURIComponent(text.substring(7)) : text
    }

    function openProject() {
        showDialog(false)
    }

    function saveProjectAs() {
        showDialog(true)
    }

    // The open project's name in a small form; the work goes on under the
    // new name.
    function renameProject() {
        return forms.open("qrc:/ProjectNameForm.qml", {
            name: imgmodel.projectName(),
            onAccepted: function (name) { return imgmodel.renameProject(name) }
        })
    }

    function showDialog(saving) {
        fileDialog = fileDialogComponent.createObject(actions, {selectExisting: !saving,
                                                                title: saving ? qsTr("IDS_TITLE_SAVE_PROJECT_AS")
                                                                              : qsTr("IDS_TITLE_OPEN_PROJECT")})
        fileDialog.open()
    }

    function dialogDone(accepted) {
        var saving = !fileDialog.selectExisting
        var path = accepted ? pathOf(fileDialog.fileUrl) : ""
        fileDialog.destroy()
        fileDialog = null
        if (path.length === 0)
            return
        if (saving)
            saveTo(path)
        else
            load(path)
    }

    function saveTo(path) {
        if (!/\.brindpro$/i.test(path))
            path += ".brindpro"
        var error = imgmodel.saveProjectAs(path)
        if (error.length > 0)
            critical(error)
    }

    // Read on a worker while the window's busy mask shows the progress.
    function load(path) {
        var finished = function (error) {
            imgmodel.projectLoadFinished.disconnect(finished)
            if (error.length > 0)
                actions.critical(error)
            else
                actions.projectLoaded()
        }
        imgmodel.projectLoadFinished.connect(finished)
        if (!imgmodel.loadProjectInBackground(path))
            imgmodel.projectLoadFinished.disconnect(finished)
    }

    Component {
        id: fileDialogComponent

        FileDialog {
            selectMultiple: false
            selectFolder: false
            // Patterns every dialog understands: each case spelled out.
            nameFilters: [qsTr("IDS_PROJECT_FILES") + " (*.brindpro *.BRINDPRO)", qsTr("IDS_ALL_FILES") + " (*)"]
            onAccepted: actions.dialogDone(true)
            onRejected: actions.dialogDone(false)
        }
    }
}
