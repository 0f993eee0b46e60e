import QtQuick 2.9
import "FailureText.js" as FailureText
import QtQuick.Controls 2.2
import OcrLangDb 1.0
import OcrLangsModel 1.0

// Language settings: choose the main language and other languages, search
// the catalogue, and install missing languages by download or by hand.
// The opener creates it with `mainlang` and `otherlangs`, takes both back on
// `finished` and calls close(). Downloads run in the list model, which
// keeps their state by row; they end with the dialog.
MyPopup {
    id: dlg
    objectName: "langSetting"

    property string mainlang: ""
    property var otherlangs: []
    // Every DownloadFileThread started here, each with the `key` it installs.
    readonly property var downloadThreads: langsModel.downloads.threads

    readonly property alias langsModel: langsModel
    readonly property alias langList: langList
    readonly property alias searchField: searchField

    signal moreOrLessOtherLangs()
    signal finished()

    winSize: Qt.size(540, 540)

    OcrLangDb {
        id: langDb
    }

    OcrLangsModel {
        id: langsModel
    }

    // A language file copied into the folder by hand shows up when the user
    // comes back from the file manager.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                langsModel.refreshInstalled()
        }
    }

    function close() {
        visible = false
        destroy()
    }

    function confirmByKey() { langOK() }

    Component.onDestruction: stopDownloads()

    // Cancels every running transfer and waits for its thread.
    function stopDownloads() {
        langsModel.stopDownloads()
    }

    function label(key) {
        return langDb.engName(key) + "(" + langDb.nativeName(key) + ")"
    }

    function labels(keys) {
        var out = []
        for (var i = 0; i < keys.length; ++i)
            out.push(label(keys[i]))
        return out.join(", ")
    }

    function copyKeys(keys) {
        var out = []
        if (keys) {
            for (var i = 0; i < keys.length; ++i)
                out.push(String(keys[i]))
        }
        return out
    }

    function hasOtherLang(key) {
        return copyKeys(otherlangs).indexOf(key) >= 0
    }

    function messageBox(props) {
        return Qt.createComponent("qrc:/MessageBox.qml").createObject(dlg, props || {})
    }

    function addOtherLang(checkButton, key) {
        messageBox().question("", qsTr("IDS_MORE_LANGUAGES_MORE_SLOWER?"), function () {
            if (hasOtherLang(key))
                return
            var keys = copyKeys(otherlangs)
            keys.push(key)
            otherlangs = keys
            moreOrLessOtherLangs()
        }, function () {
            if (checkButton)
                checkButton.checked = false
        })
    }

    function removeOtherLang(key) {
        var keys = copyKeys(otherlangs)
        var at = keys.indexOf(key)
        if (at < 0)
            return
        keys.splice(at, 1)
        otherlangs = keys
        moreOrLessOtherLangs()
    }

    function clearOtherLangs() {
        otherlangs = []
        moreOrLessOtherLangs()
    }

    function langOK() {
        if (mainlang.length === 0) {
            messageBox().warning("", "IDS_PLEASE_SELECT_MAIN_LANGUAGE")
            return
        }
        finished()
    }

    function startDownload(key) {
        return langsModel.startDownload(key)
    }

    // Links to the language file and the language data folder. The folder
    // address is written "file:///" + path without its leading slash, so
    // that an absolute Unix path does not give four slashes.
    function manualDownload(key) {
        var folder = "file:///" + langDb.tdataPath().replace(/^\/+/, "")
        messageBox().information("", qsTr("IDS_CLIEK_<a href=\"%1\">HERE</a>_TO_DOWNLOAD_COPY_TO_<a href=\"%2\">LOCATION</a>)")
                                 .arg(langDb.manualDownloadUrl(key)).arg(folder))
    }

    contentItem: Item {
        Column {
            id: head
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 8

            Text {
                objectName: "titleText"
                width: parent.width
                text: qsTr("IDS_LANGUAGE_SETTING")
                elide: Text.ElideRight
                font.pixelSize: FONTSIZE_TITLE
                font.italic: true
                font.bold: true
                font.family: FONTFAMILY_MAIN
                color: TEXTCOLOR_MAIN
            }

            Row {
                width: parent.width
                spacing: 5
                Text {
                    id: mainCaption
                    text: qsTr("Main Language:")
                    font.bold: true
                    font.italic: true
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                }
                Text {
                    id: mainText
                    objectName: "mainLangText"
                    width: parent.width - mainCaption.width - parent.spacing
                    text: dlg.mainlang.length > 0 ? dlg.label(dlg.mainlang) : ""
                    elide: Text.ElideRight
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                    MyToolTip { text: mainText.text }
                }
            }

            Row {
                width: parent.width
                spacing: 5
                Text {
                    id: otherCaption
                    text: qsTr("Other Languages:")
                    font.bold: true
                    font.italic: true
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                }
                Text {
                    id: otherText
                    objectName: "otherLangsText"
                    width: parent.width - otherCaption.width - resetLink.width - 2 * parent.spacing
                    text: dlg.labels(dlg.copyKeys(dlg.otherlangs))
                    elide: Text.ElideRight
                    font.pixelSize: FONTSIZE_SUB
                    font.family: FONTFAMILY_MAIN
                    color: TEXTCOLOR_MAIN
                    MyToolTip { text: otherText.text.split(", ").join("\n") }
                }
                LinkButton {
                    id: resetLink
                    objectName: "resetLink"
                    text: qsTr("Reset")
                    font.pixelSize: FONTSIZE_SUB
                    onPressed: dlg.clearOtherLangs()
                }
            }

            TextField {
                id: searchField
                objectName: "searchField"
                width: parent.width
                height: 30
                topPadding: 0
                bottomPadding: 0
                verticalAlignment: TextInput.AlignVCenter
                placeholderText: qsTr("IDS_PRESS_ENTER_SEARCH_LANGUAGES")
                font.pixelSize: FONTSIZE_SUB
                font.family: FONTFAMILY_MAIN
                selectByMouse: true
                background: Rectangle {
                    border.color: "gray"
                    border.width: 1
                }
                onAccepted: langsModel.searchData(text)
            }
        }

        Rectangle {
            id: listFrame
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: head.bottom
            anchors.topMargin: 10
            anchors.bottom: okButton.top
            anchors.bottomMargin: 20
            border.color: "gray"
            border.width: 1

            ListView {
                id: langList
                objectName: "langList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: langsModel
                boundsBehavior: Flickable.StopAtBounds
                snapMode: ListView.SnapToItem
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                delegate: Item {
                    id: langRow
                    objectName: "lang_" + model.key
                    width: langList.width
                    height: 50

                    readonly property string key: model.key
                    readonly property bool installed: model.installed
                    // Whether a download of the language was started from this
                    // dialog (running, ended or failed), and whether it failed.
                    readonly property bool downloadStarted: model.downloadState !== OcrLangsModel.NotDownloaded
                    readonly property bool failed: model.downloadState === OcrLangsModel.DownloadFailed

                    Column {
                        x: 10
                        width: (parent.width - 20) * 0.45
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            id: engText
                            width: parent.width
                            text: langDb.engName(langRow.key)
                            elide: Text.ElideMiddle
                            font.bold: true
                            font.pixelSize: FONTSIZE_SUB
                            font.family: FONTFAMILY_MAIN
                            color: TEXTCOLOR_MAIN
                            MyToolTip { text: engText.text }
                        }
                        Text {
                            id: nativeText
                            width: parent.width
                            text: langDb.nativeName(langRow.key)
                            // Right-to-left names line up with the others.
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideMiddle
                            font.pixelSize: FONTSIZE_SUB
                            font.family: FONTFAMILY_MAIN
                            color: TEXTCOLOR_MAIN
                            MyToolTip { text: nativeText.text }
                        }
                    }

                    Item {
                        id: rightPart
                        x: 10 + (parent.width - 20) * 0.45
                        width: (parent.width - 20) * 0.55
                        height: parent.height

                        Row {
                            objectName: "installedGroup"
                            visible: langRow.installed
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5

                            CheckButton {
                                id: mainButton
                                objectName: "mainButton"
                                text: qsTr("Main Language")
                                fontSize: FONTSIZE_SUB
                                vPadding: 5
                                hPadding: 10
                                checked: dlg.mainlang === langRow.key
                                onPressed: {
                                    dlg.mainlang = checked ? langRow.key : ""
                                    checked = Qt.binding(function () { return dlg.mainlang === langRow.key })
                                }
                            }
                            CheckButton {
                                id: otherButton
                                objectName: "otherButton"
                                text: qsTr("Other Language")
                                fontSize: FONTSIZE_SUB
                                vPadding: 5
                                hPadding: 10
                                checked: dlg.hasOtherLang(langRow.key)
                                onPressed: {
                                    if (checked)
                                        dlg.addOtherLang(otherButton, langRow.key)
                                    else
                                        dlg.removeOtherLang(langRow.key)
                                }
                                Connections {
                                    target: dlg
                                    function onMoreOrLessOtherLangs() {
                                        otherButton.checked = dlg.hasOtherLang(langRow.key)
                                    }
                                }
                            }
                        }

                        Row {
                            objectName: "installGroup"
                            visible: !langRow.installed
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5

                            SimpleButton {
                                objectName: "installButton"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !langRow.downloadStarted
                                text: qsTr("Install")
                                fontSize: FONTSIZE_SUB
                                vPadding: 5
                                hPadding: 10
                                onPressed: dlg.startDownload(langRow.key)
                            }

                            Column {
                                objectName: "progressColumn"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 150
                                visible: langRow.downloadStarted && !langRow.failed
                                ProgressBar {
                                    objectName: "progressBar"
                                    width: parent.width
                                    from: 0
                                    to: 100
                                    value: model.downloadProgress
                                }
                                Text {
                                    objectName: "statusText"
                                    width: parent.width
                                    text: model.downloadStatus
                                    elide: Text.ElideRight
                                    font.pixelSize: FONTSIZE_SUB
                                    font.family: FONTFAMILY_MAIN
                                    color: TEXTCOLOR_MAIN
                                }
                            }

                            Text {
                                id: errorText
                                objectName: "errorText"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 100
                                visible: langRow.failed
                                // "Download failed" in the row; the reason,
                                // without a second "error:", in the tooltip.
                                readonly property string reason: langRow.failed ? FailureText.technical(model.downloadError) : ""
                                text: langRow.failed ? qsTr("Download failed") : ""
                                elide: Text.ElideRight
                                color: "red"
                                font.pixelSize: FONTSIZE_SUB
                                font.family: FONTFAMILY_MAIN
                                MyToolTip { text: errorText.reason.length > 0 ? "Error: " + errorText.reason : "" }
                            }

                            SimpleButton {
                                objectName: "manualButton"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !langRow.downloadStarted || langRow.failed
                                text: qsTr("Manual Download")
                                fontSize: FONTSIZE_SUB
                                vPadding: 5
                                hPadding: 10
                                color: "white"
                                border.color: "#D7D9DE"
                                textColor: "#444E63"
                                onPressed: dlg.manualDownload(langRow.key)
                            }
                        }
                    }

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: "#E9ECEF"
                    }
                }
            }
        }

        SimpleButton {
            id: okButton
            objectName: "okButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: qsTr("OK")
            fixWidth: 80
            fixHeight: 30
            onPressed: dlg.langOK()
        }
    }
}
