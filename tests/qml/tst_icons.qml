import QtQuick 2.9
import QtTest 1.2

// Every icon the window refers to is in the program's resources as a PNG
// at least as large as the largest size it is shown at.
Item {
    id: root
    width: 200
    height: 200

    Image {
        id: image
        asynchronous: false
        cache: false
    }

    TestCase {
        name: "Icons"

        function test_icon_loads_data() {
            return [
                { tag: "main-icon", shownAt: 76 },
                { tag: "menuitem_projects", shownAt: 18 },
                { tag: "menuitem_help", shownAt: 18 },
                { tag: "menuitem_about", shownAt: 18 },
                { tag: "add-files", shownAt: 100 },
                { tag: "batch-convert", shownAt: 40 },
                { tag: "pdf", shownAt: 40 },
                { tag: "tables", shownAt: 40 },
                { tag: "icon_suc", shownAt: 48 },
                { tag: "icon_failed", shownAt: 48 },
                { tag: "icon_alert", shownAt: 48 },
                { tag: "icon_warning", shownAt: 48 },
                { tag: "icon_question", shownAt: 48 },
                { tag: "icon_error", shownAt: 48 },
                { tag: "delete_img", shownAt: 18 },
                { tag: "icon_edit", shownAt: 16 }
            ]
        }

        function test_icon_loads(data) {
            image.source = "qrc:/qrc/" + data.tag + ".png"
            tryCompare(image, "status", Image.Ready)
            verify(image.sourceSize.width >= data.shownAt, image.sourceSize.width)
            compare(image.sourceSize.width, image.sourceSize.height)
            image.source = ""
        }
    }
}
