import QtQuick
import QtQuick.Window

import "Params.js" as Params

// A stand-alone about window (no form opens it): the splash image, and the
// mouse position on every move.
Window {
    id: root

    signal mousePositionChangex(real x, real y)

    width: 640
    height: 300
    title: "About " + Params.defaultAppName

    Image {
        anchors.centerIn: parent
        width: 619
        height: 271
        source: "splash_bg.jpg"
        fillMode: Image.PreserveAspectFit
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: function(mouse) { root.mousePositionChangex(mouse.x, mouse.y) }
    }
}
