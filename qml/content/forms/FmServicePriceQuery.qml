import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Functions.js" as F

// The price of a service or goods item the check model asks about (its
// price is 0). 800 × 550, centred in its parent. The caller keeps the goods
// item in saved_goods and its quantity in quant; "Принять" (enabled for a
// price above 0) closes the form and emits dialogResultYes() with the price
// in price. The point is the decimal separator whatever the system locale.
Popup {
    id: root

    property string log_id: "FMSRVPRICEQ"
    property string name: ""
    property var saved_goods: null
    property real quant: 1
    readonly property real price: F.fnReadAmount(priceField.text, 2, 0)

    signal dialogResultYes()

    function fnAccept() {
        if (!btnAccept.enabled)
            return
        console.log(log_id, "onBtnAccept, price=", root.price)
        root.close()
        root.dialogResultYes()
    }

    width: 800
    height: 550
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onAboutToShow: priceField.clear()
    onOpened: priceField.forceActiveFocus()

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Изменение цены"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Column {
            anchors.top: titleText.bottom
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 40
            width: parent.width - 40 - 40 - numpad.width - 20
            spacing: 20

            OText {
                text: "Наименование"
            }
            OText {
                objectName: "name"
                width: parent.width
                text: root.name
                font.bold: true
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            OText {
                text: "Цена"
            }
            DecimalField {
                id: priceField
                objectName: "priceField"
                width: 300
                height: 50
                prpBottom: 0.01
                prpTop: 99999
                prpDecimals: 2
                KeyNavigation.tab: btnAccept.enabled ? btnAccept : btnCancel
                Keys.onReturnPressed: function(event) {
                    event.accepted = true
                    root.fnAccept()
                }
                Keys.onEnterPressed: function(event) {
                    event.accepted = true
                    root.fnAccept()
                }
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 40
            linkTextField: priceField
            integerMode: false
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnAccept
                objectName: "btnAccept"
                text: "Принять"
                enabled: root.price > 0
                KeyNavigation.tab: btnCancel
                onClicked: root.fnAccept()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: priceField
                onClicked: root.close()
            }
        }
    }
}
