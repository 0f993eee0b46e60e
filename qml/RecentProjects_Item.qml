import QtQuick 2.9
import QtQuick.Controls 2.2

// One line of the recent-projects list (also its header): created and
// modified times, the project's name (when the user gave it one) above the
// image names of the project or a note in their place (the project is open
// elsewhere), and
// `opItem` (the row's buttons) at the right end.
Item {
    id: root

    property string mcreated: ""
    property string mmodified: ""
    property string mdetail: ""
    property string mname: ""
    property string mnote: ""
    property Item opItem: null
    readonly property alias detailItem: detailView

    width: ListView.view ? ListView.view.width : (parent ? parent.width : 0)
    height: 50

    onOpItemChanged: placeOpItem()
    Component.onCompleted: placeOpItem()

    function placeOpItem() {
        if (!opItem)
            return
        opItem.parent = opHolder
        opItem.anchors.verticalCenter = opHolder.verticalCenter
        opItem.anchors.right = opHolder.right
    }

    // The date columns are as wide as a date and time needs.
    TextMetrics {
        id: dateMetrics
        font.italic: true
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        text: "00 WWW 0000 00:00:00"
    }

    Text {
        id: createdText
        objectName: "createdText"
        x: 0
        width: Math.max(120, Math.ceil(dateMetrics.advanceWidth) + 4)
        height: parent.height
        text: root.mcreated
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.italic: true
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN
        MyToolTip { text: root.mcreated }
    }

    Text {
        id: modifiedText
        objectName: "modifiedText"
        x: createdText.x + createdText.width + 15
        width: createdText.width
        height: parent.height
        text: root.mmodified
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.italic: true
        font.pixelSize: FONTSIZE_DEF
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN
        MyToolTip { text: root.mmodified }
    }

    // The image names: as many whole lines as the row holds, the last one
    // ending in "…" when there are more; all of them in the tooltip.
    Text {
        id: nameText
        objectName: "nameText"
        x: detailView.x
        width: detailView.width
        visible: text.length > 0
        height: visible ? implicitHeight : 0
        text: root.mname
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.bold: true
        font.pixelSize: FONTSIZE_SUB
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN
        MyToolTip { text: nameText.truncated ? nameText.text : "" }
    }

    Text {
        id: detailView
        objectName: "detailText"
        x: modifiedText.x + modifiedText.width + 15
        y: nameText.height
        width: Math.max(0, opHolder.x - 15 - x)
        height: parent.height - 1 - nameText.height
        // A note (the project is open elsewhere) takes the place of the
        // image names, which stay in the tooltip.
        text: root.mnote.length > 0 ? root.mnote : root.mdetail
        font.italic: root.mnote.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        maximumLineCount: Math.max(1, Math.floor(height / detailMetrics.lineSpacing))
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: FONTSIZE_SUB
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN

        FontMetrics {
            id: detailMetrics
            font: detailView.font
        }

        MyToolTip {
            text: (detailView.truncated || root.mnote.length > 0) ? root.mdetail : ""
        }
    }

    Item {
        id: opHolder
        anchors.right: parent.right
        width: root.opItem ? root.opItem.width : 0
        height: parent.height
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "gray"
    }
}
