import QtQuick 2.9
import QtQuick.Controls 2.2
import "FailureText.js" as FailureText

// Files mode for one image: a busy mask while it is recognised; then its
// recognised text in a rich-text editor, or the failure with its error
// text. An edit is stored when the plain text changed (formatting alone is
// not stored).
Item {
    id: root

    property var item: null
    readonly property bool running: item ? item.isRunning : false
    readonly property bool succeeded: item ? (!item.isRunning && item.isSuc) : false
    readonly property bool failed: item ? (!item.isRunning && !item.isSuc) : false
    property int editorFontSize: FONTSIZE_DEF

    // Stores the editor's text when it was changed; the window calls this
    // before anything replaces the editor or the text it shows. Returns
    // true when something was stored.
    function commitEdit() {
        return editorLoader.item ? editorLoader.item.commitEdit() : false
    }

    // True while the item is still one of the list's (a removed item or one
    // of a project that was replaced is not written into the open project).
    function itemListed() {
        for (var i = 0; i < imgmodel.total; ++i) {
            if (imgmodel.item(i) === root.item)
                return true
        }
        return false
    }

    // The stored HTML as the editor shows it. Recognised words are joined by
    // non-breaking spaces and every line after a break starts with one;
    // the editor shows ordinary spaces instead, so that long lines wrap
    // between words, and no space at the start of a line. Only an edit
    // stores the editor's HTML; the stored text is not touched otherwise.
    function editorHtml(html) {
        return String(html).replace(/(<br\s*\/?>)(&nbsp;|\u00a0)/gi, "$1")
                           .replace(/&nbsp;|\u00a0/g, " ")
    }

    BusyMask {
        objectName: "filesBusyMask"
        running: root.running
    }

    Loader {
        id: editorLoader
        objectName: "editorLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: fontBar.top
        anchors.margins: 5
        active: root.succeeded
        sourceComponent: editorComponent
    }

    Component {
        id: editorComponent

        FlickableEditText {
            id: editor
            objectName: "resultEditor"

            // The plain text as last stored (or as shown first).
            property string rememberedPlain: ""

            function plainText() {
                return textEdit.getText(0, textEdit.length)
            }

            // Stores the edit when the plain text changed.
            function commitEdit() {
                if (!root.item || root.item.isRunning)
                    return false
                var plain = plainText()
                // The look-up through the whole list only when there is an
                // edit to store: every switch of the image comes here.
                if (plain === rememberedPlain || !root.itemListed())
                    return false
                imgmodel.setEditedHtml(imgmodel.rowOf(root.item), textEdit.text)
                rememberedPlain = plain
                return true
            }

            textFormat: TextEdit.RichText
            fontSize: root.editorFontSize
            textEdit.cursorVisible: true
            textEdit.selectByKeyboard: true
            textEdit.persistentSelection: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Component.onCompleted: {
                text = root.editorHtml(root.item.htmlResult)
                rememberedPlain = plainText()
            }
            onEditingFinished: commitEdit()
            // The last chance when the editor is dropped on a road the
            // window does not announce.
            Component.onDestruction: commitEdit()
        }
    }

    Column {
        objectName: "errorView"
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 10
        visible: root.failed

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            source: "qrc:/qrc/icon_failed.png"
        }

        // A plain sentence for the common failures, the technical text below.
        Text {
            objectName: "errorSummary"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: text.length > 0
            text: root.item ? FailureText.sentence(root.item.errStr) : ""
            font.pixelSize: FONTSIZE_TITLE1
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }

        Text {
            objectName: "errorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Error: ") + (root.item ? root.item.errStr : "")
            font.pixelSize: root.item && FailureText.sentence(root.item.errStr).length > 0
                            ? FONTSIZE_SUB : FONTSIZE_TITLE1
            font.family: FONTFAMILY_MAIN
            font.italic: true
            color: TEXTCOLOR_MAIN
            wrapMode: Text.Wrap
            maximumLineCount: 15
            elide: Text.ElideRight
        }
    }

    Item {
        id: fontBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        visible: root.succeeded

        Text {
            id: fontText
            objectName: "fontSizeText"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            width: 45
            text: qsTr("%1 dp").arg(fontSlider.value)
            font.pixelSize: FONTSIZE_SUB
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
        }

        ScaleSlider {
            id: fontSlider
            objectName: "fontSizeSlider"
            anchors.right: fontText.left
            anchors.verticalCenter: parent.verticalCenter
            width: 200
            from: 4
            to: 22
            stepSize: 1
            value: root.editorFontSize
            onValueChanged: root.editorFontSize = value
        }
    }
}
