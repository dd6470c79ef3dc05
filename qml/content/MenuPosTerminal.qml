import QtQuick
import QtQuick.Controls

import "forms"
import "components/Strings.js" as Str

// The bank terminal menu (F10): day close, synchronisation, balance, day
// reports, reversal of the last operation and a receipt copy, each one call
// of the bank terminal module ("plgPosTerminal"). The menu also shows the
// module's own feedback, whoever started the operation (this menu, the
// cash-operations menu or the payment form): its errors, its receipts in a
// report form and its short notices in a tooltip at the left edge.
//
// Receipts and result texts come from the terminal: they are shown as plain
// text, never interpreted as markup.
Item {
    id: root

    property string log_id: "QMENU_POS   "
    readonly property alias prpMenu: menuList

    // Reports shorter than this many characters get the short form.
    readonly property int prpShortReportLength: 200
    // An operation of this menu runs: the module keeps the window alive
    // while it waits for the terminal, and the menu starts nothing more.
    property bool prpBusy: false

    function fnIsAuthed() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    // The bank terminal module, or null when it is missing or not configured.
    function fnTerminal() {
        return typeof plgPosTerminal !== "undefined" && plgPosTerminal !== null && plgPosTerminal.isInitialized()
                ? plgPosTerminal : null
    }

    function run() {
        if (root.prpBusy) {
            console.log(root.log_id, "a terminal operation runs, menu not shown")
            return
        }
        if (!root.fnIsAuthed()) {
            console.log(root.log_id, "Cashier is not authed")
            fnShowError(Str.errNoCashier)
            return
        }
        console.log(root.log_id, "mainMenu - show")
        menuList.open()
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // Shows a report of the terminal: the short form for a short text, the
    // tall one otherwise.
    function fnShowReport(title, text) {
        fmReport.title = title
        fmReport.text = text
        fmReport.heightScale = text.length < root.prpShortReportLength ? 0.3 : 0.9
        fmReport.open()
    }

    function fnRunSelected(row) {
        console.log(root.log_id, "OK pressed, selected ", row)
        var terminal = root.fnTerminal()
        if (terminal === null) {
            console.log(root.log_id, "plgPosTerminal is not installed")
            return
        }
        switch (row) {
        case 0: fnRunOperation(function() { terminal.closeBankDay() }); break
        case 1: fnRunOperation(function() { terminal.syncTerminal() }); break
        case 2: fnRunOperation(function() { terminal.balance() }); break
        case 3: fnRunOperation(function() { terminal.dayReport() }); break
        case 4: fnRunOperation(function() { terminal.dayReportDetail() }); break
        case 5: fnRunOperation(function() { terminal.reverseLast() }); break
        case 6: fmNumberCopy.open(); break
        default: console.log(root.log_id, "unknown row", row)
        }
    }

    // Runs one terminal operation; it returns when the terminal has answered.
    function fnRunOperation(call) {
        if (root.prpBusy)
            return
        root.prpBusy = true
        try {
            call()
        } finally {
            root.prpBusy = false
        }
    }

    function fnPrintCopy(number) {
        var terminal = root.fnTerminal()
        if (terminal === null) {
            console.log(root.log_id, "plgPosTerminal is not installed")
            return
        }
        fnRunOperation(function() { terminal.printCopy(number) })
    }

    anchors.fill: parent

    Connections {
        target: typeof plgPosTerminal !== "undefined" ? plgPosTerminal : null
        ignoreUnknownSignals: true
        function onSgnShowError(text) {
            console.log(root.log_id, "onSgnShowError: " + text)
            root.fnShowError("Банковский POS терминал:\n\n" + text)
        }
        function onSgnShowReport(title, text) {
            console.log(root.log_id, "onSgnShowReport: " + title)
            root.fnShowReport("Банковский POS терминал", title + "\n" + text)
        }
        function onSgnShowTooltip(text) {
            console.log(root.log_id, "onSgnShowTooltip: " + text)
            tooltip.showTooltip(text)
        }
    }

    ListModel {
        id: menuModel
        ListElement { fldText: "Закрыть банковский день"; fldValue: "" }
        ListElement { fldText: "Синхронизация терминала"; fldValue: "" }
        ListElement { fldText: "Баланс по карте"; fldValue: "" }
        ListElement { fldText: "Отчет по текущей смене"; fldValue: "" }
        ListElement { fldText: "Отчет по текущей смене (детальный)"; fldValue: "" }
        ListElement { fldText: "Отмена последней операции"; fldValue: "" }
        ListElement { fldText: "Копия чека"; fldValue: "" }
    }

    FmListBoxSelect {
        id: menuList
        objectName: "menuList"
        title: "Меню операций"
        model: menuModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: root.fnRunSelected(menuList.currentIndex)
    }

    FmQueryNumber {
        id: fmNumberCopy
        objectName: "fmNumberCopy"
        text: "Укажите номер чека POS терминала для распечатки копии, 0 для распечатки последнего чека"
        minNumber: 0
        onDialogResultYes: root.fnPrintCopy(fmNumberCopy.number)
    }

    FmReport {
        id: fmReport
        objectName: "fmReport"
        widthScale: 0.4
        heightScale: 0.3
        textFormat: Text.PlainText
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }

    FmTooltip {
        id: tooltip
        objectName: "tooltip"
        x: 0
    }
}
