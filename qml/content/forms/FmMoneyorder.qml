import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Functions.js" as F

// The sum of a cash operation: a deposit (isDeposit), a withdrawal (neither
// flag), a cash issue to bank-card holders (issuing), the new price of a
// check line (changePrice) or, with texts set by the caller, the sum of a QR
// refund. 650 × 650, re-centred on every opening.
//
// An outgoing sum may not exceed cashIn, the cash in the drawer (for a
// price change cashIn becomes maxLimit); a withdrawal proposes the whole
// cash. "Применить", or Return or Enter while it is enabled, closes the
// form and emits dialogResultYes() with the amount in sum. applied tells,
// once the form has closed, whether it was closed by "Применить".
//
// The amount is read and written with the point as decimal separator
// whatever the system locale; a typed comma becomes a point.
Popup {
    id: root

    property string log_id: "FM_MONEYORD "
    property bool isDeposit: false
    property bool issuing: false
    property bool changePrice: false
    // The check line whose price is changed (set by the check panel).
    property int index: -1
    property real cashIn: 0
    property real sum: 0
    property real maxLimit: 100000
    property string prpOperationText: changePrice ? "Изменение цены"
                                                  : issuing ? "Выдача наличных владельцам б.к."
                                                            : isDeposit ? "Внесение наличных" : "Изъятие наличных"
    property string prpAuxLimit: isDeposit ? "" : ", но не более " + F.ftmt(cashIn)
    property bool applied: false
    readonly property string prpLabelText: changePrice ? "Укажите новую цену"
                                                       : "Укажите сумму для " + prpOperationText + " " + prpAuxLimit
    // Whether "Применить" may be pressed for the amount in the field. A sum
    // of 0 is no operation at all and is not offered to the register.
    readonly property bool prpSumValid: {
        var value = F.fnParseNumber(sumField.text)
        if (sumField.text === "" || isNaN(value))
            return false
        if (root.sum <= 0 || root.sum > root.maxLimit)
            return false
        return root.isDeposit || root.sum <= root.cashIn + 1e-9
    }

    signal dialogResultYes()

    // Read from the text itself: the field's own value may not have caught
    // up yet when its text-change handler runs.
    function fnReadSum() {
        var value = F.fnParseNumber(sumField.text)
        root.sum = isNaN(value) ? 0 : F.fnRoundTo(value, 2)
    }

    function fnApply() {
        if (!root.prpSumValid)
            return
        console.log(root.log_id, "onBtnOkClick, sum=" + root.sum)
        root.applied = true
        root.close()
        root.dialogResultYes()
    }

    width: 650
    height: 650
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onAboutToShow: {
        if (root.parent) {
            root.x = (root.parent.width - root.width) / 2
            root.y = (root.parent.height - root.height) / 2
        }
        root.applied = false
        if (root.changePrice) {
            root.cashIn = root.maxLimit
            sumField.fnSetValue(root.sum)
        } else if (!root.isDeposit && !root.issuing) {
            // The whole cash is proposed.
            root.sum = root.cashIn
            sumField.fnSetValue(root.cashIn)
        } else {
            sumField.clear()
        }
        root.fnReadSum()
    }
    onOpened: {
        sumField.forceActiveFocus()
        sumField.selectAll()
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 50
            text: root.prpOperationText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        OText {
            id: label
            objectName: "label"
            anchors.top: titleText.bottom
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 20
            width: root.width * 0.3
            text: root.prpLabelText
            wrapMode: Text.WordWrap
        }

        DecimalField {
            id: sumField
            objectName: "sumField"
            anchors.top: label.top
            anchors.left: numpad.left
            width: numpad.width
            height: 50
            prpBottom: 0.01
            prpTop: 9999
            prpDecimals: 2
            onTextChanged: root.fnReadSum()
            KeyNavigation.tab: btnApply.enabled ? btnApply : btnCancel
            Keys.onReturnPressed: function(event) {
                event.accepted = true
                root.fnApply()
            }
            Keys.onEnterPressed: function(event) {
                event.accepted = true
                root.fnApply()
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: sumField.bottom
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 40
            linkTextField: sumField
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: btnApply.enabled ? btnApply : sumField
                onClicked: root.close()
            }
            SButton {
                id: btnApply
                objectName: "btnApply"
                text: "Применить"
                enabled: root.prpSumValid
                KeyNavigation.tab: sumField
                onClicked: root.fnApply()
            }
        }
    }
}
