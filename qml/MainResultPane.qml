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
            filesLoader.setSource("qrc:/MainFilesMode.qml", {item: win.currentItem})
    }

    Loader {
        id: filesLoader
        objectName: "filesLoader"
        anchors.fill: parent
        visible: !pane.listMode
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
