import QtQuick
import Qt5Compat.GraphicalEffects

import "ColorsMain.js" as Colors

// A key of the number pad: 70 × 70, the text in the application font size
// + 10; press() on a click.
Item {
    id: root

    property string text: ""
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12

    signal press()

    width: 70
    height: 70

    DropShadow {
        anchors.fill: key
        source: key
        horizontalOffset: 3
        verticalOffset: 3
        radius: 4
        samples: 9
        color: "#80000000"
        visible: GraphicsInfo.api !== GraphicsInfo.Software
    }

    Rectangle {
        id: key
        anchors.fill: parent
        radius: 10
        border.width: 2
        border.color: Colors.btnBorderColor
        color: mouseArea.pressed ? Colors.btnNormalBackColor : Colors.checkBackColor

        Text {
            anchors.centerIn: parent
            text: root.text
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize + 10
            font.bold: true
            color: mouseArea.pressed ? "white" : "black"
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: root.press()
    }
}
