import QtQuick 2.9

// The start panel of the empty window: what to do and what files are
// accepted, and three notes on what the program does. A press anywhere on
// it emits clicked.
Item {
    id: root

    signal clicked()

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: root.clicked()
    }

    Column {
        id: panel
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 560)
        spacing: 10

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100
            height: 100
            source: "qrc:/qrc/add-files.png"
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "\n" + qsTr("Click to add files or drag files here")
            font.pixelSize: FONTSIZE_TITLE
            font.family: FONTFAMILY_MAIN
            color: TEXTCOLOR_MAIN
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qsTr("Supports PDF, JPG, JPEG, JPE, JFIF, JIF, JFI, BMP, PNG and TIFF etc")
            font.pixelSize: FONTSIZE_SUB
            font.family: FONTFAMILY_MAIN
            color: "grey"
        }

        Line {
            width: parent.width
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20

            Repeater {
                model: [
                    { icon: "qrc:/qrc/batch-convert.png", title: qsTr("Batch Convert"),
                      detail: qsTr("Batch export the conversion results") },
                    { icon: "qrc:/qrc/pdf.png", title: qsTr("PDF to Text"),
                      detail: qsTr("Convert PDF to Word, Text, HTML") },
                    { icon: "qrc:/qrc/tables.png", title: qsTr("Image Table to Text"),
                      detail: qsTr("Extract tabular data from images") }
                ]

                Row {
                    spacing: 8
                    width: (panel.width - 40) / 3

                    Image {
                        width: 40
                        height: 40
                        source: modelData.icon
                    }

                    Column {
                        width: parent.width - 48
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            width: parent.width
                            text: modelData.title
                            elide: Text.ElideRight
                            font.pixelSize: FONTSIZE_DEF
                            font.family: FONTFAMILY_MAIN
                            color: TEXTCOLOR_MAIN
                        }
                        Text {
                            width: parent.width
                            text: modelData.detail
                            wrapMode: Text.Wrap
                            font.pixelSize: FONTSIZE_SUB
                            font.family: FONTFAMILY_MAIN
                            color: "grey"
                        }
                    }
                }
            }
        }
    }
}
