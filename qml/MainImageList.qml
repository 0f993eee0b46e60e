import QtQuick 2.9
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.1

// The image list pane: the count of finished and failed images, the notice
// of a project that could not be written, the images, and "+ Add File".
ColumnLayout {
    id: pane

    // The window's current image: its row (-1 for none) and its item.
    property int currentIndex: -1
    property var currentItem: null

    // The items selected beside the current one (Ctrl and Shift with a
    // click); items, not rows, so that rows coming and going keep them. A
    // plain click or a move by the keys selects the current image alone.
    property var selectedItems: []
    // Where a Shift range starts: the item clicked last without Shift.
    property var anchorItem: null

    // A row was clicked; the user wants another current image.
    signal activated(int index)
    signal currentRequested(int index)
    signal deleteRequested(int row)
    signal addRequested()

    objectName: "listPane"
    clip: true
    spacing: 5

    function isSelected(item) {
        return !!item && selectedItems.indexOf(item) >= 0
    }

    // The selected rows, the current one included, in list order.
    function selectedRows() {
        var rows = []
        for (var i = 0; i < imgmodel.total; ++i) {
            var it = imgmodel.item(i)
            if (i === currentIndex || isSelected(it))
                rows.push(i)
        }
        return rows
    }

    function selectOnly(item) {
        selectedItems = item ? [item] : []
        anchorItem = item
    }

    // A click with Ctrl toggles the row in the selection (an added row
    // becomes current); with Shift the rows from the anchor to this one
    // become the selection and this row current.
    function pressRow(index, modifiers) {
        var it = imgmodel.item(index)
        if (!it)
            return
        if (!(modifiers & (Qt.ControlModifier | Qt.ShiftModifier))) {
            selectOnly(it)
            return
        }
        var sel = selectedItems.slice()
        if (currentItem && sel.indexOf(currentItem) < 0)
            sel.push(currentItem)
        if (modifiers & Qt.ShiftModifier) {
            var from = imgmodel.rowOf(anchorItem ? anchorItem : currentItem)
            if (from < 0)
                from = index
            var range = []
            for (var i = Math.min(from, index); i <= Math.max(from, index); ++i)
                range.push(imgmodel.item(i))
            if (modifiers & Qt.ControlModifier) {
                for (var j = 0; j < range.length; ++j) {
                    if (sel.indexOf(range[j]) < 0)
                        sel.push(range[j])
                }
                range = sel
            }
            selectedItems = range
            activated(index)
            return
        }
        var at = sel.indexOf(it)
        if (at >= 0) {
            sel.splice(at, 1)
            selectedItems = sel
        } else {
            sel.push(it)
            selectedItems = sel
            anchorItem = it
            activated(index)
        }
    }

    // The current image moved some other way (a plain click, the keys, a
    // new list): it is selected alone unless it is one of the selection.
    onCurrentItemChanged: if (!isSelected(currentItem)) selectOnly(currentItem)

    // The list's keys: Up, Down, Page Up, Page Down, Home and End move the
    // current image; Delete asks to delete it (not while it runs, as the
    // list shows no delete button then). Returns true when handled.
    function handleKey(key) {
        if (imgmodel.total <= 0)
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
                deleteRequested(currentIndex)
            return true
        default:
            return false
        }
        selectedItems = []
        currentRequested(Math.max(0, Math.min(last, next)))
        if (!isSelected(currentItem))
            selectOnly(currentItem)
        return true
    }

    Text {
        objectName: "totalText"
        Layout.fillWidth: true
        Layout.leftMargin: 5
        Layout.topMargin: 5
        // While a project comes in, the count of images read so far.
        text: imgmodel.loading ? qsTr("Loading project: %1 images").arg(imgmodel.loadedCount)
              : qsTr("Total: %1 / %2").arg(imgmodel.totalFinished).arg(imgmodel.total)
                + (imgmodel.totalErr !== 0 ? qsTr(", Error: %1").arg(imgmodel.totalErr) : "")
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        font.italic: true
        color: TEXTCOLOR_MAIN
        elide: Text.ElideRight
    }

    // Stops the recognition of every queued and running image; each image
    // goes back to what it was before.
    SimpleButton {
        objectName: "cancelRunsButton"
        Layout.leftMargin: 5
        visible: imgmodel.busy && !imgmodel.loading
        text: qsTr("Cancel")
        vPadding: 4
        onPressed: imgmodel.cancelRuns()
    }

    // Shown while something could not be written into the project; a click
    // writes it again.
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
        currentIndex: pane.currentIndex
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

        delegate: MainImageRow {
            width: imageList.width - 12
            row: index
            // A row's index follows the rows that come or go before it; a
            // row that goes takes its delegate with it.
            item: imgmodel.item(index)
            selected: index === pane.currentIndex
            marked: index !== pane.currentIndex && pane.isSelected(item)
            onActivated: {
                pane.selectOnly(item)
                pane.activated(index)
            }
            onPressedWith: pane.pressRow(index, modifiers)
            onDeleteRequested: pane.deleteRequested(index)
        }
    }

    SimpleButton {
        objectName: "addFileButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 5
        text: qsTr("+ Add File")
        fixWidth: 100
        fixHeight: 28
        onPressed: pane.addRequested()

        MyToolTip {
            text: qsTr("Add files (Ctrl+O)")
        }
    }
}
