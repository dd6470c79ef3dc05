import QtQuick
import QtQuick.Controls

import "../components"
import "../components/Functions.js" as F

// The quantity of a goods item: for a line being changed (given a quantity
// above 0, so "Удалить" is offered) or for new goods the check model asks
// about (quantity 0). 800 × 650, centred in its parent. The field starts
// empty; OK emits dialogResultYes() with the quantity in qnt ("Удалить"
// answers -1). Piece goods take whole numbers only; goods sold by weight
// take up to 3 decimals and can be weighed on the scales ("plgScales") when
// those are initialised. The point is the decimal separator whatever the
// system locale.
Popup {
    id: root

    property string log_id: "FMCOUNTQUERY"
    property string name: ""
    property string barcode: ""
    property string price: ""
    property real qnt: 0
    property real oldqnt: 0
    property int index: 0
    property int fractionFlag: 0
    readonly property bool isFraction: fractionFlag === 1
    readonly property int prpDecimals: Math.max(0, Math.min(3, fractionFlag * 3))
    property bool prpDeleteShown: false
    property bool prpScalesUsable: false
    // A weight was asked of the scales and not answered yet.
    property bool prpWeighing: false
    // The OK rule: at most 3 decimals typed, 0 <= qnt <= 1000.
    readonly property bool prpOkEnabled: {
        var text = countField.text
        var point = text.indexOf(".")
        var decimals = point < 0 ? 0 : text.length - point - 1
        return text !== "" && decimals <= 3 && root.qnt >= 0 && root.qnt <= 1000
    }

    signal dialogResultYes()

    function fnReadQnt() {
        var value = F.fnParseNumber(countField.text)
        root.qnt = isNaN(value) ? 0 : F.fnRoundTo(value, 3)
    }

    function fnShowQnt() {
        countField.text = root.qnt === 0 ? "" : String(root.qnt)
        countField.cursorPosition = countField.length
    }

    // The buttons give the key focus back to the field.
    function fnPlusOne() {
        if (root.qnt < 1000)
            root.qnt = F.fnRoundTo(root.qnt + 1, 3)
        root.fnShowQnt()
        countField.forceActiveFocus()
    }

    function fnMinusOne() {
        if (root.qnt > 1)
            root.qnt = F.fnRoundTo(root.qnt - 1, 3)
        root.fnShowQnt()
        countField.forceActiveFocus()
    }

    function fnOk() {
        console.log(log_id, "onBtnOkClick, cnt=", root.qnt)
        root.dialogResultYes()
        root.close()
    }

    function fnTryOk() {
        if (root.prpOkEnabled)
            root.fnOk()
    }

    function fnDelete() {
        if (!btnDelete.visible)
            return
        root.qnt = -1
        root.fnOk()
    }

    // Asks the scales for the weight; the answer arrives as sgnSendWeight. A
    // second press while the answer is awaited asks nothing more.
    function fnWeigh() {
        if (!btnWeigh.visible)
            return
        if (root.prpWeighing) {
            console.log(log_id, "already waiting")
            return
        }
        root.prpWeighing = true
        root.qnt = 0
        countField.clear()
        btnWeigh.setYellowColor()
        console.log(log_id, "getWeight")
        plgScales.getWeight()
    }

    function startIntFocusTimer() {
        focusTimer.restart()
    }

    function setupFocus() {
        countField.forceActiveFocus()
    }

    width: 800
    height: 650
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onAboutToShow: {
        root.prpDeleteShown = root.qnt > 0
        root.prpScalesUsable = typeof plgScales !== "undefined" && plgScales !== null && plgScales.isInitialized()
        root.prpWeighing = false
        btnWeigh.setNormalColor()
        root.qnt = 0
        countField.clear()
    }
    onOpened: root.setupFocus()
    onClosed: root.prpWeighing = false

    Timer {
        id: focusTimer
        interval: 300
        repeat: false
        onTriggered: root.setupFocus()
    }

    Connections {
        target: typeof plgScales !== "undefined" ? plgScales : null
        ignoreUnknownSignals: true
        function onSgnSendWeight(ready, netto, tara) {
            if (!root.visible || !root.prpWeighing)
                return
            root.prpWeighing = false
            console.log(root.log_id, "onSgnSendWeight", ready, netto, tara)
            if (ready) {
                root.qnt = F.fnRoundTo(netto, 3)
                btnWeigh.setNormalColor()
            } else {
                root.qnt = -1
                btnWeigh.setRedColor()
            }
            root.fnShowQnt()
            countField.forceActiveFocus()
        }
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Количество товара"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Grid {
            id: info
            anchors.top: titleText.bottom
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            columns: 2
            columnSpacing: 20
            rowSpacing: 12

            OText {
                text: "Название товара"
            }
            OText {
                objectName: "name"
                width: info.width - 220
                text: root.name
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            OText {
                text: "Код товара"
            }
            OText {
                objectName: "barcode"
                width: info.width - 220
                text: root.barcode
                elide: Text.ElideRight
            }
            OText {
                text: "Цена"
            }
            OText {
                objectName: "price"
                text: root.price
                font.bold: true
            }
        }

        Column {
            anchors.top: info.bottom
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 30
            spacing: 20

            OText {
                text: "Количество"
            }
            DecimalField {
                id: countField
                objectName: "countField"
                width: 300
                height: 50
                prpBottom: 0.001
                prpTop: 9999
                prpDecimals: root.prpDecimals
                onTextChanged: root.fnReadQnt()
                KeyNavigation.tab: btnOk.enabled ? btnOk : btnCancel
                Keys.onPressed: function(event) {
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        event.accepted = true
                        root.fnTryOk()
                    } else if (event.text === "." && root.prpDecimals === 0) {
                        // Piece goods: whole numbers only.
                        event.accepted = true
                    } else if (event.text === "+") {
                        event.accepted = true
                        root.fnPlusOne()
                    } else if (event.text === "-") {
                        event.accepted = true
                        root.fnMinusOne()
                    } else if (event.key === Qt.Key_Delete && btnDelete.visible) {
                        event.accepted = true
                        root.fnDelete()
                    } else if (event.key === Qt.Key_F7 && btnWeigh.visible) {
                        event.accepted = true
                        root.fnWeigh()
                    }
                }
            }

            Row {
                spacing: 20

                SButton {
                    objectName: "btnPlus"
                    text: "+1"
                    onClicked: root.fnPlusOne()
                }
                SButton {
                    objectName: "btnMinus"
                    text: "-1"
                    onClicked: root.fnMinusOne()
                }
            }

            SButton {
                id: btnWeigh
                objectName: "btnWeigh"
                width: 220
                text: "Взвесить (F7)"
                visible: root.isFraction && root.prpScalesUsable
                onClicked: root.fnWeigh()
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: info.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 40
            linkTextField: countField
            integerMode: root.prpDecimals === 0
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnOk
                objectName: "btnOk"
                text: "OK"
                enabled: root.prpOkEnabled
                KeyNavigation.tab: btnCancel
                onClicked: root.fnOk()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: btnDelete.visible ? btnDelete : countField
                onClicked: root.close()
            }
            SButton {
                id: btnDelete
                objectName: "btnDelete"
                text: "Удалить"
                visible: root.prpDeleteShown
                KeyNavigation.tab: countField
                onClicked: root.fnDelete()
            }
        }
    }
}
