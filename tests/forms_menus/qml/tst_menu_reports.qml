import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// The cash-operations menu against the real fiscal model on the fiscal
// stand-in, the data store and the bank terminal stand-in library: each
// operation chosen by keys, its questions answered by keys and clicks, and
// its effect checked where it lands (requests to the register, documents
// stored in "CashDocuments", requests to the terminal library).
FormTestCase {
    id: tc
    name: "MenuReports"

    MenuReports {
        id: menu
    }

    SignalSpy {
        id: refundSpy
        target: menu
        signalName: "refundCall"
    }

    // Looks at the overlay while a fiscal call waits for the register.
    Timer {
        id: overlayProbe
        property bool seen: false
        property string seenText: ""
        interval: 100
        onTriggered: {
            var progress = tc.fnForm("progress")
            seen = progress.visible
            seenText = progress.text
        }
    }

    readonly property var popupNames: ["menuList", "ynOpenCheck", "ynCashIn", "ynControlTape", "ynRollback",
        "ynPrintLast", "fmMoneyOrder", "fmIssuing", "fmElCheckOption", "fmNumberCheck", "fmNumberZ",
        "listIssuing", "listRollback", "fmReport", "fmError", "tooltip"]

    function fnForm(name) {
        var form = findChild(menu, name)
        verify(form !== null, "form " + name)
        return form
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.clearPosFaults())
        verify(testSetup.setTerminal({}))
        modelCheck.reset()
        menu.isPosTerminalInstalled = true
        menu.closeShiftAfterWithdrawal = false
        refundSpy.clear()
    }

    function fnTearDown() {
        for (var i = 0; i < popupNames.length; ++i) {
            var form = findChild(menu, popupNames[i])
            if (form !== null && form.visible)
                form.close()
        }
        fnForm("tooltip").text = ""
        fnForm("fmError").errorText = ""
        verify(!fnForm("progress").visible, "overlay hidden after the operation")
    }

    // Opens the menu and chooses a row by keys.
    function fnChoose(row) {
        menu.run()
        var list = menu.prpMenu
        tryCompare(list, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        compare(list.currentIndex, row)
        keyClick(Qt.Key_Return)
        tryCompare(list, "visible", false)
    }

    // Answers an open yes/no box: "Да" by Return on the focused button,
    // "Нет" by a click.
    function fnAnswer(box, yes) {
        tryCompare(box, "opened", true)
        var btnYes = findChild(box, "btnYes")
        tryCompare(btnYes, "activeFocus", true)
        if (yes)
            keyClick(Qt.Key_Return)
        else
            fnClick(findChild(box, "btnNo"))
        tryCompare(box, "visible", false)
    }

    function fnTooltip(text) {
        var tooltip = fnForm("tooltip")
        tryCompare(tooltip, "opened", true)
        compare(tooltip.text, text)
    }

    function fnNoTooltip() {
        compare(fnForm("tooltip").opened, false)
        compare(fnForm("tooltip").text, "")
    }

    // Types an amount into the open money-order form in place of what it
    // shows.
    function fnTypeSum(form, text) {
        tryCompare(form, "opened", true)
        var field = findChild(form, "sumField")
        tryCompare(field, "activeFocus", true)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        fnType(text)
        compare(field.text, text)
    }

    // The register dates its documents to the second, and the newest check of
    // the shift is found by that date: a check for an annulment test is
    // registered in a second of its own.
    function fnNextSecond() {
        var second = Math.floor(Date.now() / 1000)
        while (Math.floor(Date.now() / 1000) === second)
            wait(20)
    }

    // A failure the test provokes on purpose: the fiscal driver logs it at
    // critical level, which is no warning of the forms.
    function fnAllowDriverError(pattern) {
        formTest.allowWarning(pattern)
    }

    function fnCount(method) {
        return testSetup.posRequests(method).length
    }

    function fnLast(list) {
        verify(list.length > 0, "a request or document")
        return list[list.length - 1]
    }

    // --- The menu itself ----------------------------------------------------

    function test_aNotAuthed() {
        testSetup.lock()
        menu.run()
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(menu.prpMenu.visible, false)
        fnShot("not-authed")
    }

    function test_rows_data() {
        return [
            { tag: "0", text: "Открытие смены", opTag: 0 },
            { tag: "1", text: "Закрытие смены (Z-отчет)", opTag: 1 },
            { tag: "2", text: "X-отчет (на печать)", opTag: 2 },
            { tag: "3", text: "X-отчет (на экран)", opTag: 3 },
            { tag: "4", text: "Контрольная лента (на печать)", opTag: 4 },
            { tag: "5", text: "Внесение наличных", opTag: 5 },
            { tag: "6", text: "Открыть денежный ящик", opTag: 14 },
            { tag: "7", text: "Изъятие наличных", opTag: 6 },
            { tag: "8", text: "Выдача наличных владельцам б.к.", opTag: 7 },
            { tag: "9", text: "Аннулирование платежного документа", opTag: 8 },
            { tag: "10", text: "Копия документа", opTag: 9 },
            { tag: "11", text: "Копия Z-отчета", opTag: 10 },
            { tag: "12", text: "Копия последнего документа", opTag: 11 },
            { tag: "13", text: "Возврат средств платежа", opTag: 12 },
            { tag: "14", text: "Информация о кассовой системе", opTag: 13 }
        ]
    }

    function test_rows(data) {
        var model = menu.prpMenu.model
        compare(model.count, 15)
        var row = Number(data.tag)
        compare(model.get(row).fldText, data.text)
        compare(model.get(row).tag, data.opTag)
    }

    function test_listSize() {
        menu.run()
        var list = menu.prpMenu
        tryCompare(list, "opened", true)
        compare(list.title, "Меню кассовых операций")
        fuzzyCompare(list.height, menu.height * 0.9, 0.5)
        compare(list.currentIndex, 0)
        list.close()
    }

    // --- Shift --------------------------------------------------------------

    function test_openShift() {
        verify(testSetup.closeShift())
        verify(!testSetup.shiftOpened())
        // The register takes its time: the overlay is up meanwhile.
        verify(testSetup.queuePosFault({ Kind: "delay", Method: "openshift", Ms: 400 }))
        overlayProbe.seen = false
        overlayProbe.start()
        fnChoose(0)
        verify(overlayProbe.seen, "overlay shown during the call")
        compare(overlayProbe.seenText, "Работа с программной кассой...")
        verify(testSetup.shiftOpened())
        fnTooltip("Смена была успешно открыта")
        fnShot("shift-opened")
    }

    function test_openShiftRefused() {
        verify(testSetup.openShift())
        // A shift that is open already: the register refuses, no tooltip.
        fnAllowDriverError("openshift")
        var before = fnCount("openshift")
        fnChoose(0)
        compare(fnCount("openshift"), before + 1)
        verify(fm.lastError !== "", "the register's refusal is the model's error")
        fnNoTooltip()
    }

    // Cash in the drawer at the closing: withdrawn first (the whole cash is
    // proposed), then the shift and the bank day are closed.
    function test_closeShiftWithCash() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(150.25))
        var closings = fnCount("closeshift")
        var terminalCalls = testSetup.terminalRequests().length
        var shifts = testSetup.storedDocuments("CashShift").length

        fnChoose(1)
        var question = fnForm("ynCashIn")
        compare(question.text, "В кассе имеются наличные. Выполнить операцию изъятия перед закрытием смены?")
        fnShot("cash-question")
        fnAnswer(question, true)
        verify(menu.closeShiftAfterWithdrawal)

        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        compare(form.isDeposit, false)
        compare(form.issuing, false)
        compare(findChild(form, "title").text, "Изъятие наличных")
        compare(findChild(form, "sumField").text, "150.25")
        verify(findChild(form, "btnApply").enabled)
        fnShot("withdrawal-proposed")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)

        var order = fnLast(testSetup.posRequests("moneyOrder"))
        compare(order.TotalSum, 150.25)
        compare(order.IsDeposit, false)
        var stored = fnLast(testSetup.storedDocuments("MoneyOrder"))
        compare(stored.TotalSum, 150.25)
        compare(stored.IsDeposit, false)

        compare(fnCount("closeshift"), closings + 1)
        verify(!testSetup.shiftOpened())
        compare(testSetup.storedDocuments("CashShift").length, shifts + 1)
        fnTooltip("Смена была закрыта")
        var terminal = testSetup.terminalRequests()
        compare(terminal.length, terminalCalls + 1)
        verify(terminal[terminal.length - 1].indexOf("<OperationType>CloseDay</OperationType>") >= 0,
               terminal[terminal.length - 1])
        compare(menu.closeShiftAfterWithdrawal, false)
    }

    // The withdrawal form of the closing cancelled: the shift stays open,
    // and a later deposit does not close it.
    function test_closeShiftWithdrawalCancelled() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(40))
        var closings = fnCount("closeshift")
        fnChoose(1)
        fnAnswer(fnForm("ynCashIn"), true)
        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        verify(menu.closeShiftAfterWithdrawal)
        keyClick(Qt.Key_Escape)
        tryCompare(form, "visible", false)
        compare(menu.closeShiftAfterWithdrawal, false)
        verify(testSetup.shiftOpened())

        fnChoose(5)
        fnTypeSum(form, "10")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnLast(testSetup.posRequests("moneyOrder")).IsDeposit, true)
        fnTooltip("Внесение выполнено")
        compare(fnCount("closeshift"), closings)
        verify(testSetup.shiftOpened())
        compare(testSetup.cash(), 50)
    }

    function test_closeShiftWithdrawalRefused() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(40))
        var closings = fnCount("closeshift")
        fnChoose(1)
        fnAnswer(fnForm("ynCashIn"), true)
        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        fnAllowDriverError("moneyOrder")
        verify(testSetup.queuePosFault({ Kind: "status", Method: "moneyOrder", Status: 4,
                                         Error: "Недостаточно наличных" }))
        fnClick(findChild(form, "btnApply"))
        tryCompare(form, "visible", false)
        compare(menu.closeShiftAfterWithdrawal, false)
        compare(fnCount("closeshift"), closings)
        verify(testSetup.shiftOpened())
        fnNoTooltip()
    }

    function test_closeShiftKeepCash() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(40))
        var closings = fnCount("closeshift")
        fnChoose(1)
        fnAnswer(fnForm("ynCashIn"), false)
        compare(fnForm("fmMoneyOrder").visible, false)
        compare(menu.closeShiftAfterWithdrawal, false)
        compare(fnCount("closeshift"), closings)
        verify(testSetup.shiftOpened())
    }

    function test_closeShiftOpenCheck_data() {
        return [
            { tag: "open check with lines, yes", open: true, lines: 2, asked: true, yes: true, closed: true },
            { tag: "open check with lines, no", open: true, lines: 1, asked: true, yes: false, closed: false },
            { tag: "open check without lines", open: true, lines: 0, asked: false, closed: true },
            { tag: "no open check", open: false, lines: 3, asked: false, closed: true }
        ]
    }

    function test_closeShiftOpenCheck(data) {
        verify(testSetup.openShift())
        verify(testSetup.setCash(0))
        modelCheck.checkOpen = data.open
        modelCheck.linesCount = data.lines
        var infos = fnCount("info")
        fnChoose(1)
        var question = fnForm("ynOpenCheck")
        if (data.asked) {
            compare(question.text, "Имеется не закрытый чек. Вы уверены, что хотите закрыть смену?")
            fnAnswer(question, data.yes)
        } else {
            compare(question.visible, false)
        }
        if (!data.closed) {
            // Not even the cash was asked for.
            compare(fnCount("info"), infos)
            verify(testSetup.shiftOpened())
            return
        }
        verify(!testSetup.shiftOpened())
        fnTooltip("Смена была закрыта")
    }

    // Mended: a failed reading of the cash is shown as an error and is
    // never taken as cash; no withdrawal is proposed, the shift stays open.
    function test_closeShiftCashNotRead() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(30))
        var closings = fnCount("closeshift")
        var serviceText = "<b>Нет связи</b> со СКНО <img src=\"x.png\">"
        fnAllowDriverError("info")
        verify(testSetup.queuePosFault({ Kind: "status", Method: "info", Status: 7, Error: serviceText }))
        fnChoose(1)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        verify(error.errorText.indexOf("Не удалось получить сумму наличных в кассе") === 0, error.errorText)
        verify(error.errorText.indexOf(serviceText) > 0, error.errorText)
        // The service's text is shown as the plain text it is.
        var message = findChild(error, "errorMessage")
        compare(message.textFormat, Text.PlainText)
        compare(message.text, error.errorText)
        fnShot("cash-not-read")
        compare(fnForm("ynCashIn").visible, false)
        compare(fnForm("fmMoneyOrder").visible, false)
        compare(menu.closeShiftAfterWithdrawal, false)
        compare(fnCount("closeshift"), closings)
        verify(testSetup.shiftOpened())
    }

    function test_cashNotReadForMoneyOrder_data() {
        return [
            { tag: "deposit", row: 5, form: "fmMoneyOrder" },
            { tag: "withdrawal", row: 7, form: "fmMoneyOrder" },
            { tag: "cash issue", row: 8, form: "fmIssuing" }
        ]
    }

    function test_cashNotReadForMoneyOrder(data) {
        verify(testSetup.openShift())
        fnAllowDriverError("info")
        verify(testSetup.queuePosFault({ Kind: "http500", Method: "info", Body: "" }))
        fnChoose(data.row)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        verify(error.errorText.indexOf("Не удалось получить сумму наличных в кассе") === 0, error.errorText)
        compare(fnForm(data.form).visible, false)
    }

    // --- Deposit and withdrawal ---------------------------------------------

    function test_depositByNumberPad() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(5))
        fnChoose(5)
        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        compare(form.isDeposit, true)
        compare(findChild(form, "title").text, "Внесение наличных")
        compare(findChild(form, "label").text, "Укажите сумму для Внесение наличных ")
        compare(findChild(form, "sumField").text, "")
        verify(!findChild(form, "btnApply").enabled)
        var keys = ["1", "2", "point", "5"]
        for (var i = 0; i < keys.length; ++i)
            mouseClick(findChild(findChild(form, "numpad"), "numKey_" + keys[i]))
        compare(findChild(form, "sumField").text, "12.5")
        // A deposit is not limited by the cash in the drawer.
        verify(findChild(form, "btnApply").enabled)
        fnShot("deposit")
        fnClick(findChild(form, "btnApply"))
        tryCompare(form, "visible", false)
        var order = fnLast(testSetup.posRequests("moneyOrder"))
        compare(order.TotalSum, 12.5)
        compare(order.IsDeposit, true)
        var stored = fnLast(testSetup.storedDocuments("MoneyOrder"))
        compare(stored.TotalSum, 12.5)
        compare(stored.IsDeposit, true)
        verify(stored.Number !== undefined && stored.Number !== "", "registered number stored")
        compare(testSetup.cash(), 17.5)
        fnTooltip("Внесение выполнено")
    }

    function test_withdrawalLimitedByCash() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(20))
        var orders = fnCount("moneyOrder")
        fnChoose(7)
        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        compare(findChild(form, "label").text, "Укажите сумму для Изъятие наличных , но не более 20.00")
        compare(findChild(form, "sumField").text, "20.00")
        fnTypeSum(form, "20.01")
        verify(!findChild(form, "btnApply").enabled)
        keyClick(Qt.Key_Return)
        verify(form.opened, "Return does nothing while the sum is too large")
        fnTypeSum(form, "19.99")
        verify(findChild(form, "btnApply").enabled)
        keyClick(Qt.Key_Enter)
        tryCompare(form, "visible", false)
        compare(fnCount("moneyOrder"), orders + 1)
        compare(fnLast(testSetup.posRequests("moneyOrder")).TotalSum, 19.99)
        compare(testSetup.cash(), 0.01)
        fnTooltip("Изъятие выполнено")
    }

    // --- Cash issue to bank-card holders ------------------------------------

    function test_issuing_data() {
        return [
            { tag: "through the terminal", terminal: true, row: 0, control: {}, terminalCall: true, registered: true },
            { tag: "issued before", terminal: true, row: 1, control: {}, terminalCall: false, registered: true },
            { tag: "terminal declines", terminal: true, row: 0, control: { ResultCode: 5, ResultText: "Отказ",
                ChequeText: null }, terminalCall: true, registered: false },
            { tag: "no terminal", terminal: false, row: -1, control: {}, terminalCall: false, registered: true }
        ]
    }

    function test_issuing(data) {
        verify(testSetup.openShift())
        verify(testSetup.setCash(100))
        verify(testSetup.setTerminal(data.control))
        menu.isPosTerminalInstalled = data.terminal
        var issues = fnCount("issuingCash")
        var stored = testSetup.storedDocuments("IssuingCash").length
        var terminalCalls = testSetup.terminalRequests().length

        fnChoose(8)
        var form = fnForm("fmIssuing")
        tryCompare(form, "opened", true)
        compare(form.issuing, true)
        compare(findChild(form, "title").text, "Выдача наличных владельцам б.к.")
        compare(findChild(form, "sumField").text, "")
        fnTypeSum(form, "100.01")
        verify(!findChild(form, "btnApply").enabled, "not more than the cash in the drawer")
        fnTypeSum(form, "15")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)

        var list = fnForm("listIssuing")
        if (data.terminal) {
            tryCompare(list, "opened", true)
            compare(list.title, "Выдача наличных владельцам карт через POS терминал")
            compare(list.model.get(0).fldText, "Провести выдачу через POS терминал")
            compare(list.model.get(1).fldText, "Продолжить оформление без POS выдачи (была ранее)")
            fnShot("issuing-choice-" + data.row)
            for (var i = 0; i < data.row; ++i)
                keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(list, "visible", false)
        } else {
            compare(list.visible, false)
        }

        var terminal = testSetup.terminalRequests()
        if (data.terminalCall) {
            compare(terminal.length, terminalCalls + 1)
            var request = terminal[terminal.length - 1]
            verify(request.indexOf("<OperationType>Cash</OperationType>") >= 0, request)
            verify(request.indexOf("<Amount>1500</Amount>") >= 0, request)
        } else {
            compare(terminal.length, terminalCalls)
        }

        if (!data.registered) {
            compare(fnCount("issuingCash"), issues)
            compare(testSetup.storedDocuments("IssuingCash").length, stored)
            fnNoTooltip()
            return
        }
        compare(fnCount("issuingCash"), issues + 1)
        var sent = fnLast(testSetup.posRequests("issuingCash"))
        compare(sent.TotalSum, 15)
        var documents = testSetup.storedDocuments("IssuingCash")
        compare(documents.length, stored + 1)
        var document = fnLast(documents)
        compare(document.TotalSum, 15)
        if (data.terminalCall) {
            verify(plgPosTerminal.getRRN() !== "", "the terminal gave an RRN")
            compare(document.PosRRN, plgPosTerminal.getRRN())
        } else {
            compare(document.PosRRN, "")
        }
        compare(testSetup.cash(), 85)
        fnTooltip("Выдача выполнена")
    }

    // --- Annulment of the last payment document -----------------------------

    function test_rollbackNoDocument() {
        // A fresh shift (opened a second later than any check of the last
        // one) holds no check to annul.
        verify(testSetup.closeShift())
        wait(1100)
        verify(testSetup.openShift())
        fnChoose(9)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Нет чеков, которые можно аннулировать")
        compare(fnForm("ynRollback").visible, false)
    }

    function test_rollback_data() {
        return [
            { tag: "through the terminal", posSum: 10, cardCancelled: false, terminal: true, row: 0, control: {},
              elCheck: true, terminalCall: true, annulled: true },
            { tag: "reversed on the terminal before", posSum: 10, cardCancelled: false, terminal: true, row: 1,
              control: {}, elCheck: false, terminalCall: false, annulled: true },
            { tag: "card part already cancelled", posSum: 6, cardCancelled: true, terminal: true, row: -1,
              control: {}, elCheck: false, terminalCall: false, annulled: true },
            { tag: "terminal declines", posSum: 10, cardCancelled: false, terminal: true, row: 0,
              control: { ResultCode: 3, ResultText: "Отказ", ChequeText: null }, elCheck: false,
              terminalCall: true, annulled: false },
            { tag: "no terminal", posSum: 10, cardCancelled: false, terminal: false, row: -1, control: {},
              elCheck: false, terminalCall: false, annulled: true },
            { tag: "cash check", posSum: 0, cardCancelled: false, terminal: true, row: -1, control: {},
              elCheck: false, terminalCall: false, annulled: true }
        ]
    }

    function test_rollback(data) {
        verify(testSetup.openShift())
        fnNextSecond()
        var posRrn = data.posSum > 0 ? "RRN-" + data.tag.length : ""
        var check = testSetup.registerSaleCheck(10, posRrn, data.posSum, data.posSum > 0 ? "OC-7" : "")
        verify(check.Number !== undefined, "sale check registered")
        if (data.cardCancelled)
            fm.setCheckRollbackPosSumByUID(check.UID)
        verify(testSetup.setTerminal(data.control))
        menu.isPosTerminalInstalled = data.terminal
        var rollbacks = fnCount("rollback")
        var cancellations = testSetup.storedDocuments("Cancellation").length
        var terminalCalls = testSetup.terminalRequests().length

        fnChoose(9)
        var question = fnForm("ynRollback")
        tryCompare(question, "opened", true)
        var expected = new RegExp("^Вы действительно желаете аннулировать платежный документ " + check.Number
                                  + " от \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d на сумму 10\\.00 \\?$")
        verify(expected.test(question.text), question.text)
        compare(menu.oldNumber, check.Number)
        compare(menu.oldUID, check.UID)
        compare(menu.oldPosRRN, posRrn)
        fnShot("rollback-question")
        fnAnswer(question, true)

        var options = fnForm("fmElCheckOption")
        tryCompare(options, "opened", true)
        var boxNoPrint = findChild(options, "boxNoPrint")
        tryCompare(boxNoPrint, "activeFocus", true)
        if (data.elCheck) {
            mouseClick(findChild(options, "boxElCheck"))
            verify(boxNoPrint.checked, "an electronic-check label is never printed")
            fnClick(findChild(options, "btnAccept"))
        } else {
            boxNoPrint.forceActiveFocus()
            keyClick(Qt.Key_Return)
        }
        tryCompare(options, "visible", false)

        var list = fnForm("listRollback")
        if (data.row >= 0) {
            tryCompare(list, "opened", true)
            compare(list.title, "Аннулирование через POS терминал")
            compare(list.model.get(0).fldText, "Провести аннулирование через POS терминал")
            compare(list.model.get(1).fldText, "Продолжить без проведения операции (была ранее)")
            for (var i = 0; i < data.row; ++i)
                keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            tryCompare(list, "visible", false)
        } else {
            compare(list.visible, false)
        }

        var terminal = testSetup.terminalRequests()
        if (data.terminalCall) {
            compare(terminal.length, terminalCalls + 1)
            var request = terminal[terminal.length - 1]
            verify(request.indexOf("<OperationType>Reversal</OperationType>") >= 0, request)
            verify(request.indexOf("<OriginalCode>OC-7</OriginalCode>") >= 0, request)
            verify(request.indexOf("<Amount>") < 0, request)
        } else {
            compare(terminal.length, terminalCalls)
        }

        var storedCheck = null
        var checks = testSetup.storedDocuments("Check")
        for (var c = 0; c < checks.length; ++c) {
            if (checks[c].Signature === check.UID)
                storedCheck = checks[c]
        }
        verify(storedCheck !== null, "the sale check is stored")

        if (!data.annulled) {
            compare(fnCount("rollback"), rollbacks)
            compare(testSetup.storedDocuments("Cancellation").length, cancellations)
            verify(storedCheck.rollback === undefined, "not marked as annulled")
            compare(storedCheck.PosSum, data.posSum)
            fnNoTooltip()
            return
        }
        compare(fnCount("rollback"), rollbacks + 1)
        var sent = fnLast(testSetup.posRequests("rollback"))
        compare(sent.Noprint, data.elCheck)
        compare(sent.ElCheckPrintCloudUrl, data.elCheck)
        var documents = testSetup.storedDocuments("Cancellation")
        compare(documents.length, cancellations + 1)
        var cancellation = fnLast(documents)
        compare(cancellation.CanceledDocNumber, check.Number)
        compare(cancellation.PosRRN, data.terminalCall ? plgPosTerminal.getRRN() : "")
        compare(storedCheck.rollback, true)
        // The card part is recorded as cancelled when it was reversed now or
        // before.
        compare(storedCheck.PosSum, (data.terminalCall || data.cardCancelled) ? -data.posSum : data.posSum)
        fnTooltip("Операция аннулирования успешно завершена.")
    }

    function test_rollbackDeclined() {
        verify(testSetup.openShift())
        fnNextSecond()
        var check = testSetup.registerSaleCheck(4, "", 0, "")
        verify(check.Number !== undefined)
        var rollbacks = fnCount("rollback")
        fnChoose(9)
        fnAnswer(fnForm("ynRollback"), false)
        compare(fnForm("fmElCheckOption").visible, false)
        compare(fnCount("rollback"), rollbacks)
    }

    // --- Reports, tape, copies, drawer --------------------------------------

    function test_xReportPrinted() {
        verify(testSetup.openShift())
        var reports = fnCount("xreport")
        fnChoose(2)
        compare(fnCount("xreport"), reports + 1)
        fnTooltip("Отчет отправлен на печать")
    }

    function test_xReportOnScreen() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(42.5))
        fnChoose(3)
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        compare(report.title, "X-отчет (сменный отчет без гашения)")
        verify(report.text.indexOf("Наличных в кассе") >= 0, report.text)
        verify(report.text.indexOf("42.50") >= 0, report.text)
        // The fiscal driver lays the report out in rich text.
        compare(findChild(report, "reportText").textFormat, Text.RichText)
        fnShot("x-report")
    }

    function test_xReportOnScreenEmpty() {
        verify(testSetup.openShift())
        fnAllowDriverError("xreport")
        verify(testSetup.queuePosFault({ Kind: "status", Method: "xreport", Status: 9, Error: "Ошибка" }))
        fnChoose(3)
        compare(fnForm("fmReport").visible, false)
        fnNoTooltip()
    }

    function test_controlTape_data() {
        return [ { tag: "yes", yes: true }, { tag: "no", yes: false } ]
    }

    function test_controlTape(data) {
        verify(testSetup.openShift())
        var tapes = fnCount("controltape")
        fnChoose(4)
        var question = fnForm("ynControlTape")
        compare(question.text,
                "Распечатать контрольную ленту? Операция может вызвать существенный расход чековой ленты.")
        fnAnswer(question, data.yes)
        compare(fnCount("controltape"), tapes + (data.yes ? 1 : 0))
        if (data.yes)
            fnTooltip("Контрольная лента распечатана")
        else
            fnNoTooltip()
    }

    function test_copyOfCheck() {
        verify(testSetup.openShift())
        var check = testSetup.registerSaleCheck(3, "", 0, "")
        verify(check.Number !== undefined)
        fnChoose(10)
        var form = fnForm("fmNumberCheck")
        tryCompare(form, "opened", true)
        compare(findChild(form, "text").text, "Укажите номер чека для распечатки копии")
        fnType(String(check.Number))
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnLast(testSetup.posRequests("printCopy")).ChequeNumber, Number(check.Number))
        fnTooltip("Копия чека №" + Number(check.Number) + " была распечатана")
    }

    function test_copyOfShiftReport() {
        verify(testSetup.openShift())
        verify(testSetup.setCash(0))
        verify(testSetup.closeShift())
        var shift = fnLast(testSetup.storedDocuments("CashShift"))
        verify(testSetup.openShift())
        fnChoose(11)
        var form = fnForm("fmNumberZ")
        tryCompare(form, "opened", true)
        compare(findChild(form, "text").text, "Укажите номер сменного отчета для распечатки копии")
        fnType(String(shift.Number))
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnLast(testSetup.posRequests("printCopyZ")).Number, Number(shift.Number))
        fnTooltip("Копия отчета №" + Number(shift.Number) + " была распечатана")
    }

    function test_copyOfUnknownCheck() {
        verify(testSetup.openShift())
        fnChoose(10)
        var form = fnForm("fmNumberCheck")
        tryCompare(form, "opened", true)
        fnAllowDriverError("printCopy")
        fnType("999998")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnLast(testSetup.posRequests("printCopy")).ChequeNumber, 999998)
        fnNoTooltip()
    }

    function test_printLast_data() {
        return [ { tag: "yes", yes: true }, { tag: "no", yes: false } ]
    }

    function test_printLast(data) {
        verify(testSetup.openShift())
        verify(testSetup.registerSaleCheck(2, "", 0, "").Number !== undefined)
        var prints = fnCount("printLast")
        fnChoose(12)
        var question = fnForm("ynPrintLast")
        compare(question.text, "Вывести на печать последний созданный документ?")
        fnAnswer(question, data.yes)
        compare(fnCount("printLast"), prints + (data.yes ? 1 : 0))
        if (data.yes)
            fnTooltip("Последний документ выведен на печать")
        else
            fnNoTooltip()
    }

    function test_openDrawer() {
        var opens = fnCount("openbox")
        fnChoose(6)
        compare(fnCount("openbox"), opens + 1)
        fnNoTooltip()
    }

    function test_refundCall() {
        fnChoose(13)
        compare(refundSpy.count, 1)
        fnNoTooltip()
    }

    function test_registrationInformation() {
        fnChoose(14)
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        compare(report.title, "Информация о кассовой системе")
        verify(report.text.indexOf("Серийный номер СКО") >= 0, report.text)
        fnShot("registration-info")
    }
}
