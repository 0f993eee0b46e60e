import QtQuick 2.9
import QtQuick.Controls 2.2

// Find and replace in files mode (Ctrl+F, Ctrl+H): in the current image's
// text or across all images, with match case and whole word. Replacing
// stores the changed items like an edit, each undoable in its own image.
Rectangle {
    id: bar

    // The files-mode editor (its proof document and undo steps) and its item.
    property var editor: null
    property var item: null
    property bool replaceMode: false
    readonly property alias findText: findField.text
    readonly property alias replaceText: replaceField.text
    readonly property alias matchCase: caseBox.checked
    readonly property alias wholeWord: wordBox.checked
    readonly property alias allImages: allBox.checked
    // What the last action found or replaced, in a sentence.
    property string status: ""

    // The search reached the end (start) of this image's text and should go
    // on in the next (previous) image that has a match.
    signal exhausted(bool forward)

    visible: false
    height: visible ? column.implicitHeight + 10 : 0
    color: "#F4F5F7"
    border.color: "#DDDFE3"

    function open(withReplace) {
        replaceMode = withReplace
        visible = true
        findField.forceActiveFocus()
        findField.selectAll()
    }

    function close() {
        visible = false
        if (editor)
            editor.textEdit.forceActiveFocus()
    }

    // The search as another image's bar receives it.
    function search() {
        return {text: findText, replacement: replaceText, matchCase: matchCase, wholeWord: wholeWord,
                allImages: allImages, replaceMode: replaceMode}
    }

    function restore(s) {
        findField.text = s.text
        replaceField.text = s.replacement
        caseBox.checked = s.matchCase
        wordBox.checked = s.wholeWord
        allBox.checked = s.allImages
        replaceMode = s.replaceMode
        visible = true
    }

    // Selects the next match after the selection (the first one when
    // fromStart); false when there is none in this image.
    function findNext(fromStart) {
        if (!editor || findText.length === 0)
            return false
        var te = editor.textEdit
        var range = editor.proof.find(findText, fromStart ? 0 : te.selectionEnd, matchCase, wholeWord, false)
        if (range.end === undefined) {
            status = qsTr("No more matches in this image")
            if (allImages)
                exhausted(true)
            return false
        }
        status = ""
        editor.select(range)
        return true
    }

    function selectionMatches() {
        if (!editor)
            return false
        var te = editor.textEdit
        if (te.selectionEnd <= te.selectionStart)
            return false
        var range = editor.proof.find(findText, te.selectionStart, matchCase, wholeWord, false)
        return range.start === te.selectionStart && range.end === te.selectionEnd
    }

    // Replaces the selected match and selects the next one.
    function replaceNext() {
        if (!editor || findText.length === 0)
            return
        if (selectionMatches())
            editor.replaceSelection(replaceText)
        findNext(false)
    }

    // Replaces every match in this image, or in every image.
    function replaceAll() {
        if (findText.length === 0 || !item)
            return 0
        if (editor)
            editor.commitEdit()
        var count = 0
        if (allImages) {
            for (var row = 0; row < imgmodel.total; ++row)
                count += imgmodel.replaceAll(row, findText, replaceText, matchCase, wholeWord)
        } else {
            count = imgmodel.replaceAll(imgmodel.rowOf(item), findText, replaceText, matchCase, wholeWord)
        }
        if (count > 0 && editor)
            editor.showStored()
        status = qsTr("Replaced: %1").arg(count)
        return count
    }

    Keys.onEscapePressed: close()

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 5
        spacing: 4

        Flow {
            width: parent.width
            spacing: 6
            TextField {
                id: findField
                objectName: "findField"
                width: Math.min(180, bar.width - 20)
                height: 28
                selectByMouse: true
                placeholderText: qsTr("Find")
                font.pixelSize: FONTSIZE_DEF
                Keys.onReturnPressed: bar.findNext(false)
                Keys.onEnterPressed: bar.findNext(false)
                Keys.onEscapePressed: bar.close()
            }
            SimpleButton {
                objectName: "findNextButton"
                text: qsTr("Next")
                fixHeight: 28
                hPadding: 10
                onPressed: bar.findNext(false)
                MyToolTip { text: qsTr("Find the next match (Enter)") }
            }
            CheckBox {
                id: caseBox
                objectName: "matchCaseBox"
                text: qsTr("Match case")
                height: 28
            }
            CheckBox {
                id: wordBox
                objectName: "wholeWordBox"
                text: qsTr("Whole word")
                height: 28
            }
            CheckBox {
                id: allBox
                objectName: "allImagesBox"
                text: qsTr("All images")
                height: 28
            }
            Text {
                objectName: "findStatus"
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: bar.status
                font.pixelSize: FONTSIZE_SUB
                font.family: FONTFAMILY_MAIN
                color: TEXTCOLOR_MAIN
            }
        }

        Flow {
            width: parent.width
            spacing: 6
            visible: bar.replaceMode
            TextField {
                id: replaceField
                objectName: "replaceField"
                width: Math.min(180, bar.width - 20)
                height: 28
                selectByMouse: true
                placeholderText: qsTr("Replace with")
                font.pixelSize: FONTSIZE_DEF
                Keys.onReturnPressed: bar.replaceNext()
                Keys.onEnterPressed: bar.replaceNext()
                Keys.onEscapePressed: bar.close()
            }
            SimpleButton {
                objectName: "replaceButton"
                text: qsTr("Replace")
                fixHeight: 28
                hPadding: 10
                onPressed: bar.replaceNext()
                MyToolTip { text: qsTr("Replace this match and find the next (Enter)") }
            }
            SimpleButton {
                objectName: "replaceAllButton"
                text: qsTr("Replace all")
                fixHeight: 28
                hPadding: 10
                onPressed: bar.replaceAll()
            }
        }
    }
}
