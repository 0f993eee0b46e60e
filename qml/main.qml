import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.1
import AppSettings 1.0
import CheckUpdateThread 1.0
import HandleImgUrlsThread 1.0

// The main window: a frameless window drawn by CustomWin with a header
// (icon, title, menu and window buttons), a body that is either the drop
// area of the empty state or the three panes of the working state, a footer
// with the work-mode buttons and "Export", and the promotion line.
Window {
    id: win

    // The image list's current index (-1 for none) and its item.
    property int currentIndex: -1
    readonly property var currentItem: shownItem.item
    readonly property bool listMode: listModeButton.checked
    readonly property bool recognising: imgmodel.total !== imgmodel.totalFinished
    readonly property bool exportEnabled: imgmodel.totalFinished !== 0
                                          && imgmodel.totalFinished === imgmodel.total
    // Extensions a drop may bring; the file dialog offers its own list.
    readonly property var dropExtensions: ["jpg", "jpeg", "png", "pdf", "jpe", "jfif",
                                           "jif", "jfi", "bmp", "tiff"]

    // The folder of the files chosen last in the file dialog (this session).
    property string lastFileFolder: ""

    // The update check of this start, while it runs or its answer is shown.
    property var updateThread: null

    visible: true
    width: 1024
    height: 768
    minimumWidth: 1024
    minimumHeight: 500
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    title: PROD_NAME

    // The URLs of a drop that name a file type the program reads, as text.
    function filterDropUrls(urls) {
        var kept = []
        if (!urls)
            return kept
        for (var i = 0; i < urls.length; ++i) {
            var url = urls[i].toString()
            var m = /\.(\w+)$/.exec(url)
            if (m && dropExtensions.indexOf(m[1].toLowerCase()) >= 0)
                kept.push(url)
        }
        return kept
    }

    // What a drop on the empty window does; true when the form was opened.
    function handleDrop(urls) {
        var kept = filterDropUrls(urls)
        if (kept.length === 0)
            return false
        addImages(kept)
        return true
    }

    // Stores an edit of the files-mode editor that has not been stored yet.
    // Called on every road that replaces the editor or its text, or that
    // may end the program: another image, the other mode, a form, deleting,
    // closing the window.
    function commitEdits() {
        if (filesLoader.item && typeof filesLoader.item.commitEdit === "function")
            return filesLoader.item.commitEdit()
        return false
    }

    // Loads the convert settings form into the full-window layer.
    function openOcrSettings(props) {
        commitEdits()
        var all = {}
        for (var key in props)
            all[key] = props[key]
        all.win = win
        all.onClosed = function() { settingsLayer.source = "" }
        settingsLayer.setSource("qrc:/OcrSettings.qml", all)
    }

    function addImages(files) {
        openOcrSettings({
            fileUrls: files ? files : [],
            bPageDewarp: imgmodel.pageDewarp,
            bDetectTables: imgmodel.detectTables,
            mainlang: imgmodel.mainlang,
            otherlangs: imgmodel.otherlangs,
            onStart: startIntake
        })
    }

    // "Start" of the form opened by addImages: the form stays open under its
    // busy mask until the intake has handed the images to the list.
    function startIntake(form) {
        var thread = intakeComponent.createObject(win, {
            imgmodel: imgmodel,
            vfileurls: form.fileUrls,
            pageDewarp: form.bPageDewarp,
            detectTables: form.bDetectTables
        })
        thread.finished.connect(function() {
            win.currentIndex = 0
            form.close()
            thread.destroy()
        })
        currentIndex = -1
        imgmodel.pageDewarp = form.bPageDewarp
        imgmodel.detectTables = form.bDetectTables
        imgmodel.mainlang = form.mainlang
        imgmodel.otherlangs = form.otherlangs
        imgmodel.saveLangSettings()
        form.setRunning(true)
        thread.start()
    }

    // Recognises one image again with the form's settings; the model's
    // settings and the saved language choice stay as they are.
    function reconvert(item) {
        if (!item)
            return
        openOcrSettings({
            fileUrls: [item.src],
            bPageDewarp: item.pageDewarp,
            bDetectTables: item.detectTables,
            mainlang: item.mainlang,
            otherlangs: item.otherlangs,
            onStart: function(form) {
                item.pageDewarp = form.bPageDewarp
                item.detectTables = form.bDetectTables
                item.mainlang = form.mainlang
                item.otherlangs = form.otherlangs
                item.start()
                form.close()
            }
        })
    }

    // True while a form, a box or the convert settings form is open: the
    // window's own keys wait until it has gone.
    function popupOpen() {
        return settingsLayer.status !== Loader.Null || topPopup() !== null
    }

    // The popup that was opened last and is shown, or null.
    function topPopup() {
        var children = win.contentItem.children
        for (var i = children.length - 1; i >= 0; --i) {
            var c = children[i]
            if (c === settingsLayer) {
                if (c.item && c.item.visible)
                    return c.item
            } else if (c.visible && c.popContentImplicitWidth !== undefined) {
                return c
            }
        }
        return null
    }

    // True while the keyboard is in a text the user edits, which keeps its
    // own arrow, page and delete keys.
    function editingText() {
        var f = win.activeFocusItem
        return f !== null && f.cursorPosition !== undefined && !f.readOnly
    }

    // The image list's keys: Up, Down, Page Up, Page Down, Home and End move
    // the current image; Delete asks to delete it (not while it runs, as
    // the list shows no delete button then). Returns true when handled.
    function handleListKey(key) {
        if (imgmodel.total <= 0 || popupOpen() || editingText())
            return false
        var last = imgmodel.total - 1
        var page = Math.max(1, Math.floor(imageList.height / 125))
        var cur = currentIndex
        var next = cur
        switch (key) {
        case Qt.Key_Up: next = cur < 0 ? 0 : cur - 1; break
        case Qt.Key_Down: next = cur + 1; break
        case Qt.Key_PageUp: next = cur < 0 ? 0 : cur - page; break
        case Qt.Key_PageDown: next = cur + page; break
        case Qt.Key_Home: next = 0; break
        case Qt.Key_End: next = last; break
        case Qt.Key_Delete:
            if (currentItem && !currentItem.isRunning)
                confirmRemove(currentIndex)
            return true
        default:
            return false
        }
        currentIndex = Math.max(0, Math.min(last, next))
        return true
    }

    // Keys reach the window's key handler from whatever has the focus; when
    // the focus has gone (a closed form took it along) it goes to the popup
    // below, or back to the window's key handler.
    function focusLost() {
        var f = win.activeFocusItem
        return f === null || f === win.contentItem || (f === settingsLayer && !settingsLayer.item)
    }
    function regainFocus() {
        if (!focusLost())
            return
        var popup = topPopup()
        if (popup)
            popup.forceActiveFocus()
        else
            keyRoot.forceActiveFocus()
    }
    onActiveFocusItemChanged: Qt.callLater(regainFocus)

    function confirmRemove(row) {
        commitEdits()
        var box = messageBoxComponent.createObject(win, {objectName: "confirmDeleteBox"})
        box.question("", qsTr("IDS_CONFIRM_TO_DEL_IMAGE"), function() {
            imgmodel.remove(row)
            win.currentIndex = -1
        })
    }

    function showCritical(text) {
        var box = messageBoxComponent.createObject(win, {})
        box.critical("", text)
    }

    // Creates a popup form from the resources as a child of the window; a
    // form that cannot be loaded is reported in a box instead.
    function createForm(url, props) {
        commitEdits()
        var component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            showCritical(component.errorString())
            return null
        }
        return component.createObject(win, props || {})
    }

    // After a project was loaded its first image is selected and shown, as
    // after adding files.
    function openRecentProjects() {
        var form = createForm("qrc:/RecentProjects.qml", {})
        if (form && form.projectLoaded)
            form.projectLoaded.connect(function() { win.showFirstImage() })
        return form
    }

    function showFirstImage() {
        currentIndex = -1
        currentIndex = imgmodel.total > 0 ? 0 : -1
    }

    function openAbout() {
        return createForm("qrc:/AboutForm.qml", {})
    }

    // Properties the export form receives beyond listMode; tests put their
    // own folder chooser and folder opener here.
    property var exportFormProps: ({})

    // Opens the export form; listMode tells it which kind of export to offer.
    function openExportForm(listMode) {
        var props = {listMode: listMode}
        for (var key in exportFormProps)
            props[key] = exportFormProps[key]
        return createForm("qrc:/ExportSetting.qml", props)
    }

    function startUpdateCheck() {
        var thread = updateCheckComponent.createObject(win)
        thread.finished.connect(function() { win.updateCheckFinished(thread) })
        updateThread = thread
        thread.start()
    }

    // The address the update service named, when it is a web address; the
    // answer comes from the network and is handed to the system's opener,
    // which would also start local files and other schemes.
    function safeDownloadUrl(text) {
        var url = String(text).trim()
        if (!/^https?:\/\/[^\s]+$/i.test(url))
            return ""
        return url
    }

    function updateCheckFinished(thread) {
        if (!thread.requireUpdate) {
            updateThread = null
            thread.destroy()
            return
        }
        var box = messageBoxComponent.createObject(win, {objectName: "obsoleteBox"})
        box.information("", "This version of Brindlex software has become obsolete. Please download the latest version to install on your computer.",
                        function() {
                            var url = win.safeDownloadUrl(thread.downloadUrl)
                            if (url.length > 0)
                                Qt.openUrlExternally(url)
                            thread.exitApp()
                        })
    }

    function reloadResultPane() {
        commitEdits()
        if (listMode) {
            if (listLoader.status === Loader.Null) {
                var component = Qt.createComponent("qrc:/MainListMode.qml")
                if (component.status === Component.Ready)
                    listLoader.sourceComponent = component
                else
                    listModeMissing.text = component.errorString()
            } else if (listLoader.item && typeof listLoader.item.scrollToRow === "function") {
                listLoader.item.scrollToRow(currentIndex)
            }
            return
        }
        filesLoader.source = ""
        if (currentItem)
            filesLoader.setSource("qrc:/MainFilesMode.qml", {item: currentItem})
    }

    function reloadCenterPane() {
        centerLoader.source = ""
        if (currentItem)
            centerLoader.setSource("qrc:/MainCenterItem.qml", {item: currentItem, win: win})
    }

    onCurrentItemChanged: {
        reloadCenterPane()
        reloadResultPane()
    }
    onListModeChanged: reloadResultPane()
    // The close button, the system, or a termination signal (which closes
    // the windows first): the loop ends right after this.
    onClosing: commitEdits()

    Component.onCompleted: {
        // The list-mode button is the one selected at start.
        listModeButton.checked = true
        keyRoot.forceActiveFocus()
        startUpdateCheck()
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
        function onRowsInserted() { shownItem.update() }
        function onRowsRemoved() { shownItem.update() }
        function onModelReset() { shownItem.update() }
    }

    Shortcut {
        objectName: "addFilesShortcut"
        sequence: "Ctrl+O"
        onActivated: if (!win.popupOpen()) win.addImages()
    }

    Component {
        id: intakeComponent
        HandleImgUrlsThread {}
    }

    Component {
        id: updateCheckComponent
        CheckUpdateThread {}
    }

    Component {
        id: messageBoxComponent
        MessageBox {}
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

                // Header: icon, title, window buttons with the menu.
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50

                    Image {
                        id: mainIcon
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        source: "qrc:/qrc/main-icon.png"
                    }

                    Text {
                        anchors.left: mainIcon.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: PROD_NAME
                        font.pixelSize: FONTSIZE_TITLE
                        font.family: FONTFAMILY_MAIN
                        font.bold: true
                        color: "black"
                    }

                    WinControlBar {
                        id: controlBar
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        win: win
                        menu: mainMenu
                    }

                    Menu {
                        id: mainMenu
                        objectName: "mainMenu"
                        width: 180

                        background: Rectangle {
                            implicitWidth: 180
                            color: "white"
                            radius: 4
                            border.color: "#CECFD2"
                            border.width: 2
                        }

                        MyMenuItem {
                            objectName: "recentsMenuItem"
                            text: qsTr("MENU_RECENTS")
                            iconSource: "qrc:/qrc/menuitem_projects.png"
                            enabled: imgmodel.total === imgmodel.totalFinished
                            onTriggered: win.openRecentProjects()
                        }
                        MyMenuItem {
                            objectName: "helpMenuItem"
                            text: qsTr("MENU_HELP")
                            iconSource: "qrc:/qrc/menuitem_help.png"
                            onTriggered: Qt.openUrlExternally(AppSettings.helpUrl)
                        }
                        MenuSeparator {}
                        MyMenuItem {
                            objectName: "aboutMenuItem"
                            text: qsTr("About")
                            iconSource: "qrc:/qrc/menuitem_about.png"
                            onTriggered: win.openAbout()

                            LinkButton {
                                objectName: "versionLink"
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: PROD_VER
                                onPressed: {
                                    mainMenu.close()
                                    Qt.openUrlExternally(AppSettings.updatePageUrl)
                                }
                            }
                        }
                    }
                }

                // Body: the drop area while the list is empty, else three panes.
                Rectangle {
                    id: body
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 10
                    border.color: "#A0A0A0"
                    border.width: 1
                    radius: 2

                    DropArea {
                        id: dropArea
                        objectName: "dropArea"
                        width: parent.width * 0.85
                        height: parent.height * 0.8
                        anchors.centerIn: parent
                        visible: imgmodel.total <= 0
                        enabled: visible
                        onDropped: {
                            if (drop.hasUrls && win.handleDrop(drop.urls))
                                drop.acceptProposedAction()
                        }

                        MainInit {
                            objectName: "mainInit"
                            anchors.fill: parent
                            onClicked: win.addImages()
                        }
                    }

                    SplitView {
                        id: splitView
                        objectName: "workingState"
                        anchors.fill: parent
                        anchors.margins: 1
                        visible: imgmodel.total > 0
                        orientation: Qt.Horizontal
                        clip: true

                        property real previousWidth: 0
                        onWidthChanged: {
                            if (previousWidth > 0 && centerPane.width > 0)
                                centerPane.SplitView.preferredWidth = clampedCentreWidth(width * centerPane.width / previousWidth)
                            previousWidth = width
                        }

                        // The centre pane's width for a wanted one: at least
                        // its minimum, and no wider than leaves the list pane
                        // its width and the result pane its minimum. Below
                        // the window's minimum width (a window manager may
                        // ignore it) the panes keep their minimums and are
                        // clipped instead of pushing each other out.
                        function clampedCentreWidth(wanted) {
                            var handles = Math.max(0, width - listPane.width - centerPane.width - resultPane.width)
                            var room = width - listPane.width - resultPane.SplitView.minimumWidth - handles
                            return Math.max(centerPane.SplitView.minimumWidth, Math.min(wanted, room))
                        }

                        // Image list pane.
                        ColumnLayout {
                            id: listPane
                            objectName: "listPane"
                            clip: true
                            SplitView.minimumWidth: 200
                            SplitView.preferredWidth: 220
                            spacing: 5

                            Text {
                                objectName: "totalText"
                                Layout.fillWidth: true
                                Layout.leftMargin: 5
                                Layout.topMargin: 5
                                text: qsTr("Total: %1 / %2").arg(imgmodel.totalFinished).arg(imgmodel.total)
                                      + (imgmodel.totalErr !== 0 ? qsTr(", Error: %1").arg(imgmodel.totalErr) : "")
                                font.pixelSize: FONTSIZE_DEF
                                font.family: FONTFAMILY_MAIN
                                font.italic: true
                                color: TEXTCOLOR_MAIN
                                elide: Text.ElideRight
                            }

                            // Shown while something could not be written into
                            // the project; a click writes it again.
                            Text {
                                objectName: "projectNotSavedNotice"
                                Layout.fillWidth: true
                                Layout.leftMargin: 5
                                visible: imgmodel.saveErr !== ""
                                text: qsTr("IDS_PROJECT_NOT_SAVED").arg(imgmodel.totalUnsaved).arg(imgmodel.saveErr)
                                font.pixelSize: FONTSIZE_DEF
                                font.family: FONTFAMILY_MAIN
                                color: "#D93025"
                                wrapMode: Text.Wrap

                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: imgmodel.retrySaves()
                                }
                            }

                            ListView {
                                id: imageList
                                objectName: "imageList"
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                clip: true
                                spacing: 5
                                model: imgmodel
                                currentIndex: win.currentIndex
                                highlightFollowsCurrentItem: false
                                boundsBehavior: Flickable.StopAtBounds
                                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                                onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

                                delegate: MainImageRow {
                                    width: imageList.width - 12
                                    row: index
                                    // A row's index follows the rows that come
                                    // or go before it; a row that goes takes its
                                    // delegate with it.
                                    item: imgmodel.item(index)
                                    selected: index === win.currentIndex
                                    onActivated: {
                                        win.currentIndex = index
                                        keyRoot.forceActiveFocus()
                                    }
                                    onDeleteRequested: win.confirmRemove(index)
                                }
                            }

                            SimpleButton {
                                objectName: "addFileButton"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.bottomMargin: 5
                                text: qsTr("+ Add File")
                                fixWidth: 100
                                fixHeight: 28
                                onPressed: win.addImages()

                                MyToolTip {
                                    text: qsTr("Add files (Ctrl+O)")
                                }
                            }
                        }

                        // Centre pane: the current image.
                        Item {
                            id: centerPane
                            objectName: "centerPane"
                            clip: true
                            SplitView.minimumWidth: 400
                            SplitView.preferredWidth: 400

                            Loader {
                                id: centerLoader
                                objectName: "centerLoader"
                                anchors.fill: parent
                                // Made over several frames: switching images
                                // does not hold the window up.
                                asynchronous: true
                            }
                        }

                        // Result pane: files mode or list mode.
                        Item {
                            id: resultPane
                            objectName: "resultPane"
                            clip: true
                            SplitView.minimumWidth: 200
                            SplitView.fillWidth: true

                            Loader {
                                id: filesLoader
                                objectName: "filesLoader"
                                anchors.fill: parent
                                visible: !win.listMode
                            }

                            Loader {
                                id: listLoader
                                objectName: "listLoader"
                                anchors.fill: parent
                                visible: win.listMode
                                onLoaded: {
                                    item.win = win
                                    item.currentRow = Qt.binding(function() { return win.currentIndex })
                                }
                            }

                            Text {
                                id: listModeMissing
                                objectName: "listModeMissing"
                                anchors.fill: parent
                                anchors.margins: 20
                                visible: win.listMode && listLoader.status !== Loader.Ready && text.length > 0
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: FONTSIZE_DEF
                                font.family: FONTFAMILY_MAIN
                                color: "grey"
                            }
                        }
                    }
                }

                // Footer: work modes and "Export".
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 60
                    Layout.topMargin: 10
                    Layout.leftMargin: 20
                    Layout.bottomMargin: 20

                    Row {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10

                        CheckButton {
                            id: filesModeButton
                            objectName: "filesModeButton"
                            text: qsTr("Files Mode")
                            checked: true
                            onCheckedChanged: listModeButton.checked = !checked

                            MyToolTip {
                                text: qsTr("IDS_FILES_MODE_DESC")
                            }
                        }

                        CheckButton {
                            id: listModeButton
                            objectName: "listModeButton"
                            text: qsTr("List Mode")
                            // The files-mode button follows after the event
                            // queue has been processed.
                            onCheckedChanged: Qt.callLater(function() {
                                filesModeButton.checked = !listModeButton.checked
                            })

                            MyToolTip {
                                text: qsTr("IDS_LIST_MODE_DESC")
                            }
                        }
                    }

                    SimpleButton {
                        id: exportButton
                        objectName: "exportButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 30
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Export")
                        fixWidth: 120
                        fixHeight: 50
                        fontSize: 16
                        color: "#1E8CFF"
                        border.color: "#1E8CFF"
                        enabled: win.exportEnabled
                        onPressed: {
                            if (!enabled)
                                return
                            win.commitEdits()
                            win.openExportForm(listModeButton.checked)
                        }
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

    // A project being read: the window waits under a busy mask that shows
    // how many images are in so far once the load takes a moment.
    BusyMask {
        id: projectLoadMask
        objectName: "projectLoadMask"
        parent: win.contentItem
        running: imgmodel.loading
        text: progressShown ? qsTr("Loading project: %1 images").arg(imgmodel.loadedCount) : ""
        property bool progressShown: false
        Timer {
            interval: 300
            running: imgmodel.loading
            onTriggered: projectLoadMask.progressShown = true
        }
        onRunningChanged: if (!running) progressShown = false
    }

    // The convert settings form's layer, above everything.
    Loader {
        id: settingsLayer
        objectName: "settingsLayer"
        anchors.fill: parent
        z: 999
        asynchronous: true
        onItemChanged: Qt.callLater(win.regainFocus)
    }
}
