import QtQuick 2.9
import QtQuick.Controls 2.15
import AppSettings 1.0

// The window's header: the program's icon and name, and the window buttons
// with the main menu (recent projects, new, open and save-as of projects,
// help, about with the version link).
Item {
    id: header

    // The window the buttons act on.
    property var win: null
    // Recent projects can be opened (not while images are recognised).
    property bool recentsEnabled: true

    signal recentsRequested()
    signal newProjectRequested()
    signal openProjectRequested()
    signal saveProjectAsRequested()
    signal renameProjectRequested()
    signal aboutRequested()

    Image {
        id: mainIcon
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        source: "qrc:/qrc/main-icon.png"
    }

    Text {
        anchors.left: mainIcon.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: PROD_NAME
        font.pixelSize: FONTSIZE_TITLE
        font.family: FONTFAMILY_MAIN
        font.bold: true
        color: "black"
    }

    WinControlBar {
        id: controlBar
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        win: header.win
        menu: mainMenu
    }

    Menu {
        id: mainMenu
        objectName: "mainMenu"
        width: 180

        background: Rectangle {
            implicitWidth: 180
            color: "white"
            radius: 4
            border.color: "#CECFD2"
            border.width: 2
        }

        MyMenuItem {
            objectName: "recentsMenuItem"
            text: qsTr("MENU_RECENTS")
            iconSource: "qrc:/qrc/menuitem_projects.png"
            enabled: header.recentsEnabled
            onTriggered: header.recentsRequested()
        }
        MyMenuItem {
            objectName: "newProjectMenuItem"
            text: qsTr("MENU_NEW_PROJECT")
            iconSource: "qrc:/qrc/menuitem_projects.png"
            enabled: header.recentsEnabled
            onTriggered: header.newProjectRequested()
        }
        MyMenuItem {
            objectName: "openProjectMenuItem"
            text: qsTr("MENU_OPEN_PROJECT")
            iconSource: "qrc:/qrc/menuitem_projects.png"
            enabled: header.recentsEnabled
            onTriggered: header.openProjectRequested()
        }
        MyMenuItem {
            objectName: "saveProjectAsMenuItem"
            text: qsTr("MENU_SAVE_PROJECT_AS")
            iconSource: "qrc:/qrc/menuitem_projects.png"
            enabled: header.recentsEnabled
            onTriggered: header.saveProjectAsRequested()
        }
        MyMenuItem {
            objectName: "renameProjectMenuItem"
            text: qsTr("MENU_RENAME_PROJECT")
            iconSource: "qrc:/qrc/menuitem_projects.png"
            enabled: header.recentsEnabled
            onTriggered: header.renameProjectRequested()
        }
        MyMenuItem {
            objectName: "helpMenuItem"
            text: qsTr("MENU_HELP")
            iconSource: "qrc:/qrc/menuitem_help.png"
            onTriggered: Qt.openUrlExternally(AppSettings.helpUrl)
        }
        MenuSeparator {}
        MyMenuItem {
            objectName: "aboutMenuItem"
            text: qsTr("About")
            iconSource: "qrc:/qrc/menuitem_about.png"
            onTriggered: header.aboutRequested()

            LinkButton {
                objectName: "versionLink"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: PROD_VER
                onPressed: {
                    mainMenu.close()
                    Qt.openUrlExternally(AppSettings.updatePageUrl)
                }
            }
        }
    }
}
