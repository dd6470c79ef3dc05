import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Params.js" as Params

// A short notice over the half-size splash image at the bottom-right corner
// of its parent (callers may move it). showTooltip(text) shows the text for
// 3 s; a second call within that time replaces the text and starts the 3 s
// again. A click closes it earlier. It neither dims the window nor takes
// the key focus, so the cashier's work goes on while it is shown.
Popup {
    id: root

    property string text: ""

    function showTooltip(newText) {
        root.text = newText
        if (!root.opened)
            root.open()
        hideTimer.restart()
    }

    width: bg.sourceSize.width > 0 ? bg.sourceSize.width : 357
    height: bg.sourceSize.height > 0 ? bg.sourceSize.height : 143
    x: parent ? parent.width - width : 0
    y: parent ? parent.height - height : 0
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0

    background: Image {
        id: bg
        source: Params.defaultBgHalfUp1
    }

    onClosed: hideTimer.stop()

    Timer {
        id: hideTimer
        interval: 3000
        repeat: false
        onTriggered: root.close()
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }

        Text {
            objectName: "tooltipText"
            anchors.fill: parent
            anchors.margins: 20
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
