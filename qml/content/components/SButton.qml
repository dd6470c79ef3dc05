import QtQuick
import QtQuick.Controls

import "ColorsMain.js" as Colors

// The standard button of the forms: 100 × 40, text in the application font
// size, a ShadowFrame behind it. Return or Enter presses the button that has
// the key focus, like Space.
Button {
    id: root

    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12

    function setYellowColor() { frame.color = "yellow" }
    function setRedColor() { frame.color = "red" }
    function setNormalColor() { frame.color = Colors.checkBackColor }

    // Presses the button as a click would, when it is enabled.
    function fnPress() {
        if (root.enabled && root.visible)
            root.clicked()
    }

    implicitWidth: 100
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight
    font.pixelSize: prpFontSize

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.enabled ? "black" : "gray"
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: ShadowFrame {
        id: frame
        opacity: root.down ? 0.7 : 1.0
    }

    Keys.onReturnPressed: function(event) {
        event.accepted = true
        root.fnPress()
    }
    Keys.onEnterPressed: function(event) {
        event.accepted = true
        root.fnPress()
    }
}
