import QtQuick
import Qt5Compat.GraphicalEffects

import "ColorsMain.js" as Colors

// The background of input fields and standard buttons: a rounded rectangle
// with a drop shadow offset 3, 3, whose border turns black while its parent
// (the field or button) has the active focus.
Item {
    id: root

    property bool transparent: false
    property color color: Colors.checkBackColor
    readonly property bool prpParentFocused: parent !== null && parent.activeFocus === true

    implicitWidth: 100
    implicitHeight: 40

    DropShadow {
        anchors.fill: frame
        source: frame
        horizontalOffset: 3
        verticalOffset: 3
        radius: 4
        samples: 9
        color: "#80000000"
        visible: !root.transparent && GraphicsInfo.api !== GraphicsInfo.Software
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 4
        color: root.transparent ? "transparent" : root.color
        border.width: root.prpParentFocused ? 2 : 1
        border.color: root.prpParentFocused ? "black" : "white"
    }
}
