import QtQuick
import QtQuick.Controls

import "forms"
import "components/Strings.js" as Str

// The cash-operations menu (F6): shift, reports, copies, deposits,
// withdrawals, cash issues, annulment of the last payment document and the
// refund of a payment. Every operation is a call into the fiscal model
// ("fm"); card operations that go with a cash issue or an annulment go
// through the bank terminal ("plgPosTerminal") when it is installed. The
// rows carry a tag and the operation is chosen by the tag.
//
// Fiscal calls are synchronous; the long ones run under the overlay
// "Работа с программной кассой...". A call that fails shows no tooltip: the
// fiscal model reports its error itself (status bar).
//
// The cash in the drawer is read before a shift is closed and before a
// deposit, withdrawal or cash issue. A reading that failed (or gave a
// negative amount) is shown as an error and ends the operation: no
// withdrawal, no question and no shift closing is built on it.
Item {
    id: root

    property string log_id: "QMENU_RPRT  "
    // The bank terminal module exists and is initialised (the main window
    // gives its own flag).
    property bool isPosTerminalInstalled: typeof plgPosTerminal !== "undefined" && plgPosTerminal !== null
                                          && plgPosTerminal.isInitialized()

    // The withdrawal that runs was asked for by the shift closing.
    property bool closeShiftAfterWithdrawal: false

    // The document being annulled.
    property string oldNumber: ""
    property string oldPosRRN: ""
    property string oldPosOriginalCode: ""
    property string oldPosition: ""
    property string oldUID: ""
    property real oldPosSum: 0
    property real oldTotalSum: 0

    // The sum of the cash issue being registered.
    property real prpIssueSum: 0

    readonly property alias prpMenu: menuList

    signal refundCall()

    function fnIsAuthed() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    function run() {
        console.log(root.log_id, "mainMenu - show")
        if (!root.fnIsAuthed()) {
            console.log(root.log_id, "Cashier is not authed")
            fnShowError(Str.errNoCashier)
            return
        }
        menuList.open()
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // Runs call() with the overlay shown and returns its result.
    function fnWithOverlay(call) {
        progress.show()
        try {
            return call()
        } finally {
            progress.hide()
        }
    }

    // The cash in the drawer as the register reports it, or -1 when it could
    // not be read: then the cashier has been shown why.
    function fnReadCashIn(withOverlay) {
        var cash = withOverlay ? fnWithOverlay(function() { return fm.getCashIn() }) : fm.getCashIn()
        if (typeof cash !== "number" || !isFinite(cash) || cash < 0) {
            console.log(root.log_id, "cash in the drawer not read:", cash, fm.lastError)
            var text = "Не удалось получить сумму наличных в кассе"
            if (fm.lastError !== "")
                text += ":\n" + fm.lastError
            fnShowError(text)
            return -1
        }
        return cash
    }

    function fnRunTag(tag) {
        switch (tag) {
        case 0: fnOpenShift(); break
        case 1: fnCloseShift(false); break
        case 2: fnXReport(); break
        case 3: fnXReportScreen(); break
        case 4: ynControlTape.open(); break
        case 5: fnMoneyOrder(true); break
        case 6: fnMoneyOrder(false); break
        case 7: fnIssuing(); break
        case 8: fnRollback(); break
        case 9: fmNumberCheck.open(); break
        case 10: fmNumberZ.open(); break
        case 11: ynPrintLast.open(); break
        case 12: root.refundCall(); break
        case 13: fnRegistrationInfo(); break
        case 14: fm.openBox(); break
        default: console.log(root.log_id, "unknown operation tag", tag)
        }
    }

    // --- Shift and reports ------------------------------------------------

    function fnOpenShift() {
        if (fnWithOverlay(function() { return fm.openShift() }))
            tooltip.showTooltip("Смена была успешно открыта")
    }

    // Closes the shift; unless skipOpenCheckTest, an open check with lines
    // is asked about first.
    function fnCloseShift(skipOpenCheckTest) {
        if (!skipOpenCheckTest && typeof modelCheck !== "undefined" && modelCheck !== null
                && modelCheck.getCheckIsOpen() && modelCheck.getLinesCount() > 0) {
            ynOpenCheck.open()
            return
        }
        var cashIn = fnReadCashIn(true)
        if (cashIn < 0)
            return
        if (cashIn !== 0) {
            ynCashIn.open()
            return
        }
        if (fnWithOverlay(function() { return fm.closeShift() })) {
            tooltip.showTooltip("Смена была закрыта")
            if (root.isPosTerminalInstalled)
                plgPosTerminal.closeBankDay()
        }
    }

    function fnXReport() {
        if (fnWithOverlay(function() { return fm.xReport() }))
            tooltip.showTooltip("Отчет отправлен на печать")
    }

    function fnXReportScreen() {
        var text = fnWithOverlay(function() { return fm.xReportScreen() })
        if (text === undefined || text === null || text === "")
            return
        fmReport.title = "X-отчет (сменный отчет без гашения)"
        fmReport.textFormat = Text.RichText
        fmReport.text = text
        fmReport.open()
    }

    function fnRegistrationInfo() {
        fmReport.title = "Информация о кассовой системе"
        fmReport.textFormat = Text.RichText
        fmReport.text = fm.getRegistrationTextInfo()
        fmReport.open()
    }

    // --- Deposit, withdrawal, cash issue ----------------------------------

    function fnMoneyOrder(isDeposit) {
        var cashIn = fnReadCashIn(false)
        if (cashIn < 0) {
            root.closeShiftAfterWithdrawal = false
            return
        }
        fmMoneyOrder.isDeposit = isDeposit
        fmMoneyOrder.issuing = false
        fmMoneyOrder.cashIn = cashIn
        fmMoneyOrder.open()
    }

    function fnMoneyOrderApplied() {
        var isDeposit = fmMoneyOrder.isDeposit
        var sum = fmMoneyOrder.sum
        if (!fnWithOverlay(function() { return fm.moneyOrder(sum, isDeposit) })) {
            root.closeShiftAfterWithdrawal = false
            return
        }
        tooltip.showTooltip(isDeposit ? "Внесение выполнено" : "Изъятие выполнено")
        if (root.closeShiftAfterWithdrawal) {
            // Cleared first: the closing may ask for another withdrawal.
            root.closeShiftAfterWithdrawal = false
            fnCloseShift(true)
        }
    }

    function fnIssuing() {
        var cashIn = fnReadCashIn(false)
        if (cashIn < 0)
            return
        fmIssuing.isDeposit = false
        fmIssuing.issuing = true
        fmIssuing.cashIn = cashIn
        fmIssuing.open()
    }

    function fnIssuingApplied() {
        root.prpIssueSum = fmIssuing.sum
        if (root.isPosTerminalInstalled)
            listIssuing.open()
        else
            fnRegisterIssuing("")
    }

    function fnIssuingChosen(row) {
        console.log(root.log_id, "OK pressed, selected ", row)
        if (row === 0) {
            plgPosTerminal.issuingCash(root.prpIssueSum)
            if (!plgPosTerminal.getResult() || plgPosTerminal.getResultCode() !== 0) {
                console.log(root.log_id, "cash issue refused by the terminal, code", plgPosTerminal.getResultCode())
                return
            }
            fnRegisterIssuing(plgPosTerminal.getRRN())
        } else if (row === 1) {
            fnRegisterIssuing("")
        }
    }

    function fnRegisterIssuing(rrn) {
        var sum = root.prpIssueSum
        if (fnWithOverlay(function() { return fm.issuingCash(sum, rrn) }))
            tooltip.showTooltip("Выдача выполнена")
    }

    // --- Annulment of the last payment document ---------------------------

    function fnRollback() {
        var data = fm.getLastCheckDataAvailForRollback()
        if (data === undefined || data === null || data.Number === undefined || data.Number === null
                || String(data.Number) === "") {
            // The fiscal model has shown why the register cannot annul it.
            if (fm.lastError === "")
                fnShowError("Нет чеков, которые можно аннулировать")
            return
        }
        root.oldNumber = String(data.Number)
        root.oldPosRRN = data.PosRRN === undefined ? "" : String(data.PosRRN)
        root.oldPosOriginalCode = data.OriginalCode === undefined ? "" : String(data.OriginalCode)
        root.oldPosition = data.Position === undefined ? "" : String(data.Position)
        root.oldUID = data.UID === undefined ? "" : String(data.UID)
        root.oldPosSum = Number(data.PosSum) || 0
        root.oldTotalSum = Number(data.TotalSum) || 0
        console.log(root.log_id, "Found check for rollback: ", root.oldNumber, root.oldPosRRN,
                    root.oldPosOriginalCode, root.oldPosSum, root.oldTotalSum, root.oldPosition, root.oldUID)
        ynRollback.text = "Вы действительно желаете аннулировать платежный документ %1 от %2 на сумму %3 ?"
            .arg(root.oldNumber).arg(root.oldPosition).arg(root.oldTotalSum.toFixed(2))
        ynRollback.open()
    }

    function fnRollbackOptionsAccepted() {
        if (root.isPosTerminalInstalled && root.oldPosRRN !== "" && root.oldPosSum > 0)
            listRollback.open()
        else
            fnRegisterRollback("")
    }

    function fnRollbackChosen(row) {
        console.log(root.log_id, "OK pressed, selected ", row)
        if (row === 0) {
            plgPosTerminal.rollback(root.oldPosSum, root.oldPosOriginalCode)
            if (!plgPosTerminal.getResult() || plgPosTerminal.getResultCode() !== 0) {
                console.log(root.log_id, "reversal refused by the terminal, code", plgPosTerminal.getResultCode())
                return
            }
            fm.setCheckRollbackPosSumByUID(root.oldUID)
            fnRegisterRollback(plgPosTerminal.getRRN())
        } else if (row === 1) {
            fnRegisterRollback("")
        }
    }

    function fnRegisterRollback(rrn) {
        var noprint = fmElCheckOption.noprint
        var elCheck = fmElCheckOption.elCheck
        // Success only once the confirmed check is the one annulled and marked.
        if (fnWithOverlay(function() { return fm.rollback(noprint, elCheck, rrn) })
                && fm.setCheckRollbackStateByUID(root.oldUID))
            tooltip.showTooltip("Операция аннулирования успешно завершена.")
    }

    // --- Copies ------------------------------------------------------------

    function fnPrintCopy(number) {
        if (fm.printCopy(number))
            tooltip.showTooltip("Копия чека №" + number + " была распечатана")
    }

    function fnPrintCopyZ(number) {
        if (fm.printCopyZ(number))
            tooltip.showTooltip("Копия отчета №" + number + " была распечатана")
    }

    anchors.fill: parent

    ListModel {
        id: menuModel
        ListElement { fldText: "Открытие смены"; fldValue: ""; tag: 0 }
        ListElement { fldText: "Закрытие смены (Z-отчет)"; fldValue: ""; tag: 1 }
        ListElement { fldText: "X-отчет (на печать)"; fldValue: ""; tag: 2 }
        ListElement { fldText: "X-отчет (на экран)"; fldValue: ""; tag: 3 }
        ListElement { fldText: "Контрольная лента (на печать)"; fldValue: ""; tag: 4 }
        ListElement { fldText: "Внесение наличных"; fldValue: ""; tag: 5 }
        ListElement { fldText: "Открыть денежный ящик"; fldValue: ""; tag: 14 }
        ListElement { fldText: "Изъятие наличных"; fldValue: ""; tag: 6 }
        ListElement { fldText: "Выдача наличных владельцам б.к."; fldValue: ""; tag: 7 }
        ListElement { fldText: "Аннулирование платежного документа"; fldValue: ""; tag: 8 }
        ListElement { fldText: "Копия документа"; fldValue: ""; tag: 9 }
        ListElement { fldText: "Копия Z-отчета"; fldValue: ""; tag: 10 }
        ListElement { fldText: "Копия последнего документа"; fldValue: ""; tag: 11 }
        ListElement { fldText: "Возврат средств платежа"; fldValue: ""; tag: 12 }
        ListElement { fldText: "Информация о кассовой системе"; fldValue: ""; tag: 13 }
    }

    FmListBoxSelect {
        id: menuList
        objectName: "menuList"
        title: "Меню кассовых операций"
        model: menuModel
        onlyText1: true
        hideValues: true
        coeffOfH: 0.9
        onDialogResultYes: {
            var row = menuList.currentIndex
            console.log(root.log_id, "OK pressed, selected ", row)
            if (row >= 0 && row < menuModel.count)
                root.fnRunTag(menuModel.get(row).tag)
        }
    }

    FmMessageBoxYN {
        id: ynOpenCheck
        objectName: "ynOpenCheck"
        text: "Имеется не закрытый чек. Вы уверены, что хотите закрыть смену?"
        onDialogResultYes: root.fnCloseShift(true)
    }

    FmMessageBoxYN {
        id: ynCashIn
        objectName: "ynCashIn"
        text: "В кассе имеются наличные. Выполнить операцию изъятия перед закрытием смены?"
        onDialogResultYes: {
            root.closeShiftAfterWithdrawal = true
            root.fnMoneyOrder(false)
        }
    }

    FmMessageBoxYN {
        id: ynControlTape
        objectName: "ynControlTape"
        text: "Распечатать контрольную ленту? Операция может вызвать существенный расход чековой ленты."
        onDialogResultYes: {
            if (fm.controlTape())
                tooltip.showTooltip("Контрольная лента распечатана")
        }
    }

    FmMessageBoxYN {
        id: ynRollback
        objectName: "ynRollback"
        onDialogResultYes: fmElCheckOption.open()
    }

    FmMessageBoxYN {
        id: ynPrintLast
        objectName: "ynPrintLast"
        text: "Вывести на печать последний созданный документ?"
        onDialogResultYes: {
            if (fm.printLast())
                tooltip.showTooltip("Последний документ выведен на печать")
        }
    }

    // Deposits and withdrawals.
    FmMoneyorder {
        id: fmMoneyOrder
        objectName: "fmMoneyOrder"
        onDialogResultYes: root.fnMoneyOrderApplied()
        // The flag only ever concerns the withdrawal the shift closing opened.
        onClosed: {
            if (!fmMoneyOrder.applied)
                root.closeShiftAfterWithdrawal = false
        }
    }

    // Cash issues to bank-card holders.
    FmMoneyorder {
        id: fmIssuing
        objectName: "fmIssuing"
        onDialogResultYes: root.fnIssuingApplied()
    }

    FmQueryElCheckOption {
        id: fmElCheckOption
        objectName: "fmElCheckOption"
        onDialogResultYes: root.fnRollbackOptionsAccepted()
    }

    FmQueryNumber {
        id: fmNumberCheck
        objectName: "fmNumberCheck"
        text: "Укажите номер чека для распечатки копии"
        minNumber: 1
        maxNumber: 999999
        onDialogResultYes: root.fnPrintCopy(fmNumberCheck.number)
    }

    FmQueryNumber {
        id: fmNumberZ
        objectName: "fmNumberZ"
        text: "Укажите номер сменного отчета для распечатки копии"
        minNumber: 1
        maxNumber: 999999
        onDialogResultYes: root.fnPrintCopyZ(fmNumberZ.number)
    }

    ListModel {
        id: issuingModel
        ListElement { fldText: "Провести выдачу через POS терминал"; fldValue: "" }
        ListElement { fldText: "Продолжить оформление без POS выдачи (была ранее)"; fldValue: "" }
    }

    FmListBoxSelect {
        id: listIssuing
        objectName: "listIssuing"
        title: "Выдача наличных владельцам карт через POS терминал"
        model: issuingModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: root.fnIssuingChosen(listIssuing.currentIndex)
    }

    ListModel {
        id: rollbackModel
        ListElement { fldText: "Провести аннулирование через POS терминал"; fldValue: "" }
        ListElement { fldText: "Продолжить без проведения операции (была ранее)"; fldValue: "" }
    }

    FmListBoxSelect {
        id: listRollback
        objectName: "listRollback"
        title: "Аннулирование через POS терминал"
        model: rollbackModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: root.fnRollbackChosen(listRollback.currentIndex)
    }

    // The X report and the registration information are laid out by the
    // fiscal driver in rich text (line breaks, bold amounts).
    FmReport {
        id: fmReport
        objectName: "fmReport"
        textFormat: Text.RichText
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }

    FmTooltip {
        id: tooltip
        objectName: "tooltip"
    }

    FmProgress {
        id: progress
        objectName: "progress"
        text: "Работа с программной кассой..."
    }
}
