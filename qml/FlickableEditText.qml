import QtQuick 2.9

// Editable, word-wrapped text in a flickable view that follows the cursor.
// `editingFinished(ntext)` carries the editor's text when editing finishes.
Flickable {
    id: root

    property alias text: editor.text
    property int fontSize: FONTSIZE_DEF
    property alias textFormat: editor.textFormat
    property alias readOnly: editor.readOnly
    property alias textEdit: editor

    // Called with every key pressed in the text before the text handles it;
    // returns true when it took the key.
    property var keyHandler: null

    signal editingFinished(string ntext)

    contentWidth: width
    contentHeight: editor.contentHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    function ensureVisible(r) {
        if (contentX >= r.x)
            contentX = r.x
        else if (contentX + width <= r.x + r.width)
            contentX = r.x + r.width - width
        if (contentY >= r.y)
            contentY = r.y
        else if (contentY + height <= r.y + r.height)
            contentY = r.y + r.height - height
    }

    TextEdit {
        id: editor
        width: root.width
        height: Math.max(root.height, contentHeight)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        font.pixelSize: root.fontSize
        font.family: FONTFAMILY_MAIN
        color: TEXTCOLOR_MAIN
        onCursorRectangleChanged: root.ensureVisible(cursorRectangle)
        onEditingFinished: root.editingFinished(text)
        Keys.onPressed: event.accepted = root.keyHandler ? root.keyHandler(event) === true : false
    }
}
