import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Functions.js" as F

// The discount by sum (F9 once chosen): a typed amount goes to the check
// model ("modelCheck") for the current line ("К товару") or for the whole
// check ("К чеку", after the questions about line discounts and sale goods).
// "Сброс" removes the check's discounts and keeps the form open;
// "По справочнику" closes the form and emits dialogResultSwitch(), so that
// the main window opens the catalogue form instead. The amount is read with
// the point as decimal separator whatever the system locale (a typed comma
// becomes a point); prpSum is -1 until something is typed, 0 for an
// unreadable text.
Popup {
    id: root

    property string log_id: "FM_DISCSUM_"
    property real prpSum: -1
    property bool prpCheckIsOpen: false
    readonly property bool prpSumValid: root.prpCheckIsOpen && root.prpSum > 0

    signal dialogResultSwitch()

    function fnReadSum() {
        root.prpSum = F.fnReadAmount(sumField.text, 2, 0)
    }

    function fnPrepare() {
        root.prpCheckIsOpen = false
        sumField.clear()
        root.prpSum = -1
        root.prpCheckIsOpen = typeof modelCheck !== "undefined" && modelCheck !== null && modelCheck.getCheckIsOpen()
        sumField.forceActiveFocus()
    }

    function fnToCheckLine() {
        if (!root.prpSumValid)
            return
        console.log(log_id, "onBtnToCheckLine", root.prpSum)
        modelCheck.setDiscountSumToCheckLine(root.prpSum)
        root.close()
    }

    // askOverride, askSales: the two questions still to ask.
    function fnToCheck(askOverride, askSales) {
        if (!root.prpSumValid)
            return
        console.log(log_id, "onBtnToCheck", root.prpSum)
        if (askOverride && modelCheck.hasDiscountOnLines()) {
            msgConfirmOwerrideDiscounts.open()
            return
        }
        if (askSales && modelCheck.hasSalesGoods()) {
            msgConfirmCheckDiscountWhenSalesExists.open()
            return
        }
        modelCheck.setDiscountSumToCheck(root.prpSum)
        root.close()
    }

    function fnReset() {
        if (!root.prpCheckIsOpen)
            return
        console.log(log_id, "onBtnReset")
        modelCheck.resetCheckDiscounts()
        sumField.forceActiveFocus()
    }

    function fnSwitch() {
        console.log(log_id, "onBtnSwitchToMoney")
        root.close()
        root.dialogResultSwitch()
    }

    width: 800
    height: 550
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {
        radius: 2
        borderWidth: 3
    }

    onVisibleChanged: {
        if (visible)
            fnPrepare()
    }
    onOpened: sumField.forceActiveFocus()

    FmMessageBoxYN {
        id: msgConfirmOwerrideDiscounts
        objectName: "msgConfirmOwerrideDiscounts"
        title: "Подтверждение"
        text: "В чеке уже присутствуют скидки по товарам, хотите применить скидку ко всему чеку?"
        onDialogResultYes: {
            console.log(root.log_id, "msgConfirmOwerrideDiscounts confirmed")
            root.fnToCheck(false, true)
        }
        onClosed: {
            if (root.visible)
                sumField.forceActiveFocus()
        }
    }

    FmMessageBoxYN {
        id: msgConfirmCheckDiscountWhenSalesExists
        objectName: "msgConfirmCheckDiscountWhenSalesExists"
        title: "Подтверждение"
        text: "В чеке уже присутствуют товары с признаком 'Распродажа', хотите применить скидку ко всему чеку?"
        onDialogResultYes: {
            console.log(root.log_id, "msgConfirmCheckDiscountWhenSalesExists confirmed")
            root.fnToCheck(false, false)
        }
        onClosed: {
            if (root.visible)
                sumField.forceActiveFocus()
        }
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Сумма скидки"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Column {
            anchors.top: titleText.bottom
            anchors.topMargin: 60
            anchors.left: parent.left
            anchors.leftMargin: 60
            spacing: 20

            OText {
                objectName: "sumLabel"
                text: "Сумма скидки"
            }
            DecimalField {
                id: sumField
                objectName: "sumField"
                width: 300
                height: 50
                prpBottom: 0.01
                prpTop: 99999
                prpDecimals: 2
                onTextChanged: root.fnReadSum()
                KeyNavigation.tab: btnSwitch
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 60
            linkTextField: sumField
            integerMode: false
        }

        SButton {
            id: btnSwitch
            objectName: "btnSwitch"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: buttons.verticalCenter
            text: "По справочнику"
            width: 200
            KeyNavigation.tab: btnReset
            onClicked: root.fnSwitch()
        }

        // From right to left: "Отмена", "К товару", "К чеку", "Сброс".
        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            spacing: 20

            SButton {
                id: btnReset
                objectName: "btnReset"
                text: "Сброс"
                enabled: root.prpCheckIsOpen
                KeyNavigation.tab: btnToCheck
                onClicked: root.fnReset()
            }
            SButton {
                id: btnToCheck
                objectName: "btnToCheck"
                text: "К чеку"
                enabled: root.prpSumValid
                KeyNavigation.tab: btnToCheckLine
                onClicked: root.fnToCheck(true, true)
            }
            SButton {
                id: btnToCheckLine
                objectName: "btnToCheckLine"
                text: "К товару"
                enabled: root.prpSumValid
                KeyNavigation.tab: btnCancel
                onClicked: root.fnToCheckLine()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: sumField
                onClicked: root.close()
            }
        }
    }
}
