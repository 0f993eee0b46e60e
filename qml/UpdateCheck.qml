import QtQuick 2.9
import CheckUpdateThread 1.0
import AppSettings 1.0

// The update check of this start: asks the update service once; when it
// answers that this version is obsolete, a box says so, opens the download
// address it named and ends the program. Switched off (in the About box or
// with IMG2TEXT_NO_UPDATE_CHECK), nothing is asked.
QtObject {
    id: check

    // Where the box opens, and the window whose closing ends the program.
    property var forms: null
    property var win: null
    // The check while it runs or its answer is shown.
    property var thread: null

    function start() {
        if (!AppSettings.updateCheckEnabled)
            return
        var t = threadComponent.createObject(check)
        t.finished.connect(function() { check.updateCheckFinished(t) })
        thread = t
        t.start()
    }

    // The answer: nothing to do for a current version; an obsolete one is
    // told in a box whose OK opens the download address and ends the program.
    function updateCheckFinished(t) {
        if (!t.requireUpdate) {
            thread = null
            t.destroy()
            return
        }
        var box = forms.box({objectName: "obsoleteBox"})
        box.information("", "This version of Brindlex software has become obsolete. Please download the latest version to install on your computer.",
                        function() {
                            // Only a web address is handed to the system's opener,
                            // which would also start local files and other schemes.
                            if (t.safeDownloadUrl.length > 0)
                                Qt.openUrlExternally(t.safeDownloadUrl)
                            t.exitApp()
                        })
    }

    property Component threadComponent: Component {
        // The program ends the one way it always ends: its window closes,
        // which stores the open edit, and the project is closed after the loop.
        CheckUpdateThread { onExitRequested: if (check.win) check.win.close() }
    }
}
