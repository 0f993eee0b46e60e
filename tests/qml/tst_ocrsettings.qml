import QtQuick 2.9
import QtTest 1.2
import OcrLangDb 1.0

// The convert settings form: its rows, its buttons, the busy mask, the file
// dialog when it has no files, and the language dialog behind "Set".
Item {
    id: root
    width: 1024
    height: 768

    OcrLangDb { id: langDb }

    TestCase {
        name: "OcrSettings"
        when: windowShown

        property var closedCalls: 0
        property var startedWith: null

        function createForm(props) {
            var component = Qt.createComponent("qrc:/OcrSettings.qml")
            compare(component.status, Component.Ready, component.errorString())
            var all = { win: root, onClosed: function() { closedCalls++ } }
            for (var k in props)
                all[k] = props[k]
            var form = createTemporaryObject(component, root, all)
            // Rows and buttons are placed when the form is first laid out.
            waitForRendering(root)
            return form
        }

        function init() {
            closedCalls = 0
            startedWith = null
        }

        function test_rows_show_files_and_languages() {
            // GIVEN a form with two files (the last one with trailing blanks) and three languages
            var form = createForm({
                fileUrls: ["file:///data/a.png", "file:///data/b.pdf \n \n"],
                mainlang: "eng", otherlangs: ["deu", "chi_sim"]
            })
            // THEN it is visible without a file dialog
            verify(form.visible)
            compare(form.fileDialog, null)
            // AND lists one file per line without the trailing blanks
            compare(findChild(form, "imagesRow").detail, "file:///data/a.png\nfile:///data/b.pdf")
            // AND the languages on three lines, English first
            var lines = findChild(form, "languagesRow").detail.split("\n")
            compare(lines.length, 3)
            compare(lines[0], "English(English)")
            compare(lines[1], langDb.engName("deu") + "(" + langDb.nativeName("deu") + ")")
            compare(lines[2], langDb.engName("chi_sim") + "(" + langDb.nativeName("chi_sim") + ")")
            compare(form.title, "Convert Settings")
            compare(findChild(form, "pageDewarpRow").detail, "Dewarping the distorted images before convert.")
            compare(findChild(form, "detectTablesRow").detail, "Enable this option If the image contains a table")
        }

        function test_start_hands_over_the_form() {
            var form = createForm({ fileUrls: ["file:///data/a.png"],
                                    onStart: function(f) { startedWith = f } })
            mouseClick(findChild(form, "okButton"))
            compare(startedWith, form)
            compare(closedCalls, 0)
        }

        function test_start_without_handler_and_cancel_close() {
            var form = createForm({ fileUrls: ["file:///data/a.png"] })
            mouseClick(findChild(form, "okButton"))
            compare(closedCalls, 1)
            mouseClick(findChild(form, "closeButton"))
            compare(closedCalls, 2)
        }

        function test_switches_set_the_choices() {
            var form = createForm({ fileUrls: ["file:///data/a.png"], bDetectTables: true })
            var dewarp = findChild(form, "pageDewarpSwitch")
            var tables = findChild(form, "detectTablesSwitch")
            verify(!dewarp.checked)
            verify(tables.checked)
            mouseClick(dewarp)
            mouseClick(tables)
            verify(form.bPageDewarp)
            verify(!form.bDetectTables)
        }

        function test_busy_mask_while_running() {
            var form = createForm({ fileUrls: ["file:///data/a.png"] })
            var mask = findChild(form, "settingsBusyMask")
            verify(!mask.visible)
            form.setRunning(true)
            verify(mask.visible)
            verify(form.running)
            form.setRunning(false)
            verify(!mask.visible)
        }

        function test_without_files_only_the_file_dialog_shows() {
            // GIVEN a form opened without files
            var form = createForm({ fileUrls: [] })
            // THEN only the file dialog shows
            verify(!form.visible)
            verify(form.fileDialog !== null)
            compare(form.fileDialog.title, "Choose file to convert")
            // (the window's tests check which names the filter takes)
            compare(form.fileDialog.nameFilters, imgmodel.fileDialogFilters())
            verify(form.fileDialog.nameFilters[0].indexOf("*.png *.PNG") > 0)
            compare(form.fileDialog.nameFilters[1], "All files (*)")
            verify(form.fileDialog.selectMultiple)
            verify(!form.fileDialog.selectFolder)
            // WHEN it is cancelled THEN the form closes
            form.fileDialog.reject()
            compare(closedCalls, 1)
        }

        function test_set_opens_the_language_dialog_and_takes_its_choice() {
            // GIVEN a form with a language choice
            var form = createForm({ fileUrls: ["file:///data/a.png"], mainlang: "eng", otherlangs: ["deu"],
                                    langSettingUrl: Qt.resolvedUrl("window_data/LangSettingStub.qml") })
            // WHEN "Set" is pressed
            mouseClick(findChild(form, "setLanguagesButton"))
            var dialog = findChild(root, "langSettingStub")
            verify(dialog !== null)
            // THEN the dialog starts from the form's choice
            compare(dialog.openedWith.mainlang, "eng")
            compare(dialog.openedWith.otherlangs, ["deu"])
            // WHEN the dialog confirms another choice THEN the form takes it and closes the dialog
            dialog.mainlang = "deu"
            dialog.otherlangs = ["eng", "chi_sim"]
            dialog.finished()
            compare(form.mainlang, "deu")
            compare(form.otherlangs, ["eng", "chi_sim"])
            verify(dialog.closed)
            compare(findChild(form, "languagesRow").detail.split("\n").length, 3)
            dialog.destroy()
        }
    }
}
