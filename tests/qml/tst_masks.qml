import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

Item {
    id: root
    width: 400
    height: 300

    MouseArea {
        id: underneath
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    Item {
        id: host
        anchors.fill: parent
    }

    Component {
        id: busyComponent
        BusyMask {}
    }

    Component {
        id: progressComponent
        ProgressMask {}
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    TestCase {
        id: testCase
        name: "Masks"
        when: windowShown

        property QtObject progress: null

        SignalSpy {
            id: clicks
            target: underneath
            signalName: "clicked"
        }

        function init() {
            clicks.clear()
        }

        function test_busy_mask_lets_input_through_data() {
            return [
                { tag: "not running", running: false, acceptMouse: true, visible: false, passes: true },
                { tag: "running without acceptMouse", running: true, acceptMouse: false, visible: true, passes: true },
                { tag: "running with acceptMouse", running: true, acceptMouse: true, visible: true, passes: false }
            ]
        }

        function test_busy_mask_lets_input_through(data) {
            // GIVEN a mask over a clickable area
            var mask = createTemporaryObject(busyComponent, host,
                                             { running: data.running, acceptMouse: data.acceptMouse })
            verify(mask !== null)
            compare(mask.visible, data.visible)
            compare(findChild(mask, "busyIndicator").running, data.running)
            // WHEN the area under it is clicked
            mouseClick(root, 200, 150)
            mouseClick(root, 20, 20, Qt.RightButton)
            // THEN the click arrives only when the mask lets it through
            compare(clicks.count, data.passes ? 2 : 0)
        }

        function test_busy_mask_covers_its_parent() {
            var mask = createTemporaryObject(busyComponent, host, { running: true })
            compare(mask.width, host.width)
            compare(mask.height, host.height)
            compare(mask.z, 999)
            compare(mask.color, Qt.rgba(0, 0, 0, 0.2))
            var indicator = findChild(mask, "busyIndicator")
            compare(indicator.width, 50)
            compare(indicator.x, (host.width - 50) / 2)
        }

        function test_busy_indicator_narrows_with_a_narrow_parent() {
            var narrow = createTemporaryObject(Qt.createQmlObject(
                "import QtQuick 2.9; Component { Item { width: 30; height: 30 } }", testCase), root)
            var mask = createTemporaryObject(busyComponent, narrow, { running: true })
            compare(findChild(mask, "busyIndicator").width, 30)
        }

        function test_progress_mask_shows_three_lines() {
            var mask = createTemporaryObject(progressComponent, host)
            mask.updateProgress("Exporting", "Items: 1 / 3", "a.png")
            var title = findChild(mask, "progressTitle")
            var status = findChild(mask, "progressStatus")
            var sub = findChild(mask, "progressSubStatus")
            compare(title.text, "Exporting")
            compare(status.text, "Items: 1 / 3")
            compare(sub.text, "a.png")
            compare(title.font.pixelSize, 27)
            verify(title.font.bold)
            compare(status.font.pixelSize, 24)
            compare(sub.font.pixelSize, 22)
            compare(title.color, "#ffffff")
            compare(mask.z, 999)
            compare(mask.width, host.width)
        }

        function test_progress_mask_swallows_input_unless_told() {
            var mask = createTemporaryObject(progressComponent, host)
            mouseClick(root, 200, 150)
            compare(clicks.count, 0)
            mask.acceptMouse = false
            mouseClick(root, 200, 150)
            compare(clicks.count, 1)
        }

        function test_progress_mask_cancel_button() {
            // GIVEN a mask that is not cancellable: no Cancel shows
            var plain = createTemporaryObject(progressComponent, host)
            var hidden = findChild(plain, "progressCancelButton")
            verify(hidden !== null)
            verify(!hidden.visible)
            plain.destroy()
            // GIVEN a cancellable mask
            var mask = createTemporaryObject(progressComponent, host, { cancellable: true })
            var spy = createTemporaryObject(signalSpyComponent, testCase,
                                            { target: mask, signalName: "cancelRequested" })
            var button = findChild(mask, "progressCancelButton")
            verify(button.visible)
            compare(button.text, "Cancel")
            waitForRendering(mask)
            // WHEN Cancel is pressed twice
            mouseClick(button)
            mouseClick(button)
            // THEN the mask asks once, and the button stays disabled
            compare(spy.count, 1)
            verify(!button.enabled)
            verify(mask.cancelPressed)
            // AND the click did not reach what lies under the mask
            compare(clicks.count, 0)
        }

        function test_progress_mask_close_destroys_it() {
            progress = progressComponent.createObject(host)
            progress.close()
            compare(progress === null || !progress.visible, true)
            tryCompare(testCase, "progress", null)
            mouseClick(root, 200, 150)
            compare(clicks.count, 1)
        }
    }
}
