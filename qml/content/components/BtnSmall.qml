import QtQuick

import "ColorsMain.js" as Colors

// A small icon button (40 × 40), coloured like the function-key buttons.
Rectangle {
    id: root

    property alias imgsrc: icon.source

    signal clicked()

    width: 40
    height: 40
    radius: 5
    border.width: 2
    border.color: Colors.btnBorderColor
    color: mouseArea.pressed ? Colors.btnPressedBackColor : Colors.btnNormalBackColor
    opacity: enabled ? 1.0 : 0.5

    Image {
        id: icon
        anchors.fill: parent
        anchors.margins: 6
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
        smooth: true
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
