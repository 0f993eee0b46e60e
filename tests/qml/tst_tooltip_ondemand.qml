import QtQuick 2.9
import QtTest 1.2
import "qrc:/"

// A tooltip makes its popup only when the pointer first comes over its
// parent: a page of list-mode cells, each with a tooltip, makes none.
Item {
    id: root
    width: 400
    height: 300

    Column {
        id: cells
        Repeater {
            id: repeater
            model: 20
            Rectangle {
                width: 100
                height: 12
                property alias tip: tip
                MyToolTip { id: tip; text: "cell " + index }
            }
        }
    }

    TestCase {
        name: "ToolTipOnDemand"
        when: windowShown

        function test_popup_made_on_first_hover_and_kept() {
            // GIVEN twenty cells with tooltips
            for (var i = 0; i < repeater.count; ++i)
                compare(repeater.itemAt(i).tip.toolTip, null)
            // WHEN the pointer rests on the third cell
            var third = repeater.itemAt(2)
            mouseMove(third, 10, 5)
            // THEN that cell alone has its popup, showing the cell's text
            tryCompare(third.tip, "hovered", true)
            verify(third.tip.toolTip !== null)
            tryCompare(third.tip.toolTip, "visible", true)
            compare(third.tip.toolTip.text, "cell 2")
            for (var j = 0; j < repeater.count; ++j) {
                if (j !== 2)
                    compare(repeater.itemAt(j).tip.toolTip, null)
            }
            // AND once the pointer leaves, the popup hides and is kept
            mouseMove(root, 390, 290)
            tryCompare(third.tip.toolTip, "visible", false)
            verify(third.tip.toolTip !== null)
        }
    }
}
