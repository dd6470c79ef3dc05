import QtQuick
import QtQuick.Controls

import "../components"
import "../components/ColorsMain.js" as Colors
import "../components/Functions.js" as F

// The add-goods form (F8, senior cashiers): a catalogue item is looked up by
// barcode, price and name through the add-goods module ("plgAddGoods"), or
// typed in anew, then stored in the catalogue, or stored and put into the
// check. db_id is the catalogue id of the loaded item (empty for a new one),
// so a loaded item is changed, never duplicated.
//
// Every showing resets the fields, except the reopening after the table
// choice of several hits (saveSate). Keys: Escape closes, F7 finds, F8
// clears, Return or Enter stores into the check and the catalogue when that
// is allowed (a focused button takes Return itself). The price is read with
// the point as decimal separator whatever the system locale.
Popup {
    id: root

    property string log_id: "FM_ADDGOODS"
    property string db_id: ""
    property real price: F.fnReadAmount(priceField.text, 2, 0)
    property int rating: fnReadRating(ratingField.text)
    property bool saveSate: false
    readonly property int prpMarkType: mark2Box.checked ? 3 : (mark1Box.checked ? 1 : 0)
    readonly property bool prpCanSave: root.price > 0 && nameField.text.trim().length >= 3
                                       && barcodeField.text.trim().length >= 3
    readonly property bool prpModuleInstalled: typeof plgAddGoods !== "undefined" && plgAddGoods !== null
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    // The field the number pad types into.
    property var prpActiveField: barcodeField
    // The table choice of several hits: whether "OK" chose a row.
    property bool prpTableOk: false

    function fnReadRating(text) {
        var value = F.fnParseNumber(text)
        return isNaN(value) ? 0 : Math.round(value)
    }

    function fnClear() {
        nameField.forceActiveFocus()
        barcodeField.clear()
        priceField.clear()
        nameField.clear()
        ratingField.clear()
        root.db_id = ""
        fractionBox.checked = false
        mark1Box.checked = false
        mark2Box.checked = false
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    function fnAssignValuesFromGoods(goods) {
        root.db_id = plgAddGoods.getValueOfField(goods, "id")
        nameField.text = plgAddGoods.getValueOfField(goods, "name")
        barcodeField.text = plgAddGoods.getValueOfField(goods, "barcode")
        priceField.text = plgAddGoods.getValueOfField(goods, "price")
        var ratingText = String(plgAddGoods.getValueOfField(goods, "rating"))
        ratingField.text = ratingText === "0" ? "" : ratingText
        fractionBox.checked = String(plgAddGoods.getValueOfField(goods, "fractionflag")) !== "0"
        var markType = Number(plgAddGoods.getValueOfField(goods, "marktype"))
        mark1Box.checked = markType >= 1
        mark2Box.checked = markType >= 2
        console.log(log_id, "fnAssignValuesFromGoods", root.db_id, nameField.text, barcodeField.text,
                    priceField.text, ratingField.text)
    }

    function fnFindDb() {
        console.log(log_id, "fnFindDb")
        if (!root.prpModuleInstalled)
            return
        var res = plgAddGoods.find(barcodeField.text, priceField.text, nameField.text)
        var msg = plgAddGoods.getLastError()
        if (res === 0) {
            fnShowError(msg)
        } else if (res === 1) {
            console.log(log_id, "fnFindDb - found ONE value")
            fnAssignValuesFromGoods(plgAddGoods.getLastOneGoods())
        } else {
            console.log(log_id, "fnFindDb found many values")
            tableSelect.parent = root.parent
            tableSelect.model = plgAddGoods.model
            root.close()
            tableSelect.open()
        }
    }

    // Back from the table choice: the fields keep what they hold unless a
    // row was chosen.
    function fnReturnFromTable() {
        if (root.prpTableOk && root.prpModuleInstalled) {
            console.log(log_id, "### Selected row: ", tableSelect.selectedRow)
            fnAssignValuesFromGoods(plgAddGoods.model.getValueByIndex(tableSelect.selectedRow))
        }
        root.prpTableOk = false
        root.saveSate = true
        root.open()
    }

    function fnStore(toCheck) {
        if (!root.prpCanSave || !root.prpModuleInstalled)
            return
        plgAddGoods.storeGoods(toCheck, true, root.db_id, barcodeField.text, root.price, nameField.text, root.rating,
                               fractionBox.checked, root.prpMarkType)
        var msg = plgAddGoods.getLastError()
        root.close()
        // A refusal or a failed save is not kept from the cashier.
        if (msg !== "") {
            console.log(log_id, "storeGoods:", msg)
            fnShowError(msg)
        }
    }

    width: 800
    height: 650
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onVisibleChanged: {
        if (!visible)
            return
        if (!root.saveSate)
            fnClear()
        root.saveSate = false
        nameField.forceActiveFocus()
    }
    onOpened: nameField.forceActiveFocus()

    FmTableSelect {
        id: tableSelect
        objectName: "tableSelect"
        title: "Выбор товара"
        onDialogResultYes: root.prpTableOk = true
        onDialogResultNo: root.prpTableOk = false
        onClosed: root.fnReturnFromTable()
    }

    FmError {
        id: fmError
        objectName: "fmError"
        parent: root.parent
        // A search that found nothing leaves the form open: the typing goes
        // on in the field it came from.
        onClosed: {
            if (root.visible)
                root.prpActiveField.forceActiveFocus()
        }
    }

    contentItem: Item {
        Keys.onPressed: function(event) {
            switch (event.key) {
            case Qt.Key_F7:
                event.accepted = true
                root.fnFindDb()
                break
            case Qt.Key_F8:
                event.accepted = true
                root.fnClear()
                break
            case Qt.Key_Return:
            case Qt.Key_Enter:
                event.accepted = true
                if (root.prpCanSave)
                    root.fnStore(true)
                break
            }
        }

        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Добавление/редактирование товара"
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

            OText { text: "Источник" }
            Text {
                objectName: "sourceText"
                width: 260
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: root.db_id === "" ? "НОВЫЙ" : "Изменение справочника"
                color: root.db_id === "" ? "lime" : "yellow"
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.bold: true
            }

            OText { text: "Наименование" }
            TextField {
                id: nameField
                objectName: "nameField"
                width: 260
                height: 50
                font.pixelSize: root.prpFontSize + 4
                selectByMouse: true
                background: ShadowFrame {}
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = nameField
                KeyNavigation.tab: priceField
            }

            OText { text: "Цена" }
            DecimalField {
                id: priceField
                objectName: "priceField"
                width: 260
                height: 50
                prpBottom: 0.01
                prpTop: 99999
                prpDecimals: 2
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = priceField
                KeyNavigation.tab: barcodeField
            }

            OText { text: "Штрихкод" }
            TextField {
                id: barcodeField
                objectName: "barcodeField"
                width: 260
                height: 50
                font.pixelSize: root.prpFontSize + 4
                selectByMouse: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                background: ShadowFrame {}
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = barcodeField
                KeyNavigation.tab: ratingField
            }

            OText { text: "Рейтинг" }
            TextField {
                id: ratingField
                objectName: "ratingField"
                width: 260
                height: 50
                font.pixelSize: root.prpFontSize + 4
                selectByMouse: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: IntValidator { bottom: 1; top: 99999; locale: "C" }
                background: ShadowFrame {}
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = ratingField
                KeyNavigation.tab: fractionBox
            }
        }

        Row {
            id: boxes
            anchors.top: fields.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 30
            spacing: 30

            CheckBox {
                id: fractionBox
                objectName: "fractionBox"
                text: " Весовой"
                font.pixelSize: root.prpFontSize + 4
                KeyNavigation.tab: mark1Box
                contentItem: Text {
                    text: fractionBox.text
                    textFormat: Text.PlainText
                    font: fractionBox.font
                    color: "white"
                    leftPadding: fractionBox.indicator.width + fractionBox.spacing
                    verticalAlignment: Text.AlignVCenter
                }
            }
            CheckBox {
                id: mark1Box
                objectName: "mark1Box"
                text: " МАРК1"
                font.pixelSize: root.prpFontSize + 4
                KeyNavigation.tab: mark2Box
                contentItem: Text {
                    text: mark1Box.text
                    textFormat: Text.PlainText
                    font: mark1Box.font
                    color: "white"
                    leftPadding: mark1Box.indicator.width + mark1Box.spacing
                    verticalAlignment: Text.AlignVCenter
                }
            }
            CheckBox {
                id: mark2Box
                objectName: "mark2Box"
                text: " МАРК2"
                font.pixelSize: root.prpFontSize + 4
                KeyNavigation.tab: btnSaveCheck
                contentItem: Text {
                    text: mark2Box.text
                    textFormat: Text.PlainText
                    font: mark2Box.font
                    color: "white"
                    leftPadding: mark2Box.indicator.width + mark2Box.spacing
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: titleText.bottom
            anchors.topMargin: 30
            anchors.right: parent.right
            anchors.rightMargin: 30
            linkTextField: root.prpActiveField
            integerMode: root.prpActiveField !== priceField
        }

        Row {
            id: searchButtons
            anchors.bottom: saveButtons.top
            anchors.bottomMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 30
            spacing: 30

            SButton {
                id: btnFind
                objectName: "btnFind"
                text: "Найти F7"
                width: 140
                KeyNavigation.tab: btnClear
                onClicked: root.fnFindDb()
            }
            SButton {
                id: btnClear
                objectName: "btnClear"
                text: "Очистить F8"
                width: 140
                KeyNavigation.tab: btnCancel
                onClicked: root.fnClear()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                width: 140
                KeyNavigation.tab: nameField
                onClicked: root.close()
            }
        }

        Row {
            id: saveButtons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 30
            spacing: 30

            SButton {
                id: btnSaveStorage
                objectName: "btnSaveStorage"
                text: "Сохранить в справочник"
                width: 300
                enabled: root.prpCanSave
                KeyNavigation.tab: btnSaveCheck
                onClicked: root.fnStore(false)
            }
            SButton {
                id: btnSaveCheck
                objectName: "btnSaveCheck"
                // The "c" of "cправочн." is the Latin letter.
                text: "Сохранить чек+\u0063правочн."
                width: 300
                enabled: root.prpCanSave
                KeyNavigation.tab: btnFind
                onClicked: root.fnStore(true)
            }
        }
    }
}
