import QtQuick 2.9
import HandleImgUrlsThread 1.0

// The roads into a conversion: new files (from the button, Ctrl+O, the
// empty window or a drop) and one image again ("Re-convert"). Both open
// the convert settings form; its "Start" hands the files to the intake or
// recognises the image again.
QtObject {
    id: actions

    // The window (the settings form keeps its file dialog's folder there).
    property var win: null
    property var forms: null

    // The intake of new files begins and has handed its images to the list.
    signal intakeStarting()
    signal intakeFinished()

    // The URLs of a drop that name a file the program reads, as text: the
    // same rule as the file dialog's and the converter's.
    function filterDropUrls(urls) {
        var texts = []
        if (!urls)
            return texts
        for (var i = 0; i < urls.length; ++i)
            texts.push(urls[i].toString())
        return imgmodel.acceptedUrls(texts)
    }

    // What a drop on the empty window does; true when the form was opened.
    function handleDrop(urls) {
        var kept = filterDropUrls(urls)
        if (kept.length === 0)
            return false
        addImages(kept)
        return true
    }

    // Loads the convert settings form with props.
    function openOcrSettings(props) {
        var all = {}
        for (var key in props)
            all[key] = props[key]
        all.win = win
        all.forms = forms
        forms.openSettings(all)
    }

    // The form for new files with the model's settings; without files it
    // asks for them first.
    function addImages(files) {
        openOcrSettings({
            fileUrls: files ? files : [],
            showPageRange: true,
            bPageDewarp: imgmodel.pageDewarp,
            bDetectTables: imgmodel.detectTables,
            mainlang: imgmodel.mainlang,
            otherlangs: imgmodel.otherlangs,
            onStart: startIntake
        })
    }

    // "Start" of the form opened by addImages: the form stays open under its
    // busy mask until the intake has handed the images to the list.
    function startIntake(form) {
        var thread = intakeComponent.createObject(win, {
            imgmodel: imgmodel,
            vfileurls: form.fileUrls,
            pageDewarp: form.bPageDewarp,
            detectTables: form.bDetectTables,
            pageRange: form.pageRange
        })
        // A Cancel under the busy mask stops the intake; nothing reaches the
        // list and the form stays open with its choice.
        var cancel = function() { thread.cancel() }
        form.cancelRequested.connect(cancel)
        thread.finished.connect(function() {
            form.cancelRequested.disconnect(cancel)
            actions.intakeFinished()
            if (thread.cancelled)
                form.setRunning(false)
            else
                form.close()
            thread.destroy()
        })
        intakeStarting()
        imgmodel.pageDewarp = form.bPageDewarp
        imgmodel.detectTables = form.bDetectTables
        imgmodel.mainlang = form.mainlang
        imgmodel.otherlangs = form.otherlangs
        imgmodel.saveLangSettings()
        form.setRunning(true)
        thread.start()
    }

    // Recognises one image again with the form's settings; the model's
    // settings and the saved language choice stay as they are. A text the
    // user edited is replaced only after the user confirms it; the window's
    // open edit is stored first, so that it counts too.
    function reconvert(item) {
        if (!item)
            return
        if (win && typeof win.commitEdits === "function")
            win.commitEdits()
        var row = imgmodel.rowOf(item)
        if (row >= 0 && imgmodel.isEdited(row)) {
            forms.box({objectName: "confirmReconvertBox"}).question(
                "", qsTr("The text of this image was edited. Re-convert replaces the edited text "
                         + "with a new recognition. Re-convert anyway?"),
                function() { actions.openReconvert(item) })
            return
        }
        openReconvert(item)
    }

    // The convert settings form for one image again.
    function openReconvert(item) {
        if (imgmodel.rowOf(item) < 0)
            return
        openOcrSettings({
            fileUrls: [item.src],
            bPageDewarp: item.pageDewarp,
            bDetectTables: item.detectTables,
            mainlang: item.mainlang,
            otherlangs: item.otherlangs,
            onStart: function(form) { actions.startReconvert(item, form) }
        })
    }

    // "Start" of the form opened by reconvert.
    function startReconvert(item, form) {
        imgmodel.reconvert(imgmodel.rowOf(item), form.bPageDewarp, form.bDetectTables,
                           form.mainlang, form.otherlangs)
        form.close()
    }

    property Component intakeComponent: Component {
        HandleImgUrlsThread {}
    }
}
