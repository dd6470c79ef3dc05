import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Buttons.js" as Buttons
import "../components/Functions.js" as F

// The payment of a check (sale mode) or the money of a refund (refundMode):
// the total is split into cash, bank card and the third ("other") kind of
// payment; in sale mode the change is what the cash gives beyond the total.
// 900 × 700, re-centred in its parent on every opening. OK ("Оплатить" or
// "Возврат") is enabled exactly when the parts, less the change, make the
// total; it closes the form and emits dialogResultYes() once per opening.
//
// A card or other part already paid through the bank terminal or the QR
// payment module is put in by the check panel after open()
// (fnSetPosData, fnSetRtpData): it is shown, locked, and neither its
// buttons nor its keys can change it.
//
// Amounts are read and written with the point as decimal separator whatever
// the system locale (a typed comma becomes a point). Texts from outside (the
// notes built from the terminal's and the QR module's identifiers, the
// other-payment names, the extra check parameter) are shown as plain text.
Popup {
    id: root

    property string log_id: "FM_PAYMENT  "

    property real totalSum: 0
    // The parts as their fields hold them: 0 when a field is empty,
    // unreadable or negative.
    readonly property real totalCash: F.fnReadAmount(cashField.text, 2, 0)
    readonly property real totalCard: F.fnReadAmount(cardField.text, 2, 0)
    readonly property real totalOther: F.fnReadAmount(otherField.text, 2, 0)
    // What the cash gives beyond the total; none in refund mode or without
    // cash. Rounded before it is compared: the binary sum of the parts may
    // fall a hair short of the cash (0.5 + 0.08 - 0.08), and a change as
    // large as the cash must count as none.
    readonly property real change: {
        if (root.refundMode || root.totalCash === 0)
            return 0
        var value = root.fnRound(root.totalCash + root.totalCard + root.totalOther - root.totalSum)
        return (value < 0 || value >= root.totalCash) ? 0 : value
    }
    property bool otherEnabled: true
    property bool refundMode: false
    property bool prpExternalCheckParamsConfigured: false
    property alias noPrint: boxNoPrint.checked
    property alias elCheckPrintCloudUrl: boxElCheck.checked

    readonly property string prpDefaultOtherLabel: "Иными безн.(F3)"
    property string prpOtherLabel: prpDefaultOtherLabel
    property string prpExternalParamText: ""
    property string prpWarning: ""
    property bool prpCardLocked: false
    property bool prpOtherLocked: false
    readonly property bool prpOkEnabled: Math.abs(root.fnRound(root.totalCash + root.totalCard + root.totalOther
                                                                  - root.change) - root.fnRound(root.totalSum)) < 0.005
    // OK was pressed for this opening: it cannot be pressed again.
    property bool prpOkDone: false

    signal dialogResultYes()

    function fnFm() {
        return typeof fm !== "undefined" && fm !== null ? fm : null
    }

    function fnRound(value) {
        return F.fnRoundTo(value, 2)
    }

    function fnRefreshOtherLabel() {
        var model = root.fnFm()
        var name = model !== null ? String(model.getPaymOther()) : ""
        root.prpOtherLabel = name !== "" ? name + " (F3)" : root.prpDefaultOtherLabel
    }

    function fnRefreshExternalParam() {
        var model = root.fnFm()
        root.prpExternalParamText = model !== null ? String(model.getExternalCheckParam()) : ""
    }

    function fnFocusField(field) {
        field.forceActiveFocus()
        numpad.linkTextField = field
    }

    // --- Set and clear buttons ----------------------------------------------

    function fnSetCash() {
        cashField.fnSetValue(Math.max(0, root.fnRound(root.totalSum - root.totalCard - root.totalOther)))
        root.fnFocusField(cashField)
    }

    function fnSetCard() {
        if (root.prpCardLocked)
            return
        cardField.fnSetValue(Math.max(0, root.fnRound(root.totalSum - root.totalCash - root.totalOther + root.change)))
        root.fnFocusField(cardField)
    }

    function fnSetOther() {
        if (root.prpOtherLocked || !root.otherEnabled)
            return
        otherField.fnSetValue(Math.max(0, root.fnRound(root.totalSum - root.totalCash - root.totalCard + root.change)))
        root.fnFocusField(otherField)
    }

    function fnClear(field) {
        field.clear()
        root.fnFocusField(field)
    }

    function fnSwitchOther() {
        if (root.prpOtherLocked || !root.otherEnabled)
            return
        var model = root.fnFm()
        if (model !== null)
            model.switchPaymOther()
        root.fnRefreshOtherLabel()
    }

    function fnSwitchExternalParam() {
        var model = root.fnFm()
        if (model !== null)
            model.switchExternalCheckParam()
        root.fnRefreshExternalParam()
    }

    function fnToggleElCheck() {
        boxElCheck.checked = !boxElCheck.checked
        boxNoPrint.checked = boxElCheck.checked
    }

    // --- OK -----------------------------------------------------------------

    function fnOk() {
        if (!root.prpOkEnabled || root.prpOkDone)
            return
        console.log(root.log_id, "onBtnOkClick cash:", root.totalCash, "card:", root.totalCard, "other:",
                    root.totalOther, "change:", root.change)
        root.prpOkDone = true
        root.close()
        root.dialogResultYes()
    }

    // --- Calls of the check panel -------------------------------------------

    // A card payment already made for the check: the note, the part filled
    // in and locked.
    function fnSetPosData(message, posSum) {
        root.prpWarning = String(message)
        var sum = root.fnRound(Number(posSum) || 0)
        if (sum > 0) {
            cardField.fnSetValue(sum)
            root.prpCardLocked = true
        }
        root.fnFocusField(cashField)
    }

    // A QR payment already made for the check: the note added, the other
    // part filled in and locked, and the QR payment made the other kind.
    function fnSetRtpData(message, rtpSum) {
        var text = String(message)
        root.prpWarning = root.prpWarning === "" ? text : root.prpWarning + " " + text
        var sum = root.fnRound(Number(rtpSum) || 0)
        if (sum > 0) {
            otherField.fnSetValue(sum)
            root.prpOtherLocked = true
            var model = root.fnFm()
            if (model !== null)
                model.setPaymOtherTo("ЗАРН")
            root.fnRefreshOtherLabel()
        }
        root.fnFocusField(cashField)
    }

    function isOtherNowZarn() {
        var model = root.fnFm()
        return model !== null && String(model.getPaymOther()).toUpperCase() === "ЗАРН"
    }

    // --- Keys ---------------------------------------------------------------

    function fnIsCtrl(event) {
        return (event.modifiers & Qt.ControlModifier) !== 0
    }

    // Return or Enter in a money field: OK with Ctrl when it is enabled,
    // otherwise the row's set button.
    function fnFieldReturn(event, setFunction) {
        event.accepted = true
        if (root.fnIsCtrl(event) && root.prpOkEnabled)
            root.fnOk()
        else
            setFunction()
    }

    function fnBoxReturn(event) {
        event.accepted = true
        root.fnOk()
    }

    // The function keys of the money fields and the check boxes. A set or
    // switch key acts only while its button is shown.
    function fnFunctionKey(event) {
        switch (event.key) {
        case Qt.Key_F1:
            root.fnSetCash()
            break
        case Qt.Key_F2:
            if (btnSetCard.visible)
                root.fnSetCard()
            break
        case Qt.Key_F3:
            if (root.fnIsCtrl(event)) {
                if (btnSwitchOther.visible)
                    root.fnSwitchOther()
            } else if ((event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier) {
                if (btnSetOther.visible)
                    root.fnSetOther()
            }
            break
        case Qt.Key_F4:
            boxNoPrint.checked = !boxNoPrint.checked
            break
        case Qt.Key_F5:
            root.fnToggleElCheck()
            break
        default:
            return
        }
        event.accepted = true
    }

    width: 900
    height: 700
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
        root.fnRefreshOtherLabel()
        root.fnRefreshExternalParam()
        root.prpOkDone = false
        root.prpCardLocked = false
        root.prpOtherLocked = false
        root.prpWarning = ""
        boxNoPrint.checked = false
        boxElCheck.checked = false
        cashField.clear()
        cardField.clear()
        otherField.clear()
        numpad.linkTextField = cashField
        var model = root.fnFm()
        root.prpExternalCheckParamsConfigured = model !== null && model.getExternalCheckParamsConfigured()
    }
    onOpened: root.fnFocusField(cashField)

    component RowLabel: OText {
        width: 240
        height: 44
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    component ReadOnlyValue: Rectangle {
        property alias text: valueText.text
        width: 170
        height: 44
        radius: 4
        color: "#DDDDDD"
        Text {
            id: valueText
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 4
        }
    }

    component MoneyField: DecimalField {
        id: moneyField
        width: 170
        height: 44
        prpBottom: 0.01
        prpTop: 9999
        prpDecimals: 2
        // Typed, by the pad or written by the form.
        onTextChanged: numpad.linkTextField = moneyField
        onActiveFocusChanged: {
            if (activeFocus)
                numpad.linkTextField = moneyField
        }
        Keys.onPressed: function(event) { root.fnFunctionKey(event) }
        TapHandler {
            onTapped: numpad.linkTextField = moneyField
        }
    }

    component OptionBox: CheckBox {
        height: 44
        font.pixelSize: 20
        palette.windowText: "white"
        Keys.onReturnPressed: function(event) { root.fnBoxReturn(event) }
        Keys.onEnterPressed: function(event) { root.fnBoxReturn(event) }
        Keys.onPressed: function(event) { root.fnFunctionKey(event) }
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
            text: root.refundMode ? "Сумма возврата денежных средств" : "Оплата чека"
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Column {
            id: rows
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 20
            width: 580
            spacing: 6

            Row {
                spacing: 10
                RowLabel { text: "Общая сумма" }
                ReadOnlyValue {
                    objectName: "totalText"
                    text: F.ftmt(root.totalSum)
                }
            }

            Row {
                objectName: "rowCash"
                spacing: 10
                RowLabel { text: "Наличными (F1)" }
                MoneyField {
                    id: cashField
                    objectName: "cashField"
                    KeyNavigation.tab: cardField.enabled ? cardField : boxNoPrint
                    Keys.onReturnPressed: function(event) { root.fnFieldReturn(event, root.fnSetCash) }
                    Keys.onEnterPressed: function(event) { root.fnFieldReturn(event, root.fnSetCash) }
                }
                Row {
                    spacing: 6
                    BtnSmall {
                        objectName: "btnClearCash"
                        imgsrc: Buttons.imgCross
                        onClicked: root.fnClear(cashField)
                    }
                    BtnSmall {
                        objectName: "btnSetCash"
                        imgsrc: Buttons.imgOk
                        onClicked: root.fnSetCash()
                    }
                }
            }

            Row {
                objectName: "rowCard"
                spacing: 10
                RowLabel { text: "Банк.карта (F2)" }
                MoneyField {
                    id: cardField
                    objectName: "cardField"
                    enabled: !root.prpCardLocked
                    KeyNavigation.tab: otherField.enabled && otherField.visible ? otherField : boxNoPrint
                    Keys.onReturnPressed: function(event) { root.fnFieldReturn(event, root.fnSetCard) }
                    Keys.onEnterPressed: function(event) { root.fnFieldReturn(event, root.fnSetCard) }
                }
                Row {
                    spacing: 6
                    BtnSmall {
                        objectName: "btnClearCard"
                        imgsrc: Buttons.imgCross
                        visible: !root.prpCardLocked
                        onClicked: root.fnClear(cardField)
                    }
                    BtnSmall {
                        id: btnSetCard
                        objectName: "btnSetCard"
                        imgsrc: Buttons.imgOk
                        visible: !root.prpCardLocked
                        onClicked: root.fnSetCard()
                    }
                }
            }

            Row {
                objectName: "rowOther"
                spacing: 10
                visible: root.otherEnabled
                RowLabel {
                    objectName: "otherLabel"
                    text: root.prpOtherLabel
                }
                MoneyField {
                    id: otherField
                    objectName: "otherField"
                    enabled: !root.prpOtherLocked
                    KeyNavigation.tab: boxNoPrint
                    Keys.onReturnPressed: function(event) { root.fnFieldReturn(event, root.fnSetOther) }
                    Keys.onEnterPressed: function(event) { root.fnFieldReturn(event, root.fnSetOther) }
                }
                Row {
                    spacing: 6
                    BtnSmall {
                        objectName: "btnClearOther"
                        imgsrc: Buttons.imgCross
                        visible: !root.prpOtherLocked
                        onClicked: root.fnClear(otherField)
                    }
                    BtnSmall {
                        id: btnSetOther
                        objectName: "btnSetOther"
                        imgsrc: Buttons.imgOk
                        visible: !root.prpOtherLocked && root.otherEnabled
                        onClicked: root.fnSetOther()
                    }
                    BtnSmall {
                        id: btnSwitchOther
                        objectName: "btnSwitchOther"
                        imgsrc: Buttons.btnData_exchange
                        visible: !root.prpOtherLocked && root.otherEnabled
                        onClicked: root.fnSwitchOther()
                    }
                }
            }

            Row {
                objectName: "rowChange"
                spacing: 10
                visible: !root.refundMode
                RowLabel { text: "Сдача" }
                ReadOnlyValue {
                    objectName: "changeText"
                    text: F.ftmt(root.change)
                }
            }

            OptionBox {
                id: boxNoPrint
                objectName: "boxNoPrint"
                text: "Не печатать (F4)"
                KeyNavigation.tab: boxElCheck
            }

            OptionBox {
                id: boxElCheck
                objectName: "boxElCheck"
                text: "Ярлык эл.чека (F5)"
                KeyNavigation.tab: btnOk.enabled ? btnOk : btnCancel
                onToggled: boxNoPrint.checked = boxElCheck.checked
            }

            Row {
                objectName: "rowExternalParam"
                spacing: 10
                visible: root.prpExternalCheckParamsConfigured
                RowLabel { text: "Доп.параметр" }
                ReadOnlyValue {
                    objectName: "externalParamText"
                    text: root.prpExternalParamText
                }
                BtnSmall {
                    objectName: "btnSwitchExternalParam"
                    imgsrc: Buttons.btnData_exchange
                    onClicked: root.fnSwitchExternalParam()
                }
            }
        }

        Text {
            id: warningText
            objectName: "warningText"
            anchors.top: rows.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: numpad.left
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            visible: text !== ""
            text: root.prpWarning
            textFormat: Text.PlainText
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            color: "yellow"
            font.pixelSize: 16
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: titleText.bottom
            anchors.topMargin: 80
            anchors.right: parent.right
            anchors.rightMargin: 30
            linkTextField: cashField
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
                KeyNavigation.tab: cashField
                onClicked: root.close()
            }
            SButton {
                id: btnOk
                objectName: "btnOk"
                text: root.refundMode ? "Возврат" : "Оплатить"
                enabled: root.prpOkEnabled && !root.prpOkDone
                KeyNavigation.tab: btnCancel
                onClicked: root.fnOk()
            }
        }
    }
}
