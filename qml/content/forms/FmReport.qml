import QtQuick
import QtQuick.Controls
import QtQuick.Window

import "../components"
import "../components/Functions.js" as F

// A report on the screen (X report, registration information, terminal and
// QR receipts): widthScale × heightScale of its parent, centred in it, the
// text in a monospaced bold font, scrollable both ways. The text is plain
// text unless the caller sets textFormat for formatting of its own: report
// texts come from the fiscal service and the payment libraries. Any key
// closes it; the key focus then returns to the form's parent item, unless
// another open form has taken it.
Popup {
    id: root

    property string title: "Запрос"
    property string text: ""
    property int textFormat: Text.PlainText
    property real widthScale: 0.9
    property real heightScale: 0.9
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12

    width: parent ? parent.width * widthScale : 800
    height: parent ? parent.height * heightScale : 600
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onOpened: {
        flick.contentX = 0
        flick.contentY = 0
        flick.forceActiveFocus()
    }
    onClosed: {
        if (root.parent && !F.isInOpenPopup(root.parent.Window.activeFocusItem, root.parent.Overlay.overlay))
            root.parent.forceActiveFocus()
    }

    contentItem: Item {
        Keys.onPressed: function(event) {
            event.accepted = true
            root.close()
        }

        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 50
            text: root.title
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Flickable {
            id: flick
            objectName: "reportFlick"
            anchors.top: titleText.bottom
            anchors.bottom: btnOk.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            clip: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: reportText.width + 40
            contentHeight: reportText.height + 70
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
            Keys.onPressed: function(event) {
                event.accepted = true
                root.close()
            }

            Text {
                id: reportText
                objectName: "reportText"
                x: 20
                y: 20
                text: root.text
                textFormat: root.textFormat
                color: "white"
                font.family: "Courier"
                font.bold: true
                font.pixelSize: root.prpFontSize + 5
            }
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
