import QtQuick

// An overlay for long operations: hidden until show(), hidden again by
// hide(). It covers its parent with a half-transparent layer that swallows
// the pointer, with a light panel holding the text and a progress bar
// (progress from 0.0 to 1.0).
Item {
    id: root

    property string text: "Формируется отчет, ожидайте..."
    property real progress: 0.0

    function show() { root.visible = true }
    function hide() { root.visible = false }

    anchors.fill: parent
    visible: false
    z: 1000

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Rectangle {
        objectName: "progressPanel"
        anchors.centerIn: parent
        width: 500
        height: 120
        color: "#f0f0f0"
        radius: 8

        Text {
            objectName: "progressText"
            anchors.top: parent.top
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            text: root.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }

        Rectangle {
            id: track
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            height: 6
            radius: 3
            color: "#e0e0e0"

            Rectangle {
                objectName: "progressFill"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width * Math.max(0, Math.min(1, root.progress))
                radius: 3
                color: "#2196F3"
            }
        }
    }
}
