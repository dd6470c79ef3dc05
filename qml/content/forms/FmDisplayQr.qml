import QtQuick
import QtQuick.Controls

import "../components"
import "../components/ColorsMain.js" as Colors

// The QR window of a QR payment: the QR code the payer scans (a "data:" URL
// of a PNG image drawn by the QR payment module), its text, and the
// progress text of the payment, with the buttons "Ввод КПСО" (queryCncp())
// and "Прервать" (interruptedByUser(); the window stays open until the menu
// hides it). Modal and centred on the window, sized to its content; a press
// outside does not close it, Escape does; closing emits windowClosed().
//
// The texts come from the QR payment library and are shown as plain text.
Popup {
    id: root

    property string qrSource: ""
    property string qrDataText: ""
    property string progressText: ""
    property string titleText: "Orvel ЗАРН"
    property int prpTextFontSize: 14

    signal windowClosed()
    signal interruptedByUser()
    signal queryCncp()

    width: column.implicitWidth + 40
    height: column.implicitHeight + 60
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0

    background: Rectangle {
        color: Colors.darkGradientColor
        border.width: 2
        border.color: Colors.btnBorderColor
        radius: 10
    }

    // A stray Return opens the code query and never stops the payment.
    onOpened: btnCncp.forceActiveFocus()
    onClosed: root.windowClosed()

    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            spacing: 15

            Text {
                id: title
                objectName: "title"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 320)
                text: root.titleText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }

            Text {
                id: progress
                objectName: "progressText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                text: root.progressText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: root.prpTextFontSize
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
            }

            Image {
                id: qrImage
                objectName: "qrImage"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 250
                height: 250
                source: root.qrSource
                smooth: false
                mipmap: false
                fillMode: Image.PreserveAspectFit
                cache: false
            }

            Text {
                id: dataText
                objectName: "dataText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 280
                text: root.qrDataText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: root.prpTextFontSize
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 4
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 40

                SButton {
                    id: btnCncp
                    objectName: "btnCncp"
                    text: "Ввод КПСО"
                    KeyNavigation.tab: btnInterrupt
                    onClicked: root.queryCncp()
                }
                SButton {
                    id: btnInterrupt
                    objectName: "btnInterrupt"
                    text: "Прервать"
                    KeyNavigation.tab: btnCncp
                    onClicked: root.interruptedByUser()
                }
            }
        }
    }
}
