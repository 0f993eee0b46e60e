import QtQuick 2.9
import QtQuick.Window 2.2

// Opens the window's forms and message boxes and keeps them in the order
// they were opened: the form on top is the one the window's keys and focus
// go to. Forms and boxes are made as children of the window's content, as
// every popup covers the whole window; the convert settings form has its
// own layer, which is part of the stack while it holds the form.
//
// Forms that open forms or boxes of their own get the stack as `forms`, so
// that those are stacked too.
Item {
    id: stack

    // The window whose content the forms cover and whose focus is kept.
    property Window window: null
    // Where the keys go while no form is open.
    property Item fallbackFocus: null
    // Called before any form or box opens (the window stores an open edit).
    property var beforeOpen: null

    // What was opened through the stack, oldest first: forms and boxes, and
    // the settings layer while it holds the convert settings form. Entries
    // that are gone are dropped as the stack is read.
    property var entries: []

    readonly property alias settingsLayer: settingsLayer

    anchors.fill: parent
    z: 999

    function prepare() {
        if (typeof beforeOpen === "function")
            beforeOpen()
    }

    function push(entry) {
        var kept = []
        for (var i = 0; i < entries.length; ++i) {
            if (alive(entries[i]) && entries[i] !== entry)
                kept.push(entries[i])
        }
        kept.push(entry)
        entries = kept
        return entry
    }

    // A destroyed form reads as having no visible property.
    function alive(entry) {
        return !!entry && entry.visible !== undefined
    }

    // Creates the form at url from the resources; a form that cannot be
    // loaded is reported in a box instead, and null returned.
    function open(url, props) {
        prepare()
        var component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            critical(component.errorString())
            return null
        }
        var form = component.createObject(window, props || {})
        return form ? push(form) : null
    }

    // A message box made with props; the caller fills it in and opens it
    // through one of its functions (question, critical, ...). A box keeps
    // the edit as it is: its opener stores it first where that matters.
    function box(props) {
        return push(messageBoxComponent.createObject(window, props || {}))
    }

    function critical(text) {
        box({}).critical("", text)
    }

    // Loads the convert settings form into its layer with props; the form
    // empties the layer when it closes.
    function openSettings(props) {
        prepare()
        var all = {}
        for (var key in props)
            all[key] = props[key]
        all.onClosed = function() { settingsLayer.source = "" }
        settingsLayer.setSource("qrc:/OcrSettings.qml", all)
        push(settingsLayer)
    }

    // The form or box opened last that is shown, or null.
    function top() {
        for (var i = entries.length - 1; i >= 0; --i) {
            var e = entries[i]
            if (e === settingsLayer) {
                if (e.item && e.item.visible)
                    return e.item
            } else if (alive(e) && e.visible) {
                return e
            }
        }
        return null
    }

    // True while a form, a box or the convert settings form is open: the
    // window's own keys wait until it has gone.
    function isOpen() {
        return settingsLayer.status !== Loader.Null || top() !== null
    }

    // Keys reach the window's key handler from whatever has the focus; when
    // the focus has gone (a closed form took it along) it goes to the form
    // below, or back to the fallback.
    function focusLost() {
        var f = window.activeFocusItem
        return f === null || f === window.contentItem || (f === settingsLayer && !settingsLayer.item)
    }

    function regainFocus() {
        if (!focusLost())
            return
        var form = top()
        if (form)
            form.forceActiveFocus()
        else if (fallbackFocus)
            fallbackFocus.forceActiveFocus()
    }

    Component {
        id: messageBoxComponent
        MessageBox {}
    }

    // The convert settings form's layer, above the window's panes.
    Loader {
        id: settingsLayer
        objectName: "settingsLayer"
        anchors.fill: parent
        asynchronous: true
        onItemChanged: Qt.callLater(stack.regainFocus)
    }
}
