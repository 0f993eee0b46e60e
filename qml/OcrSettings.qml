import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Dialogs 1.2
import OcrLangDb 1.0
import AppSettings 1.0

// The convert settings form: the files, the languages and the two switches
// of a conversion. Opened without files it first asks for them in a file
// dialog. "Start" hands the form to onStart; the opener decides what
// follows and closes the form through close().
MySettingForm {
    id: form

    property var fileUrls: []
    property bool bPageDewarp: false
    property bool bDetectTables: false
    property string mainlang: ""
    property var otherlangs: []
    property var onStart: null
    // New files (not a re-run) may choose the pages of their documents
    // (PDF and TIFF files): "1-3,7", empty for every page.
    property bool showPageRange: false
    property string pageRange: ""
    readonly property bool pageRangeShown: showPageRange && hasDocuments()
    readonly property string pageRangeError: pageRangeShown ? imgmodel.pageRangeError(pageRange) : ""
    property var onClosed: null
    // The window's form stack, which opens the language dialog above this
    // form; null when the form stands alone.
    property var forms: null
    // Where the language dialog comes from.
    property url langSettingUrl: "qrc:/LangSetting.qml"
    // The open file dialog, while there is one.
    property var fileDialog: null
    readonly property bool running: busyMask.running

    objectName: "ocrSettings"
    visible: false
    winSize: Qt.size(520, pageRangeShown ? 480 : 420)
    okEnabled: pageRangeError === ""
    title: qsTr("IDS_TITLE_READY_TO_START")
    closeText: qsTr("Cancel")
    okText: qsTr("Start")

    function close() {
        if (fileDialog) {
            fileDialog.destroy()
            fileDialog = null
        }
        if (typeof onClosed === "function")
            onClosed()
    }

    function start() {
        if (!okEnabled)
            return
        if (typeof onStart === "function")
            onStart(form)
        else
            close()
    }

    function setRunning(b) {
        busyMask.running = b
    }

    function hasFiles() {
        return !!fileUrls && fileUrls.length > 0
    }

    function hasDocuments() {
        if (!hasFiles())
            return false
        for (var i = 0; i < fileUrls.length; ++i) {
            if (/\.(pdf|tiff?)$/i.test(fileUrls[i].toString()))
                return true
        }
        return false
    }

    // One URL per line, without trailing line breaks and blanks.
    function imagesText() {
        if (!hasFiles())
            return ""
        var lines = []
        for (var i = 0; i < fileUrls.length; ++i)
            lines.push(fileUrls[i].toString())
        return lines.join("\n").replace(/\s+$/, "")
    }

    function languageLine(key) {
        return langDb.engName(key) + "(" + langDb.nativeName(key) + ")"
    }

    function languagesText() {
        var lines = []
        if (mainlang.length > 0)
            lines.push(languageLine(mainlang))
        if (otherlangs) {
            for (var i = 0; i < otherlangs.length; ++i)
                lines.push(languageLine(otherlangs[i]))
        }
        return lines.join("\n")
    }

    // The folder of the last chosen files (kept by the window for the
    // session), else the desktop, else the home folder.
    function dialogFolder() {
        var last = (form.win && form.win.lastFileFolder) ? form.win.lastFileFolder : ""
        return AppSettings.fileDialogFolder(last)
    }

    function openFileDialog() {
        fileDialog = fileDialogComponent.createObject(form, {folder: dialogFolder()})
        fileDialog.open()
    }

    function fileDialogAccepted() {
        var chosen = []
        for (var i = 0; i < fileDialog.fileUrls.length; ++i)
            chosen.push(fileDialog.fileUrls[i].toString())
        if (chosen.length > 0 && form.win && form.win.lastFileFolder !== undefined)
            form.win.lastFileFolder = chosen[0].replace(/\/[^\/]*$/, "")
        fileUrls = chosen
        visible = true
        fileDialog.destroy()
        fileDialog = null
    }

    function fileDialogRejected() {
        if (!hasFiles()) {
            close()
            return
        }
        visible = true
        fileDialog.destroy()
        fileDialog = null
    }

    // Opens the language dialog with this form's choice; its confirmed
    // choice comes back here.
    function openLangSetting() {
        var props = {
            mainlang: form.mainlang,
            otherlangs: form.otherlangs ? form.otherlangs.slice() : []
        }
        var dialog = forms ? forms.open(langSettingUrl, props) : createOnWindow(langSettingUrl, props)
        if (!dialog)
            return null
        dialog.finished.connect(function() {
            form.mainlang = dialog.mainlang
            form.otherlangs = dialog.otherlangs ? dialog.otherlangs.slice() : []
            dialog.close()
        })
        return dialog
    }

    // Without the window's form stack (the form on its own) the dialog is
    // made on the window directly; a dialog that cannot be loaded is
    // reported in a box.
    function createOnWindow(url, props) {
        var component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            var box = messageBoxComponent.createObject(form.win)
            box.critical("", component.errorString())
            return null
        }
        return component.createObject(form.win, props)
    }

    onOkPressed: start()
    onClosePressed: close()

    Component.onCompleted: {
        if (hasFiles())
            visible = true
        else
            openFileDialog()
    }

    OcrLangDb {
        id: langDb
    }

    Component {
        id: messageBoxComponent
        MessageBox {}
    }

    Component {
        id: fileDialogComponent

        FileDialog {
            title: qsTr("IDS_SELECT_IMAGES_FILES")
            selectExisting: true
            selectMultiple: true
            selectFolder: false
            nameFilters: imgmodel.fileDialogFilters()
            onAccepted: form.fileDialogAccepted()
            onRejected: form.fileDialogRejected()
        }
    }

    settingsArea: Column {
        MySettingForm_Item {
            objectName: "imagesRow"
            title: qsTr("Images:")
            detail: form.imagesText()
        }

        MySettingForm_Item {
            objectName: "pageRangeRow"
            visible: form.pageRangeShown
            height: visible ? 60 : 0
            title: qsTr("Pages:")
            detailItem: Item {
                TextField {
                    objectName: "pageRangeField"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    height: 30
                    selectByMouse: true
                    placeholderText: qsTr("all")
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    text: form.pageRange
                    onTextEdited: form.pageRange = text
                }
                Text {
                    objectName: "pageRangeError"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: form.pageRangeError
                    visible: text !== ""
                    elide: Text.ElideRight
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: "red"

                    MyToolTip { text: parent.truncated ? parent.text : "" }
                }
            }
        }

        MySettingForm_Item {
            objectName: "languagesRow"
            title: qsTr("Languages:")
            detail: form.languagesText()
            opItem: SimpleButton {
                objectName: "setLanguagesButton"
                text: qsTr("Set")
                fixWidth: 80
                fixHeight: 30
                onPressed: form.openLangSetting()
            }
        }

        MySettingForm_Item {
            objectName: "pageDewarpRow"
            title: qsTr("Page Dewarp:")
            detail: qsTr("PAGE_DEWARP_DETAIL")
            opItem: Switch {
                objectName: "pageDewarpSwitch"
                width: 80
                height: 30
                checked: form.bPageDewarp
                onToggled: form.bPageDewarp = checked
            }
        }

        MySettingForm_Item {
            objectName: "detectTablesRow"
            title: qsTr("Detect Tables:")
            detail: qsTr("PAGE_DETACT_TABLES_DETAIL")
            opItem: Switch {
                objectName: "detectTablesSwitch"
                width: 80
                height: 30
                checked: form.bDetectTables
                onToggled: form.bDetectTables = checked
            }
        }
    }

    // Cancel under the busy mask: whoever started the work stops it.
    signal cancelRequested()

    BusyMask {
        id: busyMask
        objectName: "settingsBusyMask"
        cancellable: true
        onCancelRequested: form.cancelRequested()
    }
}
