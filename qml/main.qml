import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.1
import QtQml.Models 2.2
import AppSettings 1.0

// The main window: a frameless window drawn by CustomWin with a header
// (icon, title, menu and window buttons), a body that is either the drop
// area of the empty state or the three panes of the working state, a footer
// with the work-mode buttons and "Export", and the promotion line. Forms and
// boxes open through the form stack; conversions start through the convert
// actions.
Window {
    id: win

    // The image list's current index (-1 for none) and its item.
    property int currentIndex: -1
    readonly property var currentItem: shownItem.item
    readonly property bool listMode: modeBar.listMode
    readonly property bool recognising: imgmodel.total !== imgmodel.totalFinished
    // An export waits until a project being loaded is in whole.
    readonly property bool exportEnabled: imgmodel.totalFinished !== 0
                                          && imgmodel.totalFinished === imgmodel.total
                                          && !imgmodel.loading
    // Set when the first part of a project being loaded was shown, so that
    // the end of the load keeps the image the user went to meanwhile.
    property bool shownWhileLoading: false

    // The folder of the files chosen last in the file dialog (this session).
    property string lastFileFolder: ""

    // Properties the export form receives beyond listMode; tests put their
    // own folder chooser and folder opener here.
    property var exportFormProps: ({})

    visible: true
    width: 1024
    height: 768
    minimumWidth: 1024
    minimumHeight: 500
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    title: PROD_NAME

    // The window's roads, taken by its components.
    function addImages(files) { convert.addImages(files) }
    function filterDropUrls(urls) { return convert.filterDropUrls(urls) }
    function handleDrop(urls) { return !popupOpen() && convert.handleDrop(urls) }
    function createForm(url, props) { return formStack.open(url, props) }
    function popupOpen() { return formStack.isOpen() }
    function focusLost() { return formStack.focusLost() }

    // Stores an edit of the files-mode editor that has not been stored yet.
    // Called on every road that replaces the editor or its text, or that
    // may end the program: another image, the other mode, a form, deleting,
    // closing the window.
    function commitEdits() { return resultPane.commitEdits() }

    // True while the keyboard is in a text the user edits, which keeps its
    // own arrow, page and delete keys.
    function editingText() {
        var f = win.activeFocusItem
        return f !== null && f.cursorPosition !== undefined && !f.readOnly
    }

    // The window's keys move through the image list while no form is open
    // and no text is edited. Returns true when handled.
    function handleListKey(key) {
        return !popupOpen() && !editingText() && imageList.handleKey(key)
    }

    function confirmRemove(row) {
        commitEdits()
        formStack.box({objectName: "confirmDeleteBox"}).question("", qsTr("IDS_CONFIRM_TO_DEL_IMAGE"), function() {
            imgmodel.remove(row)
            win.currentIndex = -1
        })
    }

    function openAbout() {
        return formStack.open("qrc:/AboutForm.qml", {})
    }

    // After a project was loaded its first image is selected and shown, as
    // after adding files.
    function openRecentProjects() {
        var form = formStack.open("qrc:/RecentProjects.qml", {forms: formStack})
        if (form && form.projectLoaded)
            form.projectLoaded.connect(function() { win.showFirstImage() })
        return form
    }

    function showFirstImage() {
        var keep = shownWhileLoading && currentIndex >= 0 && currentIndex < imgmodel.total
        shownWhileLoading = false
        if (keep)
            return
        currentIndex = -1
        currentIndex = imgmodel.total > 0 ? 0 : -1
    }

    // Opens the export form; listMode tells it which kind of export to offer.
    // It also gets the rows selected in the list (the current one included).
    function openExportForm(listMode) {
        var props = {listMode: listMode, selectedRows: imageList.selectedRows()}
        for (var key in exportFormProps)
            props[key] = exportFormProps[key]
        return formStack.open("qrc:/ExportSetting.qml", props)
    }

    onCurrentItemChanged: {
        centerPane.show(currentItem)
        resultPane.reload()
    }
    onListModeChanged: resultPane.reload()
    onActiveFocusItemChanged: Qt.callLater(formStack.regainFocus)
    // The close button, the system, or a termination signal (which closes
    // the windows first): the loop ends right after this.
    onClosing: commitEdits()

    Component.onCompleted: {
        modeBar.selectListMode()
        keyRoot.forceActiveFocus()
        updateCheck.start()
    }

    // The item at the current index, read again when the index moves and
    // whenever the model announces rows that come or go, so that a removed
    // or replaced row (a project loaded in its place) is never shown from a
    // stale pointer. It changes only when it is another item: the panes are
    // not made again for the item they already show.
    QtObject {
        id: shownItem
        property var item: null
        function update() {
            var now = imgmodel.item(win.currentIndex)
            if (now !== item)
                item = now
        }
    }
    onCurrentIndexChanged: shownItem.update()
    Connections {
        target: imgmodel
        // Rows of a project still coming in go before the images added
        // meanwhile: the image shown stays the one shown.
        function onRowsInserted(parent, first, last) {
            if (shownItem.item !== null && win.currentIndex >= first)
                win.currentIndex += last - first + 1
            shownItem.update()
        }
        function onRowsRemoved() { shownItem.update() }
        function onModelReset() { shownItem.update() }
        // The first part of a project being loaded: its first image is
        // shown at once, the rest of the list fills in behind it.
        function onLoadedCountChanged() {
            if (imgmodel.loading && !win.shownWhileLoading && imgmodel.total > 0) {
                win.shownWhileLoading = true
                win.currentIndex = -1
                win.currentIndex = 0
            }
        }
    }

    Shortcut {
        objectName: "addFilesShortcut"
        sequence: "Ctrl+O"
        onActivated: if (!win.popupOpen()) win.addImages()
    }

    // Proofreading in files mode: the doubtful words in turn, accepting one,
    // undo and redo of the current image's edits, find and replace. The
    // editor takes the keys it would otherwise use itself (Ctrl+Z, Ctrl+Y,
    // Ctrl+Enter) in its own key handler, which does the same.
    Instantiator {
        model: [
            {keys: "F3", step: "nextDoubtfulButton"},
            {keys: "Shift+F3", step: "prevDoubtfulButton"},
            {keys: "Ctrl+Return", step: "acceptButton"},
            {keys: "Ctrl+Enter", step: "acceptButton"},
            {keys: "Ctrl+Z", step: "undoButton"},
            {keys: "Ctrl+Shift+Z", step: "redoButton"},
            {keys: "Ctrl+Y", step: "redoButton"},
            {keys: "Ctrl+F", step: "findButton"},
            {keys: "Ctrl+H", step: "replaceOpenButton"}
        ]
        delegate: Shortcut {
            objectName: "proofShortcut"
            sequence: modelData.keys
            enabled: !win.listMode
            onActivated: if (!win.popupOpen()) resultPane.runStep(modelData.step)
        }
    }

    ConvertActions {
        id: convert
        win: win
        forms: formStack
        // New images go to the end of the list: the current image stays
        // current; the first image becomes current when there was none.
        onIntakeFinished: if (win.currentIndex < 0 && imgmodel.total > 0) win.currentIndex = 0
    }

    UpdateCheck {
        id: updateCheck
        objectName: "updateCheck"
        forms: formStack
        win: win
    }

    CustomWin {
        id: frame
        win: win

        contentItem: Item {
            id: keyRoot
            objectName: "keyRoot"
            focus: true
            Keys.onPressed: event.accepted = win.handleListKey(event.key)

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 10
                anchors.bottomMargin: 0
                spacing: 0

                MainHeader {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    win: win
                    recentsEnabled: !win.recognising
                    onRecentsRequested: win.openRecentProjects()
                    onNewProjectRequested: projectActions.newProject()
                    onOpenProjectRequested: projectActions.openProject()
                    onSaveProjectAsRequested: projectActions.saveProjectAs()
                    onRenameProjectRequested: projectActions.renameProject()
                    onAboutRequested: win.openAbout()
                }

                // Body: the drop area while the list is empty, else three panes.
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 10
                    border.color: "#A0A0A0"
                    border.width: 1
                    radius: 2

                    // Files and folders dropped anywhere on the body are
                    // added, whether the list is empty or not; nothing is
                    // taken while a form or box is open.
                    DropArea {
                        objectName: "dropArea"
                        anchors.fill: parent
                        onEntered: if (win.popupOpen()) drag.accepted = false
                        onDropped: {
                            if (drop.hasUrls && win.handleDrop(drop.urls))
                                drop.acceptProposedAction()
                        }

                        MainInit {
                            objectName: "mainInit"
                            width: parent.width * 0.85
                            height: parent.height * 0.8
                            anchors.centerIn: parent
                            visible: imgmodel.total <= 0
                            enabled: visible
                            onClicked: win.addImages()
                        }
                    }

                    MainSplitView {
                        anchors.fill: parent
                        anchors.margins: 1
                        visible: imgmodel.total > 0
                        listPane: imageList
                        centerPane: centerPane
                        resultPane: resultPane

                        MainImageList {
                            id: imageList
                            SplitView.minimumWidth: 200
                            SplitView.preferredWidth: 220
                            currentIndex: win.currentIndex
                            currentItem: win.currentItem
                            onActivated: {
                                win.currentIndex = index
                                keyRoot.forceActiveFocus()
                            }
                            onCurrentRequested: win.currentIndex = index
                            onDeleteRequested: win.confirmRemove(row)
                            onAddRequested: win.addImages()
                        }

                        MainCenterPane {
                            id: centerPane
                            SplitView.minimumWidth: 400
                            SplitView.preferredWidth: 400
                            onReconvertRequested: convert.reconvert(item)
                            // The word of the editor's cursor on the page,
                            // and a click on the page puts the cursor on a word.
                            wordBox: resultPane.wordBox
                            pageSize: resultPane.pageSize
                            onPageClicked: resultPane.placeCursorAtPage(x, y)
                        }

                        MainResultPane {
                            id: resultPane
                            SplitView.minimumWidth: 200
                            SplitView.fillWidth: true
                            win: win
                            forms: formStack
                        }
                    }
                }

                WorkModeBar {
                    id: modeBar
                    Layout.fillWidth: true
                    Layout.preferredHeight: 60
                    Layout.topMargin: 10
                    Layout.leftMargin: 20
                    Layout.bottomMargin: 20
                    exportEnabled: win.exportEnabled
                    onExportRequested: {
                        win.commitEdits()
                        win.openExportForm(listMode)
                    }
                }

                // Promotion line.
                LinkButton {
                    objectName: "promotionLink"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 5
                    text: AppSettings.promotionText
                    color: "#2683FF"
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    onPressed: Qt.openUrlExternally(AppSettings.promotionUrl)
                }
            }
        }
    }

    ProjectLoadMask {
        parent: win.contentItem
    }

    // New project, Open project…, Save as… (the header's menu).
    ProjectActions {
        id: projectActions
        objectName: "projectActions"
        forms: formStack
        onProjectLoaded: win.showFirstImage()
    }

    // The forms and boxes, above everything.
    FormStack {
        id: formStack
        parent: win.contentItem
        window: win
        fallbackFocus: keyRoot
        beforeOpen: function() { win.commitEdits() }
    }
}
