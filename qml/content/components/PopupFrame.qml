import QtQuick
import Qt5Compat.GraphicalEffects

import "ColorsMain.js" as Colors

// The background of the dark popups: a rounded, bordered panel with a drop
// shadow offset 4, 4.
Item {
    id: root

    property color color: Colors.darkGradientColor
    property color borderColor: Colors.btnBorderColor
    property int borderWidth: 2
    property real radius: 10

    DropShadow {
        anchors.fill: panel
        source: panel
        horizontalOffset: 4
        verticalOffset: 4
        radius: 8
        samples: 17
        color: "#80000000"
        // Shader effects are not drawn by the software renderer; the panel
        // itself is always drawn.
        visible: GraphicsInfo.api !== GraphicsInfo.Software
    }

    Rectangle {
        id: panel
        anchors.fill: parent
        color: root.color
        radius: root.radius
        border.width: root.borderWidth
        border.color: root.borderColor
    }
}
