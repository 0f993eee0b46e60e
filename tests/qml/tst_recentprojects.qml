import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

// The recent-projects popup with no project files.
Item {
    id: root
    width: 800
    height: 600

    TestCase {
        name: "RecentProjects"
        when: windowShown

        function test_empty_folder_shows_only_the_header() {
            var component = Qt.createComponent("qrc:/RecentProjects.qml")
            verify(component.status === Component.Ready, component.errorString())
            var popup = component.createObject(root, {})
            waitForRendering(root)
            compare(popup.projectList.count, 0)
            var header = popup.projectList.headerItem
            verify(header)
            compare(findChild(header, "createdText").text, "Created")
            compare(findChild(header, "modifiedText").text, "Modified")
            compare(findChild(header, "detailText").text, "Detail")
            compare(findChild(popup, "titleText").text, "Recent Projects")
            var gone = false
            popup.Component.destruction.connect(function () { gone = true })
            var close = findChild(popup, "closeButton")
            mouseClick(close, close.width / 2, close.height / 2)
            tryVerify(function () { return gone })
        }
    }
}
