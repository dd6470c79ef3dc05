import QtQuick
import Qt5Compat.GraphicalEffects

import "ColorsMain.js" as Colors

// The function-key button of the main window: a square of
// 90 + (appFontSize - 10) × 6 pixels with its icon, its caption (hint) at the
// bottom and its key name (hintkey) at the top left. A disabled button shows
// its icon and texts darker.
Item {
    id: root

    property alias imgsrc: icon.source
    property string hint: ""
    property string hintkey: ""
    property alias mouseArea: mouseArea
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property string prpLogId: typeof log_id !== "undefined" ? log_id : ""
    readonly property color prpCaptionColor: enabled ? Colors.btnCaptionColor : fnDarker(Colors.btnCaptionColor)

    signal clicked()

    // The colour with its lightness lowered by 0.3.
    function fnDarker(color) {
        var c = Qt.color(color)
        return Qt.hsla(c.hslHue, c.hslSaturation, Math.max(0, c.hslLightness - 0.3), c.a)
    }

    width: 90 + (prpFontSize - 10) * 6
    height: width

    DropShadow {
        anchors.fill: face
        source: face
        horizontalOffset: 4
        verticalOffset: 4
        radius: 8
        samples: 17
        color: "#80000000"
        visible: GraphicsInfo.api !== GraphicsInfo.Software
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 10
        border.width: 2
        border.color: Colors.btnBorderColor
        color: mouseArea.pressed ? Colors.btnPressedBackColor : Colors.btnNormalBackColor
    }

    Image {
        id: icon
        anchors.fill: parent
        anchors.margins: 15 + (root.prpFontSize - 10)
        fillMode: Image.PreserveAspectFit
        sourceSize.width: width
        sourceSize.height: height
        smooth: true
        // Without shader effects (software renderer) a faded icon stands in
        // for the darkened one drawn over it.
        opacity: root.enabled || darkIcon.visible ? 1.0 : 0.5
    }

    HueSaturation {
        id: darkIcon
        anchors.fill: icon
        source: icon
        lightness: -0.3
        visible: !root.enabled && GraphicsInfo.api !== GraphicsInfo.Software
    }

    Text {
        id: caption
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: 2
        width: parent.width - 6
        text: root.hint
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        font.pixelSize: root.prpFontSize - 2
        color: root.prpCaptionColor
    }

    Text {
        id: keyName
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 4
        anchors.leftMargin: 6
        text: root.hintkey
        textFormat: Text.PlainText
        font.pixelSize: root.prpFontSize - 2
        color: root.prpCaptionColor
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: {
            console.log(root.prpLogId, "MouseArea click")
            root.clicked()
        }
    }
}
