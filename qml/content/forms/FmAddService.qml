import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Functions.js" as F

// A goods item or service typed in by the cashier (F11): name, price, code
// and quantity, " Услуга" for a service. "Добавить в чек" (enabled for a
// price above 0, a quantity of at least 0.001 and a name of at least 3
// characters) closes the form and hands the entry to the check model
// ("modelCheck"). An empty or unreadable quantity counts as 1. The number
// pad types into the field that last had the focus. Amounts use the point
// as decimal separator whatever the system locale.
Popup {
    id: root

    property string log_id: "FM_SERVICES"
    readonly property real price: F.fnReadAmount(priceField.text, 2, 0)
    readonly property real quantity: F.fnReadAmount(quantityField.text, 3, 1)
    readonly property bool prpAddEnabled: price > 0 && quantity >= 0.001 && nameField.text.trim().length >= 3

    // The fields as on opening, the name left empty.
    function fnClear() {
        nameField.clear()
        priceField.clear()
        codeField.clear()
        quantityField.text = "1"
        serviceBox.checked = false
        priceField.forceActiveFocus()
    }

    function fnDefaultName() {
        nameField.text = serviceBox.checked ? "УСЛУГА" : "ТОВАР"
        nameField.selectAll()
    }

    function fnAdd() {
        if (!root.prpAddEnabled)
            return
        var codeType = serviceBox.checked ? 3 : 0
        console.log(log_id, "onBtnAdd", root.quantity, root.price, codeType)
        var name = nameField.text
        var code = codeField.text
        var quantity = root.quantity
        var price = root.price
        root.close()
        // The demo panel has no check model: nothing to add to.
        if (typeof modelCheck === "undefined" || modelCheck === null) {
            console.log(log_id, "modelCheck is not installed")
            return
        }
        modelCheck.sltFreeAddGoodsOrServices(name, quantity, price, code, codeType)
    }

    // The form's keys, from whichever field has the focus.
    function fnKey(event) {
        if (event.key === Qt.Key_F8) {
            event.accepted = true
            root.fnClear()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            root.fnAdd()
        } else if (event.text === "*") {
            event.accepted = true
            quantityField.forceActiveFocus()
            quantityField.selectAll()
        }
    }

    // The number pad follows the focused field.
    function fnLinkPad(field, integer) {
        if (!field.activeFocus)
            return
        numpad.linkTextField = field
        numpad.integerMode = integer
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

    onAboutToShow: {
        numpad.linkTextField = codeField
        numpad.integerMode = true
        root.fnClear()
    }
    onOpened: {
        priceField.forceActiveFocus()
        root.fnDefaultName()
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Добавление услуги или товара"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Grid {
            id: fields
            anchors.top: titleText.bottom
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 30
            columns: 2
            columnSpacing: 20
            rowSpacing: 20
            verticalItemAlignment: Grid.AlignVCenter

            OText {
                text: "Наименование"
            }
            TextField {
                id: nameField
                objectName: "nameField"
                width: 280
                height: 44
                font.pixelSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 4
                maximumLength: 128
                selectByMouse: true
                background: ShadowFrame {}
                KeyNavigation.tab: priceField
                Keys.onPressed: function(event) { root.fnKey(event) }
                onActiveFocusChanged: root.fnLinkPad(nameField, true)
            }
            OText {
                text: "Цена"
            }
            DecimalField {
                id: priceField
                objectName: "priceField"
                width: 280
                height: 44
                prpBottom: 0.01
                prpTop: 99999
                prpDecimals: 2
                KeyNavigation.tab: codeField
                Keys.onPressed: function(event) { root.fnKey(event) }
                onActiveFocusChanged: root.fnLinkPad(priceField, false)
            }
            OText {
                text: "Код"
            }
            TextField {
                id: codeField
                objectName: "codeField"
                width: 280
                height: 44
                font.pixelSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 4
                maximumLength: 20
                selectByMouse: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9]*/
                }
                background: ShadowFrame {}
                KeyNavigation.tab: quantityField
                Keys.onPressed: function(event) { root.fnKey(event) }
                onActiveFocusChanged: root.fnLinkPad(codeField, true)
            }
            OText {
                text: "Количество (*)"
            }
            DecimalField {
                id: quantityField
                objectName: "quantityField"
                width: 280
                height: 44
                prpBottom: 0.001
                prpTop: 99999
                prpDecimals: 3
                KeyNavigation.tab: serviceBox
                Keys.onPressed: function(event) { root.fnKey(event) }
                onActiveFocusChanged: root.fnLinkPad(quantityField, false)
            }
            Item {
                width: 1
                height: 1
            }
            Row {
                spacing: 4
                CheckBox {
                    id: serviceBox
                    objectName: "serviceBox"
                    anchors.verticalCenter: parent.verticalCenter
                    KeyNavigation.tab: btnAdd
                    Keys.onPressed: function(event) { root.fnKey(event) }
                    onToggled: {
                        root.fnDefaultName()
                        nameField.forceActiveFocus()
                    }
                }
                OText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: " Услуга"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: serviceBox.click()
                    }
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
            linkTextField: codeField
            integerMode: true
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 30

            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: btnAdd
                onClicked: root.close()
            }
            SButton {
                id: btnAdd
                objectName: "btnAdd"
                width: 200
                text: "Добавить в чек"
                enabled: root.prpAddEnabled
                KeyNavigation.tab: btnClear
                onClicked: root.fnAdd()
            }
            SButton {
                id: btnClear
                objectName: "btnClear"
                width: 160
                text: "Очистить F8"
                KeyNavigation.tab: nameField
                onClicked: root.fnClear()
            }
        }
    }
}
