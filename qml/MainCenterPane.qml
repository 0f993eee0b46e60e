import QtQuick 2.9

// The centre pane: the current image (MainCenterItem), made again for every
// other image over several frames, so that switching images does not hold
// the window up.
Item {
    id: pane

    // "Re-convert" was pressed for the image shown.
    signal reconvertRequested(var item)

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
    }

    Connections {
        target: centerLoader.item
        function onReconvertRequested(item) { pane.reconvertRequested(item) }
    }
}
