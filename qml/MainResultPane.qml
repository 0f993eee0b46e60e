import QtQuick 2.9

// The result pane: in files mode the current image's text (MainFilesMode),
// in list mode every image as one line of fields (MainListMode, made once
// and kept while files mode is shown). It shows the window's current image
// in the window's work mode, read from the window when the window calls
// reload(): at that moment a binding to them may not have followed yet.
Item {
    id: pane

    // The window: its currentIndex, currentItem and listMode.
    property var win: null
    property var forms: null
    // The window's work mode, for what the pane shows.
    readonly property bool listMode: win ? win.listMode : false

    objectName: "resultPane"
    clip: true

    // Stores an edit of the files-mode editor that has not been stored yet;
    // true when there was one.
    function commitEdits() {
        if (filesLoader.item && typeof filesLoader.item.commitEdit === "function")
            return filesLoader.item.commitEdit()
        return false
    }

    // What the next files-mode pane selects when it shows its text: 1 the
    // first doubtful word, -1 the last one; and a search it goes on with.
    property int pendingDoubtful: 0
    property var pendingFind: null

    readonly property var filesPane: filesLoader.item && !pane.listMode ? filesLoader.item : null
    // The word the editor's cursor is in, on the page (page pixels; empty
    // when none), and the page's size.
    readonly property rect wordBox: filesPane ? filesPane.wordBox : Qt.rect(0, 0, 0, 0)
    readonly property size pageSize: filesPane ? filesPane.pageSize : Qt.size(0, 0)

    // A click on the page at (x, y) in page pixels: the cursor goes to the
    // word there.
    function placeCursorAtPage(x, y) {
        return filesPane ? filesPane.placeCursorAtPage(x, y) : false
    }

    // F3 / Shift+F3: the next (previous) doubtful word of the current image,
    // else the first (last) one of the next (previous) image that has any.
    function nextDoubtful(forward) {
        if (!filesPane)
            return false
        if (filesPane.nextDoubtful(forward))
            return true
        return goToImageWith(forward, function(row) { return imgmodel.item(row).doubtfulCount > 0 },
                             function() { pane.pendingDoubtful = forward ? 1 : -1 })
    }

    // Makes the next (previous) image for which wanted(row) holds current;
    // prepare() sets up what its pane does first.
    function goToImageWith(forward, wanted, prepare) {
        var n = imgmodel.total
        for (var row = win.currentIndex + (forward ? 1 : -1); row >= 0 && row < n; row += forward ? 1 : -1) {
            var it = imgmodel.item(row)
            if (it && !it.isRunning && it.isSuc && wanted(row)) {
                commitEdits()
                prepare()
                win.currentIndex = row
                return true
            }
        }
        return false
    }

    function acceptWord() { return filesPane ? filesPane.acceptWord() : false }
    function undo() { return filesPane ? filesPane.undo() : false }
    function redo() { return filesPane ? filesPane.redo() : false }
    function openFind(replace) { return filesPane ? filesPane.openFind(replace) : false }

    function runStep(name) {
        if (name === "prevDoubtfulButton") nextDoubtful(false)
        else if (name === "nextDoubtfulButton") nextDoubtful(true)
        else if (name === "acceptButton") acceptWord()
        else if (name === "undoButton") undo()
        else if (name === "redoButton") redo()
        else if (name === "findButton") openFind(false)
        else if (name === "replaceOpenButton") openFind(true)
        if (filesPane && filesPane.editor && name !== "findButton" && name !== "replaceOpenButton")
            filesPane.editor.textEdit.forceActiveFocus()
    }

    // Shows the current image in the mode shown: files mode makes its pane
    // again for the item, list mode scrolls to its line.
    function reload() {
        commitEdits()
        if (win.listMode) {
            if (listLoader.status === Loader.Null) {
                var component = Qt.createComponent("qrc:/MainListMode.qml")
                if (component.status === Component.Ready)
                    listLoader.sourceComponent = component
                else
                    listModeMissing.text = component.errorString()
            } else if (listLoader.item && typeof listLoader.item.scrollToRow === "function") {
                listLoader.item.scrollToRow(win.currentIndex)
            }
            return
        }
        filesLoader.source = ""
        if (win.currentItem)
            filesLoader.setSource("qrc:/MainFilesMode.qml", {item: win.currentItem,
                                                              pendingDoubtful: pendingDoubtful,
                                                              pendingFind: pendingFind})
        pendingDoubtful = 0
        pendingFind = null
    }

    Loader {
        id: filesLoader
        objectName: "filesLoader"
        anchors.fill: parent
        visible: !pane.listMode
    }

    Connections {
        target: filesLoader.item
        ignoreUnknownSignals: true
        function onStepRequested(name) { pane.runStep(name) }
        function onFindExhausted(forward) {
            var bar = filesLoader.item.findSearch()
            pane.goToImageWith(forward, function(row) {
                return imgmodel.countMatches(row, bar.text, bar.matchCase, bar.wholeWord) > 0
            }, function() { pane.pendingFind = bar })
        }
    }

    Loader {
        id: listLoader
        objectName: "listLoader"
        anchors.fill: parent
        visible: pane.listMode
        onLoaded: {
            item.win = pane.win
            item.forms = pane.forms
            item.currentRow = Qt.binding(function() { return pane.win.currentIndex })
        }
    }

    Text {
        id: listModeMissing
        objectName: "listModeMissing"
        anchors.fill: parent
        anchors.margins: 20
        visible: pane.listMode && listLoader.status !== Loader.Ready && text.length > 0
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        color: "grey"
    }
}
