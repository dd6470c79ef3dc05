import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt.labs.settings

import "components/Params.js" as Params

// The main window. Its geometry is kept between runs in the settings
// category "Application".
ApplicationWindow {
    id: root

    property string log_id: "QAPPLICATION"

    width: 1024
    height: 768
    visible: true
    title: Params.defaultAppName

    Settings {
        category: "Application"
        property alias stngs_x: root.x
        property alias stngs_y: root.y
        property alias stngs_w: root.width
        property alias stngs_h: root.height
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#FF1C7385" }
            GradientStop { position: 1.0; color: "#FF91C9B6" }
        }

        Text {
            anchors.centerIn: parent
            text: Params.defaultAppName
            font.pixelSize: 30
            color: "white"
        }
    }

    Component.onCompleted: console.log(log_id, "main window loaded")
}
