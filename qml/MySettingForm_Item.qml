import QtQuick 2.9

// One row of a settings form, 60 high: the title column, the detail in the
// middle and an optional control (`opItem`) at the right, with a separator
// line below.
Item {
    id: root

    property int titleFontSize: FONTSIZE_DEF
    property int detailFontSize: FONTSIZE_SUB
    property int titleWidth: 100
    property string title: ""
    property string detail: ""
    property bool hasSepLine: true
    property Item opItem: null
    property Item detailItem: defaultDetail

    width: parent ? parent.width : implicitWidth
    height: 60

    onOpItemChanged: placeItems()
    onDetailItemChanged: placeItems()
    Component.onCompleted: placeItems()

    function placeItems() {
        if (opItem) {
            opItem.parent = opHolder
            opItem.anchors.verticalCenter = opHolder.verticalCenter
        }
        if (detailItem) {
            detailItem.parent = detailHolder
            detailItem.anchors.fill = detailHolder
        }
        defaultDetail.visible = detailItem === defaultDetail
    }

    Text {
        id: titleText
        objectName: "settingTitle"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: root.titleWidth > 0 ? root.titleWidth : implicitWidth
        text: root.title
        font.pixelSize: root.titleFontSize
        font.family: FONTFAMILY_MAIN
        font.italic: true
        color: TEXTCOLOR_MAIN
        elide: Text.ElideRight

        MyToolTip {
            text: root.title
        }
    }

    Item {
        id: detailHolder
        objectName: "settingDetail"
        anchors.left: titleText.right
        anchors.leftMargin: 15
        anchors.right: opHolder.left
        anchors.rightMargin: opHolder.width > 0 ? 15 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        // As many whole lines as the row holds; a longer detail ends in
        // "…" and shows in full in a tooltip. No line is cut in half.
        Text {
            id: defaultDetail
            readonly property bool readOnly: true
            text: root.detail
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: Math.max(1, Math.floor(height / detailMetrics.lineSpacing))
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: root.detailFontSize
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN

            FontMetrics {
                id: detailMetrics
                font: defaultDetail.font
            }

            MyToolTip {
                text: defaultDetail.truncated ? root.detail : ""
            }
        }
    }

    Item {
        id: opHolder
        objectName: "settingOp"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.opItem ? root.opItem.width : 0
    }

    Line {
        objectName: "settingSepLine"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.hasSepLine
    }
}
