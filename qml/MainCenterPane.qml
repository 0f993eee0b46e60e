import QtQuick 2.9

// The centre pane: the current image (MainCenterItem), made again for every
// other image over several frames, so that switching images does not hold
// the window up.
Item {
    id: pane

    // "Re-convert" was pressed for the image shown.
    signal reconvertRequested(var item)
    // The image was clicked at (x, y) in page pixels.
    signal pageClicked(real x, real y)

    // The word to outline (page pixels; empty for none) on a page of this size.
    property rect wordBox: Qt.rect(0, 0, 0, 0)
    property size pageSize: Qt.size(0, 0)

    objectName: "centerPane"
    clip: true

    // Shows item, or nothing for null.
    function show(item) {
        centerLoader.source = ""
        if (item)
            centerLoader.setSource("qrc:/MainCenterItem.qml", {item: item})
    }

    Loader {
        id: centerLoader
        objectName: "centerLoader"
        anchors.fill: parent
        asynchronous: true
        onLoaded: {
            item.wordBox = Qt.binding(function() { return pane.wordBox })
            item.pageSize = Qt.binding(function() { return pane.pageSize })
        }
    }

    Connections {
        target: centerLoader.item
        ignoreUnknownSignals: true
        function onReconvertRequested(item) { pane.reconvertRequested(item) }
        function onPageClicked(x, y) { pane.pageClicked(x, y) }
    }
}
