import QtQuick 2.9

// Message box: create it with the window or a form as parent and call one of
// information, suc, warning, question or critical right away; each fills in
// the box and opens it. Pressing a button, Return or Escape calls the
// matching callbacks and destroys the box.
MyPopup {
    id: box

    // Button flags.
    readonly property int buttonOk: 1
    readonly property int buttonCancel: 2
    readonly property int buttonYes: 4
    readonly property int buttonNo: 8
    // Icon values.
    readonly property int iconAlert: 1
    readonly property int iconWarning: 2
    readonly property int iconQuestion: 3
    readonly property int iconError: 4
    readonly property int iconSuccess: 5

    property string title: ""
    property string text: ""
    property int buttons: buttonOk
    property int icon: iconAlert
    property string iconSrc: ""
    property string okText: qsTr("OK")
    property var ok: null
    property var cancel: null
    property var yes: null
    property var no: null

    // Set once the box is closing, so that a second key press or click before
    // the deferred destruction calls no callback again.
    property bool closed: false

    readonly property string shownText: title.length > 0
                                        ? "<b>" + title + "</b><br/><br/>" + text
                                        : text
    readonly property string shownIconSource: {
        if (iconSrc.length > 0)
            return iconSrc
        switch (icon) {
        case iconWarning: return "qrc:/qrc/icon_warning.png"
        case iconQuestion: return "qrc:/qrc/icon_question.png"
        case iconError: return "qrc:/qrc/icon_error.png"
        case iconSuccess: return "qrc:/qrc/icon_suc.png"
        default: return "qrc:/qrc/icon_alert.png"
        }
    }

    function open() {
        visible = true
        forceActiveFocus()
    }

    function close() {
        closed = true
        visible = false
        destroy()
    }

    function show(title, text, buttons, icon) {
        box.title = title || ""
        box.text = text || ""
        box.buttons = buttons
        box.icon = icon
        open()
    }

    function information(title, text, okfun) {
        ok = okfun || null
        show(title, text, buttonOk, iconAlert)
    }

    function suc(title, text, okfun) {
        ok = okfun || null
        show(title, text, buttonOk, iconSuccess)
    }

    function warning(title, text, okfun) {
        ok = okfun || null
        show(title, text, buttonOk, iconWarning)
    }

    function question(title, text, yesfun, nofun) {
        yes = yesfun || null
        no = nofun || null
        show(title, text, buttonYes | buttonNo, iconQuestion)
    }

    function critical(title, text, okfun) {
        ok = okfun || null
        var shownTitle = title ? title : qsTr("%1 v%2").arg(PROD_NAME).arg(PROD_VER)
        show(shownTitle, qsTr("An Error Occurred. <br/><br/>%1").arg(text), buttonOk, iconError)
    }

    // Calls the given callbacks (those that are set) and closes the box.
    function finish(callbacks) {
        if (closed)
            return
        closed = true
        // A callback that throws must not leave a dead box blocking the window.
        try {
            for (var i = 0; i < callbacks.length; ++i) {
                if (typeof callbacks[i] === "function")
                    callbacks[i]()
            }
        } finally {
            close()
        }
    }

    Keys.onReturnPressed: finish([ok, yes])
    Keys.onEnterPressed: finish([ok, yes])
    Keys.onEscapePressed: finish([cancel, no])

    contentItem: Item {
        id: content
        width: box.popContentImplicitWidth
        height: textRow.y + textRow.height + 20 + buttonRow.height + 40

        Row {
            id: textRow
            x: 40
            y: 40
            width: parent.width - 80
            spacing: 10

            Image {
                id: iconImage
                objectName: "messageIcon"
                width: 48
                height: 48
                fillMode: Image.PreserveAspectFit
                source: box.shownIconSource
            }

            Flickable {
                id: textView
                width: textRow.width - iconImage.width - textRow.spacing
                height: Math.min(400, messageText.contentHeight)
                contentWidth: width
                contentHeight: messageText.contentHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: messageText
                    objectName: "messageText"
                    width: textView.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.Wrap
                    text: box.shownText
                    font.pixelSize: FONTSIZE_DEF
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                    onLinkActivated: Qt.openUrlExternally(link)
                }
            }
        }

        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 40
            y: textRow.y + textRow.height + 20
            spacing: 10

            SimpleButton {
                objectName: "okButton"
                visible: (box.buttons & box.buttonOk) !== 0
                text: box.okText
                onPressed: box.finish([box.ok])
            }
            SimpleButton {
                objectName: "cancelButton"
                visible: (box.buttons & box.buttonCancel) !== 0
                text: qsTr("Cancel")
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                onPressed: box.finish([box.cancel])
            }
            SimpleButton {
                objectName: "yesButton"
                visible: (box.buttons & box.buttonYes) !== 0
                text: qsTr("Yes")
                onPressed: box.finish([box.yes])
            }
            SimpleButton {
                objectName: "noButton"
                visible: (box.buttons & box.buttonNo) !== 0
                text: qsTr("NO")
                color: "white"
                border.color: "#D7D9DE"
                textColor: "#444E63"
                onPressed: box.finish([box.no])
            }
        }
    }
}
