import QtQuick

// The white bold "x" at the top right of a popup; clicked() closes the form.
Text {
    id: root

    signal clicked()

    text: "x"
    color: "white"
    font.pixelSize: 35
    font.bold: true
    textFormat: Text.PlainText
    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.rightMargin: 10

    MouseArea {
        anchors.fill: parent
        anchors.margins: -8
        onClicked: root.clicked()
    }
}
