import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Params.js" as Params

// The information message, created on demand by its caller
// (Qt.createComponent(Params.formInfo).createObject(parent)) and shown at
// once; the caller then sets its text. Any key, a click or "OK" closes it;
// it then emits windowClosed() and destroys itself.
Popup {
    id: root

    property string text: ""
    property int prpTextFontSize: 16

    signal windowClosed()

    width: bg.sourceSize.width > 0 ? bg.sourceSize.width : 715
    height: bg.sourceSize.height > 0 ? bg.sourceSize.height : 286
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: Image {
        id: bg
        source: Params.defaultBgUp1
    }

    Component.onCompleted: open()
    onOpened: btnOk.forceActiveFocus()
    onClosed: {
        root.windowClosed()
        if (root.parent)
            root.parent.forceActiveFocus()
        root.destroy()
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }

        OText {
            id: message
            objectName: "infoText"
            anchors.fill: parent
            anchors.margins: 20
            anchors.bottomMargin: 70
            text: root.text !== "" ? root.text : "Not defined"
            font.pixelSize: root.prpTextFontSize
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        SButton {
            id: btnOk
            objectName: "btnOk"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            text: "OK"
            onClicked: root.close()
            Keys.onPressed: function(event) {
                event.accepted = true
                root.close()
            }
        }
    }
}
