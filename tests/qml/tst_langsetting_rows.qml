import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

// A language row of the dialog shows what its list model says about the
// language, by role name: the model is told about a download here directly,
// as the list's own downloads tell it.
Item {
    id: root
    width: 800
    height: 700

    TestCase {
        name: "LangSettingRows"
        when: windowShown

        function openDialog() {
            var component = Qt.createComponent("qrc:/LangSetting.qml")
            verify(component.status === Component.Ready, component.errorString())
            var dlg = createTemporaryObject(component, root, {})
            verify(dlg)
            waitForRendering(root)
            return dlg
        }

        function rowOf(dlg, key) {
            var at = -1
            for (var i = 0; i < dlg.langsModel.rowCount(); ++i) {
                if (dlg.langsModel.data(dlg.langsModel.index(i, 0), 260) === key)
                    at = i
            }
            verify(at >= 0, key)
            dlg.langList.positionViewAtIndex(at, 0)
            waitForRendering(root)
            return findChild(dlg.langList, "lang_" + key)
        }

        function shown(row, name) {
            return findChild(row, name).visible
        }

        function test_a_download_moves_the_row_through_its_groups() {
            var dlg = openDialog()
            var row = rowOf(dlg, "chi_tra")
            verify(shown(row, "installButton"))
            verify(!shown(row, "progressColumn"))

            // WHEN a download starts THEN the row shows its progress instead of Install
            dlg.langsModel.downloadStarted("chi_tra")
            verify(!shown(row, "installButton"))
            verify(!shown(row, "manualButton"))
            verify(shown(row, "progressColumn"))
            compare(findChild(row, "progressBar").value, 0)

            // WHEN it reports THEN the bar and the text follow
            dlg.langsModel.downloadProgress("chi_tra", 40, "1 M/s - 2 M of 5 M")
            compare(findChild(row, "progressBar").value, 40)
            compare(findChild(row, "statusText").text, "1 M/s - 2 M of 5 M")

            // WHEN it fails THEN the error and the manual download are offered, Install is not
            dlg.langsModel.downloadEnded("chi_tra", true, "error: CURL: Couldn't connect to server")
            verify(shown(row, "errorText"))
            compare(findChild(row, "errorText").text, "Download failed")
            compare(findChild(row, "errorText").reason, "CURL: Couldn't connect to server")
            verify(shown(row, "manualButton"))
            verify(!shown(row, "installButton"))
            verify(!shown(row, "progressColumn"))
            verify(shown(row, "installGroup"))
            verify(!shown(row, "installedGroup"))
        }

        function test_the_state_comes_back_with_the_row_after_a_search() {
            var dlg = openDialog()
            dlg.langsModel.downloadStarted("chi_sim")
            dlg.langsModel.downloadProgress("chi_sim", 25, "1 M/s - 1 M of 4 M")
            dlg.langsModel.searchData("deutsch")
            dlg.langsModel.searchData("")
            var row = rowOf(dlg, "chi_sim")
            verify(shown(row, "progressColumn"))
            compare(findChild(row, "progressBar").value, 25)
            compare(findChild(row, "statusText").text, "1 M/s - 1 M of 4 M")
        }

        function test_an_installed_language_shows_the_check_buttons() {
            var dlg = openDialog()
            var row = rowOf(dlg, "eng")
            verify(shown(row, "installedGroup"))
            verify(!shown(row, "installGroup"))
            // Looking again for files copied by hand keeps it so
            dlg.langsModel.refreshInstalled()
            verify(shown(row, "installedGroup"))
        }
    }
}
