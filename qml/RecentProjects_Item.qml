import QtQuick 2.9
import QtQuick.Controls 2.2

// One line of the recent-projects list (also its header): created and
// modified times, the image names of the project, and `opItem` (the row's
// buttons) at the right end.
Item {
    id: root

    property string mcreated: ""
    property string mmodified: ""
    property string mdetail: ""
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

    Text {
        id: createdText
        objectName: "createdText"
        x: 0
        width: 120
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
        width: 120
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

    ScrollView {
        id: detailScroll
        x: modifiedText.x + modifiedText.width + 15
        width: Math.max(0, opHolder.x - 15 - x)
        // Short lists sit centred like the other columns; long ones scroll.
        height: Math.min(parent.height - 1, detailView.implicitHeight)
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: detailView
            objectName: "detailText"
            text: root.mdetail
            readOnly: true
            padding: 0
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: FONTSIZE_SUB
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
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
