import QtQuick
import QtQuick.Controls

import "../components"

// The error message: 800 × 300 on silver, centred on the window. The caller
// sets errorText and opens it. The text is shown as plain text: it comes from
// the modules, the data store and the fiscal service. A click anywhere,
// "OK", or any key while "OK" has the focus closes it; the key focus then
// returns to the form's parent item.
Popup {
    id: root

    property string errorText: ""
    readonly property string prpFallbackText: "Not defined long text1 Not defined long text2 Not defined long text3 Not defined long text4"
    readonly property string prpShownText: errorText !== "" ? errorText : prpFallbackText

    width: 800
    height: 300
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: Rectangle {
        color: "silver"
        border.width: 2
        border.color: "gray"
        radius: 4
    }

    onOpened: btnOk.forceActiveFocus()
    onClosed: {
        if (root.parent)
            root.parent.forceActiveFocus()
    }

    contentItem: Item {
        MouseArea {
            anchors.fill: parent
            onClicked: root.close()
        }

        Text {
            id: title
            objectName: "errorTitle"
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Ошибка"
            textFormat: Text.PlainText
            color: "red"
            font.pixelSize: 12
        }

        Text {
            id: message
            objectName: "errorMessage"
            anchors.top: title.bottom
            anchors.bottom: btnOk.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            text: root.prpShownText
            textFormat: Text.PlainText
            color: "red"
            font.pixelSize: 20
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
