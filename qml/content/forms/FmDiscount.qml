import QtQuick
import QtQuick.Controls

import "../components"
import "../static_data"

// The discount catalogue (F9): the table of the discount module
// ("plgDiscount"), reloaded on every showing; the chosen entry goes to the
// check model ("modelCheck") for the current line ("К товару": Return, Enter,
// a double or a right click on a row) or for the whole check ("К чеку",
// after the questions about line discounts and sale goods). "Сброс" removes
// the check's discounts and keeps the form open. "По сумме" closes the form
// and emits dialogResultSwitch(), so that the main window opens the sum form
// instead. Only "Отмена" and the switch work while no check is open. Without
// the discount module a fixed demo table is shown and nothing is applied.
Popup {
    id: root

    property string log_id: "FM_DISCOUNT"
    property bool modelReady: false
    property bool prpCheckIsOpen: false
    readonly property alias selectedRow: table.selectedRow

    signal dialogResultSwitch()

    function fnHasModelCheck() {
        return typeof modelCheck !== "undefined" && modelCheck !== null
    }

    function fnAssignModel() {
        root.prpCheckIsOpen = false
        console.log(log_id, "onVisibleChanged - assign model")
        table.forceActiveFocus()
        if (typeof plgDiscount !== "undefined" && plgDiscount !== null) {
            root.modelReady = true
            root.prpCheckIsOpen = fnHasModelCheck() && modelCheck.getCheckIsOpen()
            table.model = plgDiscount.model
            console.log(log_id, "loadData")
            plgDiscount.loadData()
        } else {
            root.modelReady = false
            table.model = dummyModel
        }
        table.selectedRow = 0
    }

    function fnToCheckLine() {
        if (!root.prpCheckIsOpen || !root.modelReady)
            return
        console.log(log_id, "onBtnToCheckLine", table.selectedRow)
        modelCheck.setDiscountToCheckLine(plgDiscount.getItemByIndex(table.selectedRow))
        root.close()
    }

    // askOverride, askSales: the two questions still to ask.
    function fnToCheck(askOverride, askSales) {
        if (!root.prpCheckIsOpen || !root.modelReady)
            return
        console.log(log_id, "onBtnToCheck", table.selectedRow)
        if (askOverride && modelCheck.hasDiscountOnLines()) {
            msgConfirmOwerrideDiscounts.open()
            return
        }
        if (askSales && modelCheck.hasSalesGoods()) {
            msgConfirmCheckDiscountWhenSalesExists.open()
            return
        }
        modelCheck.setDiscountToCheck(plgDiscount.getItemByIndex(table.selectedRow))
        root.close()
    }

    function fnReset() {
        if (!root.prpCheckIsOpen)
            return
        console.log(log_id, "onBtnReset")
        modelCheck.resetCheckDiscounts()
        table.forceActiveFocus()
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
            fnAssignModel()
    }
    onOpened: table.forceActiveFocus()

    DummyTableDataModel {
        id: dummyModel
    }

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
                table.forceActiveFocus()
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
                table.forceActiveFocus()
        }
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Дисконт"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        MyTableHeader {
            id: header
            objectName: "header"
            anchors.top: titleText.bottom
            anchors.topMargin: 10
            anchors.left: table.left
            anchors.right: table.right
            syncView: table
        }

        MyTableView {
            id: table
            objectName: "table"
            anchors.top: header.bottom
            anchors.bottom: buttons.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.bottomMargin: 20
            model: dummyModel
            prpModelReady: root.modelReady
            onEditHandler: function(row) { root.fnToCheckLine() }
            onRightClicked: function(row) { root.fnToCheckLine() }
            onEscClicked: root.close()
        }

        SButton {
            id: btnSwitch
            objectName: "btnSwitch"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: buttons.verticalCenter
            text: "По сумме"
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
                enabled: root.prpCheckIsOpen
                KeyNavigation.tab: btnToCheckLine
                onClicked: root.fnToCheck(true, true)
            }
            SButton {
                id: btnToCheckLine
                objectName: "btnToCheckLine"
                text: "К товару"
                enabled: root.prpCheckIsOpen
                KeyNavigation.tab: btnCancel
                onClicked: root.fnToCheckLine()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: table
                onClicked: root.close()
            }
        }
    }
}
