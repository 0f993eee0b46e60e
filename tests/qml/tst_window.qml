import QtQuick 2.9
import QtTest 1.2
import AppSettings 1.0

// The main window's own rules without images: the drop filter, the two
// mode buttons, the menu, the About box, Export and the promotion line.
TestCase {
    id: test
    name: "Window"

    property var win: null

    function init() {
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = createTemporaryObject(component, null)
        verify(win !== null)
        waitForRendering(win.contentItem)
    }

    function cleanup() {
        win.close()
    }

    function test_drop_filter_data() {
        return [
            { tag: "text and png", urls: ["file:///d/notes.txt", "file:///d/page.png"], kept: ["file:///d/page.png"] },
            { tag: "text only", urls: ["file:///d/notes.txt"], kept: [] },
            { tag: "tif accepted", urls: ["file:///d/scan.tif"], kept: ["file:///d/scan.tif"] },
            { tag: "tiff accepted", urls: ["file:///d/scan.tiff"], kept: ["file:///d/scan.tiff"] },
            { tag: "capitals", urls: ["file:///d/A.JPG", "file:///d/B.PdF"], kept: ["file:///d/A.JPG", "file:///d/B.PdF"] },
            { tag: "jpeg family and bmp", urls: ["file:///a.jpe", "file:///b.jfif", "file:///c.jif", "file:///d.jfi", "file:///e.bmp", "file:///f.jpeg"],
              kept: ["file:///a.jpe", "file:///b.jfif", "file:///c.jif", "file:///d.jfi", "file:///e.bmp", "file:///f.jpeg"] },
            { tag: "folder", urls: ["file:///d/folder/"], kept: [] },
            { tag: "no extension", urls: ["file:///d/README"], kept: [] },
            { tag: "gif", urls: ["file:///d/anim.gif"], kept: [] },
            { tag: "nothing", urls: [], kept: [] }
        ]
    }

    function test_drop_filter(data) {
        compare(win.filterDropUrls(data.urls), data.kept)
    }

    function test_drop_of_unsupported_files_opens_nothing() {
        verify(!win.handleDrop(["file:///d/notes.txt", "file:///d/anim.gif"]))
        compare(findChild(win, "settingsLayer").status, 0)
    }

    function test_list_mode_is_selected_at_start_and_buttons_stay_opposite() {
        var files = findChild(win, "filesModeButton")
        var list = findChild(win, "listModeButton")
        tryVerify(function() { return list.checked && !files.checked })
        verify(win.listMode)
        // Pressing the other button switches the mode
        mouseClick(files)
        tryVerify(function() { return files.checked && !list.checked })
        verify(!win.listMode)
        // Pressing the selected button switches too
        mouseClick(files)
        tryVerify(function() { return list.checked && !files.checked })
        wait(50)
        verify(list.checked && !files.checked)
        mouseClick(list)
        tryVerify(function() { return files.checked && !list.checked })
        wait(50)
        verify(files.checked && !list.checked)
    }

    function test_mode_tooltips() {
        var files = findChild(win, "filesModeButton")
        var list = findChild(win, "listModeButton")
        compare(files.children[files.children.length - 1].text, "Each image will be converted into a file separately.")
        compare(list.children[list.children.length - 1].text, "All images are converted into a single list file.One image per line.")
    }

    function test_empty_window_rules() {
        compare(imgmodel.total, 0)
        verify(findChild(win, "dropArea").visible)
        verify(!findChild(win, "workingState").visible)
        verify(!findChild(win, "exportButton").enabled)
        verify(findChild(win, "recentsMenuItem").enabled)
    }

    function test_menu_entries() {
        compare(findChild(win, "recentsMenuItem").text, "Recent Projects")
        compare(findChild(win, "helpMenuItem").text, "Help")
        compare(findChild(win, "aboutMenuItem").text, "About")
        compare(findChild(win, "versionLink").text, PROD_VER)
        compare(findChild(win, "promotionLink").text, AppSettings.promotionText)
    }

    function test_about_box_opens_on_the_window() {
        var about = win.openAbout()
        verify(about !== null)
        compare(about.objectName, "aboutForm")
        compare(about.parent, win.contentItem)
        about.close()
    }

    function test_export_hook_exists() {
        compare(typeof win.openExportForm, "function")
    }
}
