import QtQuick
import QtQuick.Window

import "../components/Params.js" as Params

// The splash shown while the program starts. Closed by a click on the image
// or by main_helper.sgnDoCloseSplash().
Window {
    id: splash

    flags: Qt.Dialog | Qt.FramelessWindowHint
    width: bgImage.sourceSize.width > 0 ? bgImage.sourceSize.width : 715
    height: bgImage.sourceSize.height > 0 ? bgImage.sourceSize.height : 286
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "silver"
    visible: true

    Image {
        id: bgImage
        anchors.fill: parent
        source: Params.defaultBgUp1

        MouseArea {
            anchors.fill: parent
            onClicked: splash.close()
        }
    }

    Text {
        anchors.centerIn: parent
        text: Params.defaultAppName
        font.pixelSize: 30
        color: "white"
    }

    Connections {
        target: typeof main_helper !== "undefined" ? main_helper : null
        ignoreUnknownSignals: true
        function onSgnDoCloseSplash() {
            console.log("onSgnDoCloseSplash")
            splash.close()
        }
    }
}
