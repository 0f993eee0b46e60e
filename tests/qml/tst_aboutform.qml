import QtQuick 2.9
import QtTest 1.2
import AppSettings 1.0

// The About box: name, version and a notice with this year; the maker's
// address; the switch for the update check; OK closes it.
Item {
    id: root
    width: 1024
    height: 768

    TestCase {
        name: "AboutForm"
        when: windowShown

        function test_shows_name_version_year_and_address_and_closes_on_ok() {
            var component = Qt.createComponent("qrc:/AboutForm.qml")
            compare(component.status, Component.Ready, component.errorString())
            var about = component.createObject(root, {})
            var gone = false
            about.Component.destruction.connect(function() { gone = true })

            var text = findChild(about, "aboutText").text
            verify(text.indexOf(PROD_NAME + " v" + PROD_VER + "\n\n") === 0, text)
            verify(text.indexOf(String(new Date().getFullYear())) > 0, text)
            compare(findChild(about, "homeLink").text, AppSettings.homeUrl)
            compare(about.winSize, Qt.size(440, 480))
            // The list of keys names the proofreading keys.
            var keys = findChild(about, "keysList").text
            var wanted = ["F3", "Shift+F3", "Ctrl+Enter", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+F", "Ctrl+H"]
            for (var i = 0; i < wanted.length; ++i)
                verify(keys.indexOf(wanted[i]) >= 0, wanted[i])

            mouseClick(findChild(about, "okButton"))
            tryCompare(about, "visible", false)
            wait(0)
            tryVerify(function() { return gone })
        }

        // The switch for the update check at start shows the setting and changes it.
        function test_update_check_switch() {
            var component = Qt.createComponent("qrc:/AboutForm.qml")
            var about = component.createObject(root, {})
            var box = findChild(about, "updateCheckButton")
            verify(box.visible)
            compare(box.checked, true)
            compare(AppSettings.updateCheckEnabled, true)
            mouseClick(box)
            compare(box.checked, false)
            compare(AppSettings.updateCheckEnabled, false)
            mouseClick(box)
            compare(AppSettings.updateCheckEnabled, true)
            about.close()
        }
    }
}
