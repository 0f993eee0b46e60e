import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Dialogs 1.2
import ExportThread 1.0
import AppSettings 1.0

// The export form. It first asks for a folder (starting in the folder of the
// last export, kept across restarts); then it offers the export types of the
// work mode, the merge and split switches, a name for the merged file and
// "selected images only". "Save" runs an ExportThread behind a progress
// mask and reports the outcome in a message box: the files written and the
// pages left out without text, with the reason; closing the box ends the
// form (and after a success shows the folder).
// The mask's Cancel stops the export, which then leaves nothing behind; a
// cancelled export ends the form without a message.
MySettingForm {
    id: form

    property bool listMode: false
    property string saveUrl: ""
    // The rows selected in the image list (the current one included).
    property var selectedRows: []
    property var onClosed: null
    // Where the folder comes from: a component whose object has open(), the
    // chosen folder's URL in `fileUrl` and the signals accepted() and
    // rejected(), as the folder dialog has. Tests put their own here.
    property Component folderChooser: folderDialogComponent
    // Shows the export's folder; the system's file manager by default.
    property var openFolder: function(url) { Qt.openUrlExternally(url) }

    // The open chooser, the running export and its mask, while they exist.
    property var chooser: null
    property var thread: null
    property var progressMask: null

    readonly property var filesTypes: ["Text Files(*.txt)", "Doc Files(*.docx)", "HTML Files(*.html)",
                                       "PDF Files(*.pdf)", "hOCR Files(*.hocr)", "ALTO Files(*.xml)"]
    readonly property var listTypes: ["Excel Files(*.xlsx)", "CSV(ANSI Encoding) Files(*.csv)",
                                      "CSV(UTF-8 Encoding) Files(*.csv)"]
    readonly property alias typeBox: typeBox
    readonly property alias mergeSwitch: mergeSwitch
    readonly property alias splitSwitch: splitSwitch
    readonly property alias mergedNameField: mergedNameField
    readonly property alias selectedOnlySwitch: selectedOnlySwitch
    readonly property bool merged: mergeSwitch.checked || listMode

    objectName: "exportSetting"
    visible: false
    winSize: Qt.size(500, 540)
    title: qsTr("IDS_TITLE_READY_TO_EXPORT")
    closeText: qsTr("Cancel")
    okText: qsTr("Save")

    function close() {
        dropChooser()
        if (typeof onClosed === "function")
            onClosed()
        visible = false
        destroy()
    }

    function dropChooser() {
        if (chooser) {
            chooser.destroy()
            chooser = null
        }
    }

    function chooseFolder() {
        dropChooser()
        chooser = folderChooser.createObject(form)
        var last = saveUrl.length > 0 ? saveUrl : AppSettings.exportFolder
        if (last.length > 0 && chooser.folder !== undefined)
            chooser.folder = last
        chooser.accepted.connect(function() { form.folderChosen(chooser.fileUrl.toString()) })
        chooser.rejected.connect(form.folderRejected)
        chooser.open()
    }

    function folderChosen(url) {
        saveUrl = url
        AppSettings.exportFolder = url
        visible = true
        dropChooser()
    }

    function folderRejected() {
        if (saveUrl.length === 0) {
            close()
            return
        }
        visible = true
        dropChooser()
    }

    function startExport() {
        if (thread)
            return
        progressMask = progressMaskComponent.createObject(form.parent, {cancellable: true})
        progressMask.updateProgress(qsTr("IDS_EXPORTING..."), "", "")
        progressMask.cancelRequested.connect(function() {
            if (thread)
                thread.cancel()
        })
        if (listMode)
            imgmodel.refreshFields(false)
        // Setting the model copies the pages to export there and then.
        thread = exportThreadComponent.createObject(form, {
            model: imgmodel,
            mergeAll: form.merged,
            mergePdf: !splitSwitch.checked,
            mergedName: form.merged ? mergedNameField.text : "",
            rows: selectedOnlySwitch.checked ? form.selectedRows : [],
            saveUrl: saveUrl,
            typeInfo: typeBox.currentText
        })
        thread.progressUpdate.connect(function(cur, total, status) {
            if (progressMask)
                progressMask.updateProgress(qsTr("IDS_EXPORTING..."),
                                            qsTr("Items: %1 / %2").arg(cur).arg(total), status)
        })
        thread.finished.connect(exportFinished)
        thread.start()
    }

    // The message box shows rich text: a failure text (which names paths)
    // is shown as written, its line breaks kept.
    function shownText(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                           .replace(/\n/g, "<br/>")
    }

    function exportFinished() {
        if (progressMask) {
            progressMask.close()
            progressMask = null
        }
        if (thread.cancelled) {
            finish()
            return
        }
        var box = messageBoxComponent.createObject(form.parent, {objectName: "exportResultBox"})
        if (thread.hasErr) {
            box.cancel = finish
            box.critical("", shownText(thread.lastErr), finish)
            return
        }
        var url = thread.openUrl
        var viewResult = function() {
            finish()
            form.openFolder(url)
        }
        box.okText = qsTr("View Result")
        box.cancel = viewResult
        box.suc("", shownText(thread.result.summary), viewResult)
    }

    function finish() {
        if (thread) {
            thread.destroy()
            thread = null
        }
        close()
    }

    onOkPressed: startExport()
    onClosePressed: close()

    Component.onCompleted: chooseFolder()

    Component {
        id: folderDialogComponent

        FileDialog {
            title: qsTr("IDS_SELECT_EXPORT_SAVE_PATH")
            folder: shortcuts.documents
            selectFolder: true
            selectExisting: true
        }
    }

    Component {
        id: exportThreadComponent
        ExportThread {}
    }

    Component {
        id: progressMaskComponent
        ProgressMask {
            objectName: "exportProgressMask"
        }
    }

    Component {
        id: messageBoxComponent
        MessageBox {}
    }

    settingsArea: Column {
        MySettingForm_Item {
            objectName: "saveToRow"
            title: qsTr("Save Path:")
            detail: form.saveUrl
            opItem: SimpleButton {
                objectName: "changeFolderButton"
                text: "..."
                fixWidth: 40
                fixHeight: 30
                onPressed: form.chooseFolder()
            }
        }

        MySettingForm_Item {
            objectName: "saveAsRow"
            title: qsTr("Export Type:")
            opItem: MyComboBox {
                id: typeBox
                objectName: "exportTypeBox"
                width: 280
                height: 36
                model: form.listMode ? form.listTypes : form.filesTypes
                currentIndex: 0
            }
        }

        MySettingForm_Item {
            objectName: "mergeRow"
            title: qsTr("IDS_MERGE_ALL:")
            opItem: Switch {
                id: mergeSwitch
                objectName: "mergeSwitch"
                width: 80
                height: 30
                checked: form.listMode
                enabled: !form.listMode
            }
        }

        MySettingForm_Item {
            objectName: "mergedNameRow"
            title: qsTr("File name:")
            opItem: TextField {
                id: mergedNameField
                objectName: "mergedNameField"
                width: 280
                height: 36
                enabled: form.merged
                selectByMouse: true
                placeholderText: "brindlex_export_yyyyMMdd-hhmmss"
            }
        }

        MySettingForm_Item {
            objectName: "selectedOnlyRow"
            title: qsTr("Selected:")
            detail: qsTr("Export only the selected images (%1 of %2)").arg(form.selectedRows.length).arg(imgmodel.total)
            opItem: Switch {
                id: selectedOnlySwitch
                objectName: "selectedOnlySwitch"
                width: 80
                height: 30
                checked: false
                enabled: form.selectedRows.length > 0
            }
        }

        MySettingForm_Item {
            objectName: "splitRow"
            title: qsTr("IDS_MERGE_PDF:")
            opItem: Switch {
                id: splitSwitch
                objectName: "splitSwitch"
                width: 80
                height: 30
                checked: false
                enabled: !form.listMode && !mergeSwitch.checked
            }
        }
    }
}
