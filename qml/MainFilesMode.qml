import QtQuick 2.9
import QtQuick.Controls 2.2
import ProofreadDocument 1.0
import WordOnPage 1.0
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
    // What to select once the text is shown: 1 the first doubtful word, -1
    // the last one (F3 and Shift+F3 came from another image), 0 nothing.
    property int pendingDoubtful: 0
    // A search that came from another image: {text, matchCase, wholeWord}.
    property var pendingFind: null
    // The editor while it is shown, else null.
    readonly property var editor: editorLoader.item
    // The word the cursor is in, on the page: its box and its line's (page
    // pixels; empty when the word has none), and the page's size.
    readonly property rect wordBox: editor ? editor.wordBox : Qt.rect(0, 0, 0, 0)
    readonly property rect lineBox: editor ? editor.lineBox : Qt.rect(0, 0, 0, 0)
    readonly property size pageSize: editor ? editor.pageSize : Qt.size(0, 0)

    // Puts the cursor on the word whose box holds the page point (x, y);
    // false when no word is there.
    function placeCursorAtPage(x, y) {
        return editor ? editor.placeCursorAtPage(x, y) : false
    }

    // The search found nothing more in this image.
    signal findExhausted(bool forward)

    // Selects the next (previous) doubtful word; false when the image has
    // none after (before) the cursor.
    function nextDoubtful(forward) {
        return editor ? editor.selectDoubtful(forward) : false
    }
    function acceptWord() { return editor ? editor.acceptWord() : false }
    function undo() { return editor ? editor.undoEdit() : false }
    function redo() { return editor ? editor.redoEdit() : false }
    function findSearch() { return findBar.search() }
    function openFind(replace) {
        if (!root.succeeded)
            return false
        findBar.open(replace)
        return true
    }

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

    // Proofreading: the image's doubtful words left, and the steps with
    // their keys.
    Flow {
        id: proofBar
        objectName: "proofBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 5
        height: visible ? implicitHeight : 0
        spacing: 4
        visible: root.succeeded

        Text {
            objectName: "doubtfulCountText"
            height: 24
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Doubtful words: %1").arg(root.editor ? root.editor.proof.doubtfulCount : 0)
            font.pixelSize: FONTSIZE_SUB
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
        }

        Repeater {
            model: [
                {name: "prevDoubtfulButton", text: "\u25C0", tip: qsTr("Previous doubtful word (Shift+F3)")},
                {name: "nextDoubtfulButton", text: "\u25B6", tip: qsTr("Next doubtful word (F3)")},
                {name: "acceptButton", text: "\u2713", tip: qsTr("Accept the doubtful word as it is (Ctrl+Enter)")},
                {name: "undoButton", text: "\u21B6", tip: qsTr("Undo (Ctrl+Z)")},
                {name: "redoButton", text: "\u21B7", tip: qsTr("Redo (Ctrl+Y, Ctrl+Shift+Z)")},
                {name: "findButton", text: qsTr("Find"), tip: qsTr("Find (Ctrl+F)")},
                {name: "replaceOpenButton", text: qsTr("Replace"), tip: qsTr("Find and replace (Ctrl+H)")}
            ]
            SimpleButton {
                objectName: modelData.name
                text: modelData.text
                fixHeight: 24
                hPadding: 8
                fontSize: FONTSIZE_SUB
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                activeFocusOnTab: false
                enabled: index === 3 ? (root.item !== null && root.item.canUndo)
                                     : index === 4 ? (root.item !== null && root.item.canRedo) : true
                onPressed: root.stepRequested(modelData.name)
                MyToolTip { text: modelData.tip }
            }
        }
    }

    // A step of the proof bar was pressed (the pane runs it as its key would).
    signal stepRequested(string name)

    Loader {
        id: editorLoader
        objectName: "editorLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: proofBar.bottom
        anchors.bottom: findBar.visible ? findBar.top : fontBar.top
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
            // A change that keeps the plain text (an accepted word, an undo)
            // waits to be stored.
            property bool formatDirty: false
            // The editor's HTML when the present edit began: the state an
            // undo goes back to. An edit is what is typed between two
            // proofreading steps (a doubtful word, an accept, an undo).
            property string stepStart: ""
            property bool stepOpen: false
            property bool settingText: false
            property rect wordBox: Qt.rect(0, 0, 0, 0)
            property rect lineBox: Qt.rect(0, 0, 0, 0)
            // The height of the line's tallest word on the page: the
            // line's height where the line is straight.
            property real letterHeight: 0
            readonly property size pageSize: wordLink.ready ? wordLink.pageSize : Qt.size(0, 0)
            // The text is shown and edits count from now on.
            property bool ready: false
            readonly property alias proof: proofDoc

            function plainText() {
                return textEdit.getText(0, textEdit.length)
            }

            // Stores the edit when the text changed.
            function commitEdit() {
                if (!root.item || root.item.isRunning)
                    return false
                var plain = plainText()
                // The look-up through the whole list only when there is an
                // edit to store: every switch of the image comes here.
                if ((plain === rememberedPlain && !formatDirty) || !root.itemListed())
                    return false
                imgmodel.setEditedHtml(imgmodel.rowOf(root.item), textEdit.text)
                rememberedPlain = plain
                formatDirty = false
                return true
            }

            // The next edit is an undo step of its own.
            function closeStep() {
                stepOpen = false
                stepStart = textEdit.text
            }

            // Shows html without it counting as an edit.
            function showHtml(html, cursor) {
                proofDoc.tracking = false
                settingText = true
                text = html
                settingText = false
                proofDoc.tracking = true
                textEdit.cursorPosition = Math.max(0, Math.min(cursor, textEdit.length))
            }

            // Shows the item's stored text again (it was changed outside
            // the editor: a replacement across the text).
            function showStored() {
                showHtml(root.editorHtml(root.item.htmlResult), textEdit.cursorPosition)
                rememberedPlain = plainText()
                formatDirty = false
                closeStep()
            }

            function select(range) {
                textEdit.forceActiveFocus()
                textEdit.select(range.start, range.end)
            }

            function selectDoubtful(forward) {
                commitEdit()
                closeStep()
                var sel = textEdit.selectionEnd > textEdit.selectionStart
                var from = forward ? (sel ? textEdit.selectionEnd : textEdit.cursorPosition)
                                   : (sel ? textEdit.selectionStart : textEdit.cursorPosition)
                var range = proofDoc.nextDoubtful(from, forward)
                if (range.end === undefined)
                    return false
                select(range)
                return true
            }

            // Ctrl+Enter: the selected doubtful word (or the one at the
            // cursor) is right as it is.
            function acceptWord() {
                var range = textEdit.selectionEnd > textEdit.selectionStart
                        ? {start: textEdit.selectionStart, end: textEdit.selectionEnd}
                        : proofDoc.doubtfulAt(textEdit.cursorPosition)
                if (range.end === undefined)
                    return false
                var before = textEdit.text
                settingText = true
                var accepted = proofDoc.accept(range.start, range.end)
                settingText = false
                if (!accepted)
                    return false
                root.item.pushUndo(before)
                formatDirty = true
                commitEdit()
                textEdit.cursorPosition = range.end
                closeStep()
                return true
            }

            function undoEdit() { return restoreStep(true) }
            function redoEdit() { return restoreStep(false) }

            function restoreStep(back) {
                if (!root.item || (back ? !root.item.canUndo : !root.item.canRedo))
                    return false
                var current = textEdit.text
                var cursor = textEdit.cursorPosition
                var html = back ? root.item.takeUndo(current) : root.item.takeRedo(current)
                showHtml(html, cursor)
                formatDirty = true
                commitEdit()
                closeStep()
                return true
            }

            function replaceSelection(text) {
                var before = textEdit.text
                var start = textEdit.selectionStart
                settingText = true
                proofDoc.replace(start, textEdit.selectionEnd, text)
                settingText = false
                root.item.pushUndo(before)
                commitEdit()
                textEdit.cursorPosition = start + text.length
                closeStep()
            }

            // Finds the word the cursor is in on the page.
            function followCursor() {
                if (!wordLink.ready || !ready) {
                    wordBox = Qt.rect(0, 0, 0, 0)
                    lineBox = Qt.rect(0, 0, 0, 0)
                    letterHeight = 0
                    return
                }
                wordLink.setText(proofDoc.plainLines())
                var at = proofDoc.wordAt(textEdit.selectionEnd > textEdit.selectionStart
                                         ? textEdit.selectionStart : textEdit.cursorPosition)
                wordBox = at.word >= 0 ? wordLink.wordBox(at.line, at.word) : Qt.rect(0, 0, 0, 0)
                lineBox = at.line !== undefined ? wordLink.lineBox(at.line) : Qt.rect(0, 0, 0, 0)
                var tallest = 0
                if (at.line !== undefined) {
                    // Words without a box (typed ones) are passed over.
                    var words = String(proofDoc.plainLines().split("\n")[at.line] || "").split(/\s+/).length
                    for (var i = 0; i < words + 2; ++i)
                        tallest = Math.max(tallest, wordLink.wordBox(at.line, i).height)
                }
                letterHeight = tallest
            }

            function placeCursorAtPage(x, y) {
                if (!wordLink.ready)
                    return false
                wordLink.setText(proofDoc.plainLines())
                var at = wordLink.wordAt(x, y)
                if (at.word === undefined)
                    return false
                var range = proofDoc.wordRange(at.line, at.word)
                if (range.start === undefined)
                    return false
                textEdit.forceActiveFocus()
                textEdit.deselect()
                textEdit.cursorPosition = range.start
                return true
            }

            function handleKey(event) {
                var ctrl = (event.modifiers & Qt.ControlModifier) !== 0
                var shift = (event.modifiers & Qt.ShiftModifier) !== 0
                if (ctrl && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                    acceptWord()
                    return true
                }
                if (ctrl && event.key === Qt.Key_Z) {
                    if (shift) redoEdit(); else undoEdit()
                    return true
                }
                if (ctrl && event.key === Qt.Key_Y) {
                    redoEdit()
                    return true
                }
                return false
            }

            textFormat: TextEdit.RichText
            fontSize: root.editorFontSize
            textEdit.cursorVisible: true
            textEdit.selectByKeyboard: true
            textEdit.persistentSelection: true
            keyHandler: handleKey
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ProofreadDocument {
                id: proofDoc
                objectName: "proofDocument"
            }

            WordOnPage {
                id: wordLink
                objectName: "wordOnPage"
                onWordsChanged: Qt.callLater(editor.followCursor)
            }

            // The page cut to the cursor word's line, magnified, right below
            // the cursor's line (above it when there is no room below).
            Rectangle {
                id: strip
                objectName: "wordStrip"
                readonly property rect cursorRect: editor.textEdit.cursorRectangle
                readonly property bool roomBelow: cursorRect.y + cursorRect.height + height + 6
                                                  <= editor.contentY + editor.height
                readonly property bool below: roomBelow || cursorRect.y - height - 6 < editor.contentY
                // The part of the page shown: the line's height and a half,
                // as wide as the strip's shape asks, around the word. A
                // crooked line's box is much higher than its letters (it
                // climbs across the page): there the strip is cut to the
                // height of its letters around the word, so that the word
                // is still magnified.
                readonly property bool crooked: editor.wordBox.height > 0 && editor.letterHeight > 0
                                                && editor.lineBox.height > 1.5 * editor.letterHeight
                readonly property real clipHeight: (crooked ? editor.letterHeight : editor.lineBox.height) * 1.5
                readonly property real zoom: clipHeight > 0 ? (height - 4) / clipHeight : 0
                readonly property real clipWidth: zoom > 0 ? (width - 4) / zoom : 0
                readonly property real centreX: editor.wordBox.width > 0
                                                ? editor.wordBox.x + editor.wordBox.width / 2
                                                : editor.lineBox.x + editor.lineBox.width / 2
                readonly property real clipX: Math.max(0, Math.min(centreX - clipWidth / 2,
                                                                    editor.pageSize.width - clipWidth))
                readonly property real clipY: crooked
                                              ? editor.wordBox.y + editor.wordBox.height / 2 - clipHeight / 2
                                              : editor.lineBox.y + editor.lineBox.height / 2 - clipHeight / 2

                parent: editor.contentItem
                z: 10
                x: 4
                y: below ? cursorRect.y + cursorRect.height + 4 : cursorRect.y - height - 4
                width: editor.width - 8
                height: Math.max(48, Math.min(72, editor.fontSize * 4))
                visible: editor.lineBox.height > 0 && editor.textEdit.activeFocus && pageImage.status === Image.Ready
                color: "white"
                border.color: "#9DBDFB"
                border.width: 2
                clip: true

                // The upright page at the strip's zoom; the image file inside
                // it is turned by the item's quarter turns about its centre.
                Item {
                    x: 2 - strip.clipX * strip.zoom
                    y: 2 - strip.clipY * strip.zoom
                    width: editor.pageSize.width * strip.zoom
                    height: editor.pageSize.height * strip.zoom

                    Image {
                        id: pageImage
                        objectName: "wordStripImage"
                        readonly property int turn: root.item ? root.item.turn : 0
                        readonly property bool across: turn % 2 === 1
                        anchors.centerIn: parent
                        width: across ? parent.height : parent.width
                        height: across ? parent.width : parent.height
                        rotation: 90 * turn
                        source: editor.wordBox.width > 0 || editor.lineBox.height > 0 ? root.item.src : ""
                        asynchronous: true
                        smooth: true
                        mipmap: true
                    }
                }

                // The word itself, outlined as on the page.
                Rectangle {
                    objectName: "wordStripOutline"
                    visible: editor.wordBox.width > 0
                    x: 2 + (editor.wordBox.x - strip.clipX) * strip.zoom - 2
                    y: 2 + (editor.wordBox.y - strip.clipY) * strip.zoom - 2
                    width: editor.wordBox.width * strip.zoom + 4
                    height: editor.wordBox.height * strip.zoom + 4
                    color: "transparent"
                    border.color: "#E8412C"
                    border.width: 1
                }
            }

            Connections {
                target: editor.textEdit
                function onCursorPositionChanged() { Qt.callLater(editor.followCursor) }
                function onSelectionStartChanged() { Qt.callLater(editor.followCursor) }
            }

            Connections {
                target: editor.textEdit
                function onTextChanged() {
                    if (!editor.ready || editor.settingText || editor.stepOpen || !root.item)
                        return
                    if (editor.textEdit.text === editor.stepStart)
                        return
                    // The first change of an edit: the state before it is
                    // what an undo gives back.
                    editor.stepOpen = true
                    root.item.pushUndo(editor.stepStart)
                }
            }

            Component.onCompleted: {
                proofDoc.editor = textEdit
                wordLink.item = root.item
                showHtml(root.editorHtml(root.item.htmlResult), 0)
                rememberedPlain = plainText()
                closeStep()
                ready = true
                if (root.pendingDoubtful !== 0) {
                    var range = proofDoc.nextDoubtful(root.pendingDoubtful > 0 ? 0 : textEdit.length,
                                                      root.pendingDoubtful > 0)
                    if (range.end !== undefined)
                        select(range)
                } else if (root.pendingFind) {
                    findBar.restore(root.pendingFind)
                    findBar.findNext(true)
                }
            }
            onEditingFinished: commitEdit()
            // The last chance when the editor is dropped on a road the
            // window does not announce. Whatever the text does while it
            // goes is no edit.
            Component.onDestruction: {
                ready = false
                commitEdit()
            }
        }
    }

    FindReplaceBar {
        id: findBar
        objectName: "findBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: fontBar.top
        editor: root.editor
        item: root.item
        onExhausted: root.findExhausted(forward)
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
