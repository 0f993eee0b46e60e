import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

// The language dialog on the program's real catalogue: listing, search on
// Return, the main and other language buttons, the question before another
// language, the manual download box and "OK".
Item {
    id: root
    width: 800
    height: 700

    TestCase {
        id: testCase
        name: "LangSetting"
        when: windowShown

        function openDialog(props) {
            var component = Qt.createComponent("qrc:/LangSetting.qml")
            verify(component.status === Component.Ready, component.errorString())
            var dlg = createTemporaryObject(component, root, props || {})
            verify(dlg)
            waitForRendering(root)
            return dlg
        }

        function rowOf(dlg, key) {
            var list = dlg.langList
            for (var i = 0; i < dlg.langsModel.rowCount(); ++i) {
                if (dlg.langsModel.data(dlg.langsModel.index(i, 0), 260) === key) {
                    list.positionViewAtIndex(i, 0)
                    waitForRendering(root)
                    return findChild(list, "lang_" + key)
                }
            }
            return null
        }

        // The message box the dialog opened last.
        function lastBox(dlg) {
            for (var i = dlg.children.length - 1; i >= 0; --i) {
                var c = dlg.children[i]
                if (c.hasOwnProperty("buttonYes") && !c.closed)
                    return c
            }
            return null
        }

        function press(item) {
            wait(10)
            mouseClick(item, item.width / 2, item.height / 2)
            // Lets a message box that closed go away before the next press.
            wait(10)
        }

        function test_lists_every_language_installed_first() {
            var dlg = openDialog()
            verify(dlg.langsModel.rowCount() > 100)
            compare(dlg.langsModel.data(dlg.langsModel.index(0, 0), 260), "eng")
            var eng = rowOf(dlg, "eng")
            verify(findChild(eng, "installedGroup").visible)
            verify(!findChild(eng, "installGroup").visible)
            var fra = rowOf(dlg, "chi_sim")
            verify(!findChild(fra, "installedGroup").visible)
            verify(findChild(fra, "installButton").visible)
            verify(findChild(fra, "manualButton").visible)
            verify(!findChild(fra, "progressColumn").visible)
        }

        function test_search_runs_on_return_only() {
            var dlg = openDialog()
            var all = dlg.langsModel.rowCount()
            dlg.searchField.forceActiveFocus()
            // WHEN a word is typed THEN nothing is searched yet
            keyClick("d"); keyClick("e"); keyClick("u"); keyClick("t"); keyClick("s"); keyClick("c"); keyClick("h")
            compare(dlg.searchField.text, "deutsch")
            compare(dlg.langsModel.rowCount(), all)
            // WHEN Return is pressed THEN the list holds the matches
            keyClick(Qt.Key_Return)
            compare(dlg.langsModel.rowCount(), 2)
            // WHEN Return is pressed in an empty field THEN everything is listed again
            dlg.searchField.text = ""
            keyClick(Qt.Key_Return)
            compare(dlg.langsModel.rowCount(), all)
        }

        function test_main_language_button() {
            var dlg = openDialog({mainlang: "eng", otherlangs: []})
            var button = findChild(rowOf(dlg, "eng"), "mainButton")
            verify(button.checked)
            compare(findChild(dlg, "mainLangText").text, "English(English)")
            // WHEN pressed THEN no main language is chosen
            press(button)
            compare(dlg.mainlang, "")
            verify(!button.checked)
            compare(findChild(dlg, "mainLangText").text, "")
            // WHEN pressed again THEN eng is the main language again
            press(button)
            compare(dlg.mainlang, "eng")
            verify(button.checked)
            // AND the button follows a change made elsewhere
            dlg.mainlang = "osd"
            verify(!button.checked)
        }

        function test_other_language_asks_first() {
            var dlg = openDialog({mainlang: "eng", otherlangs: []})
            var changed = 0
            dlg.moreOrLessOtherLangs.connect(function () { changed++ })
            var button = findChild(rowOf(dlg, "eng"), "otherButton")
            // WHEN pressed and the question is answered No
            press(button)
            var box = lastBox(dlg)
            verify(box)
            compare(box.text, "Selecting more languages makes recognition slower and requires more memory.Continue?")
            press(findChild(box, "noButton"))
            // THEN nothing changes and the button is unchecked again
            compare(dlg.otherlangs.length, 0)
            verify(!button.checked)
            compare(changed, 0)
            // WHEN pressed and answered Yes THEN the language is added (main and other may be the same)
            press(button)
            verify(button.checked)
            box = lastBox(dlg)
            verify(box)
            press(findChild(box, "yesButton"))
            compare(dlg.otherlangs, ["eng"])
            verify(button.checked)
            compare(changed, 1)
            compare(findChild(dlg, "otherLangsText").text, "English(English)")
            // WHEN pressed again THEN it is removed without a question
            press(button)
            verify(lastBox(dlg) === null)
            compare(dlg.otherlangs.length, 0)
            compare(changed, 2)
            // AND Reset empties the list and unchecks the buttons
            dlg.otherlangs = ["eng", "osd"]
            press(findChild(dlg, "resetLink"))
            compare(dlg.otherlangs.length, 0)
            verify(!button.checked)
        }

        function test_other_languages_text_is_rebuilt() {
            var dlg = openDialog({mainlang: "", otherlangs: ["eng", "deu"]})
            compare(findChild(dlg, "otherLangsText").text, "English(English), German(Deutsch)")
            dlg.removeOtherLang("eng")
            compare(findChild(dlg, "otherLangsText").text, "German(Deutsch)")
        }

        function test_ok_needs_a_main_language() {
            var dlg = openDialog({mainlang: "", otherlangs: []})
            var finished = 0
            dlg.finished.connect(function () { finished++ })
            press(findChild(dlg, "okButton"))
            var box = lastBox(dlg)
            verify(box)
            compare(box.text, "IDS_PLEASE_SELECT_MAIN_LANGUAGE")
            compare(box.icon, box.iconWarning)
            compare(finished, 0)
            press(findChild(box, "okButton"))
            dlg.mainlang = "eng"
            press(findChild(dlg, "okButton"))
            compare(finished, 1)
        }

        function test_manual_download_box_links() {
            var dlg = openDialog()
            press(findChild(rowOf(dlg, "chi_sim"), "manualButton"))
            var box = lastBox(dlg)
            verify(box)
            verify(box.text.indexOf("/download/tessdata_best/chi_sim.traineddata\">Download</a>") > 0, box.text)
            verify(box.text.indexOf(" the language files and save to <a href=\"file:///") > 0, box.text)
            verify(box.text.indexOf("file:////") < 0, box.text)
            verify(box.text.indexOf("/tdata\">here</a> to install.") > 0, box.text)
            press(findChild(box, "okButton"))
        }

        function test_close_destroys_the_dialog() {
            var component = Qt.createComponent("qrc:/LangSetting.qml")
            var dlg = component.createObject(root, {})
            var gone = false
            dlg.Component.destruction.connect(function () { gone = true })
            dlg.close()
            tryVerify(function () { return gone })
        }
    }
}
