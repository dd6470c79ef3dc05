import QtQuick
import QtQuick.Controls

import "../components"

// The goods search (F7, and the sales-group tiles): barcode, price, name and
// vendor code go to the goods-search module ("plgGoodsSearch"). A single
// scanned hit reaches the check through the module itself; several hits (and
// every hit of a form search) are offered in the table choice "Выбор товара",
// whose "OK" hands the chosen goods item to the check with quantity 0, so
// that the check model applies its own quantity rules.
//
// The fields are emptied and "Штрихкод" takes the focus on every showing;
// Return or Enter in a field presses "Найти", Escape closes. The number pad
// types into the focused field (the point key only for "Цена"). The price
// is read with the point as decimal separator whatever the system locale.
Popup {
    id: root

    property string log_id: "QFM_GSEARCH "
    // The field the number pad types into.
    property var prpActiveField: barcodeField
    // The row chosen in the table, handed on once the table has closed
    // (-1: nothing chosen).
    property int prpChosenRow: -1
    readonly property bool prpModuleInstalled: typeof plgGoodsSearch !== "undefined" && plgGoodsSearch !== null

    function fnClearFields() {
        barcodeField.clear()
        priceField.clear()
        nameField.clear()
        vendorCodeField.clear()
        root.prpActiveField = barcodeField
        barcodeField.forceActiveFocus()
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // The table choice shows the module's goods table over the form's parent.
    function fnPrepareTable() {
        tableSelect.parent = root.parent
        tableSelect.model = plgGoodsSearch.model
    }

    // What a search reported: true, the hits are in the module's table;
    // false, either one item was already sent to the check (no message) or
    // nothing was found (the module's message).
    function fnShowResult(res, msg) {
        root.close()
        if (res) {
            fnPrepareTable()
            tableSelect.open()
        } else if (msg !== "") {
            fnShowError(msg)
        }
    }

    function fnDoFind() {
        if (!root.prpModuleInstalled) {
            console.log(log_id, "fnDoFind: plgGoodsSearch is not installed")
            root.close()
            return
        }
        var res = plgGoodsSearch.find(barcodeField.text, priceField.text, nameField.text, vendorCodeField.text)
        var msg = plgGoodsSearch.getLastError()
        console.log(log_id, "fnDoFind", res)
        fnShowResult(res, msg)
    }

    // The goods of one sales group (a tile of the sales-group panel).
    function fnDoFindBySalesGroup(groupId) {
        if (!root.prpModuleInstalled) {
            console.log(log_id, "fnDoFindBySalesGroup: plgGoodsSearch is not installed")
            return
        }
        var res = plgGoodsSearch.findBySalesGroup(groupId)
        var msg = plgGoodsSearch.getLastError()
        console.log(log_id, "fnDoFindBySalesGroup", groupId, res)
        fnShowResult(res, msg)
    }

    function fnGoodsChosen() {
        var row = root.prpChosenRow
        root.prpChosenRow = -1
        if (row < 0 || !root.prpModuleInstalled)
            return
        var goods = plgGoodsSearch.model.getValueByIndex(row)
        console.log(log_id, "### goodSelected: ", goods)
        plgGoodsSearch.sendDataFound(goods, 0)
    }

    width: 800
    height: 550
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onVisibleChanged: {
        if (visible)
            fnClearFields()
    }
    onOpened: barcodeField.forceActiveFocus()

    // A scan matched several goods: the module's table is offered shortly
    // after, so that the scan's own key handling has ended.
    Connections {
        target: root.prpModuleInstalled ? plgGoodsSearch : null
        function onSgnShowSelectGoodsWindow() {
            console.log(root.log_id, "plgGoodsSearch onSgnShowSelectGoodsWindow")
            root.fnPrepareTable()
            tableOpenTimer.restart()
        }
    }

    Timer {
        id: tableOpenTimer
        interval: 500
        repeat: false
        onTriggered: tableSelect.open()
    }

    FmTableSelect {
        id: tableSelect
        objectName: "tableSelect"
        title: "Выбор товара"
        onDialogResultYes: {
            root.prpChosenRow = tableSelect.selectedRow
            console.log(root.log_id, "### Selected row: ", root.prpChosenRow)
        }
        onDialogResultNo: root.prpChosenRow = -1
        // The key focus goes back to the window first, then the goods go to
        // the check, whose questions (quantity, price) take the focus from
        // there.
        onClosed: {
            if (root.parent)
                root.parent.forceActiveFocus()
            root.fnGoodsChosen()
        }
    }

    FmError {
        id: fmError
        objectName: "fmError"
        parent: root.parent
    }

    contentItem: Item {
        // Return or Enter in any field presses "Найти" (the buttons take
        // their own Return).
        Keys.onReturnPressed: function(event) {
            event.accepted = true
            root.fnDoFind()
        }
        Keys.onEnterPressed: function(event) {
            event.accepted = true
            root.fnDoFind()
        }

        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Поиск товара"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Grid {
            id: fields
            anchors.top: titleText.bottom
            anchors.topMargin: 40
            anchors.left: parent.left
            anchors.leftMargin: 30
            columns: 2
            columnSpacing: 20
            rowSpacing: 25
            verticalItemAlignment: Grid.AlignVCenter

            OText { text: "Штрихкод" }
            TextField {
                id: barcodeField
                objectName: "barcodeField"
                width: 260
                height: 50
                font.pixelSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 4
                selectByMouse: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                background: ShadowFrame {}
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = barcodeField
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
                KeyNavigation.tab: nameField
            }

            OText { text: "Наименование" }
            TextField {
                id: nameField
                objectName: "nameField"
                width: 260
                height: 50
                font.pixelSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 4
                selectByMouse: true
                background: ShadowFrame {}
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = nameField
                KeyNavigation.tab: vendorCodeField
            }

            OText { text: "Артикул" }
            TextField {
                id: vendorCodeField
                objectName: "vendorCodeField"
                width: 260
                height: 50
                font.pixelSize: (typeof appFontSize !== "undefined" ? appFontSize : 12) + 4
                selectByMouse: true
                background: ShadowFrame {}
                onActiveFocusChanged: if (activeFocus) root.prpActiveField = vendorCodeField
                KeyNavigation.tab: btnFind
            }
        }

        Numpad {
            id: numpad
            objectName: "numpad"
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 40
            linkTextField: root.prpActiveField
            integerMode: root.prpActiveField !== priceField
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 30
            spacing: 40

            SButton {
                id: btnFind
                objectName: "btnFind"
                text: "Найти"
                KeyNavigation.tab: btnCancel
                onClicked: root.fnDoFind()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: barcodeField
                onClicked: root.close()
            }
        }
    }
}
