import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// The check panel's pay action and refund against the real check model:
// the payment form, the bank terminal on its stand-in library, the QR
// payment through the QR menu (doRtpPayment answered with the menu's sale,
// as the main window does) and the registration on the fiscal stand-in,
// whose journal shows the documents it recorded.
FormTestCase {
    id: tc
    name: "PaymentFlow"

    // The main area of the window: the parent of the popups and overlays.
    Item {
        id: mainArea
        anchors.fill: parent

        CheckPayment {
            id: payment
            anchors.fill: parent
            formsParent: mainArea
            isPosTerminalInstalled: true
            isZarnIntegrationInstalled: true
            paymentEnabled: true
            checkOpen: true
            onDoRtpPayment: (sum) => zarnMenu.fnDoSale(true, sum)
        }

        MenuZarn {
            id: zarnMenu
        }
    }

    StepDriver {
        id: driver
    }

    readonly property var popupNames: ["fmPayment", "fmRefund", "posSaleList", "zarnSaleList", "posRefundList",
        "paymentError"]

    function fnForm(name) {
        var form = fnFind(payment, name)
        verify(form !== null, "form " + name)
        return form
    }

    function fnSetUp() {
        // Logged by the QR module at every payment after the first.
        formTest.allowWarning("Library Already initialized and loaded")
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.setTerminal({}))
        verify(testSetup.setZarn({}))
        verify(testSetup.clearFaults())
        fm.setPaymOtherTo("ИНОЕ")
        verify(testSetup.newCheck(2.5, 4), "an open check of 10.00")
        payment.totalValue = modelCheck.getTotalValue()
        payment.isPosTerminalInstalled = true
    }

    function fnTearDown() {
        for (var i = 0; i < popupNames.length; ++i) {
            var form = fnFind(payment, popupNames[i])
            if (form !== null && form.visible)
                form.close()
        }
        tryCompare(payment, "busy", false)
        fnForm("tooltip").close()
        fm.setPaymOtherTo("ИНОЕ")
    }

    function fnRegisteredCount() {
        return testSetup.registered().length
    }

    // Opens the payment form with the pay action and fills it: cash typed,
    // card and other typed (the other kind made "ЗАРН" first when asked).
    function fnPay(cash, card, other, zarn) {
        if (zarn)
            fm.setPaymOtherTo("ЗАРН")
        payment.fnOnPayBtnClicked()
        var form = fnForm("fmPayment")
        tryCompare(form, "opened", true)
        tryCompare(fnFind(form, "cashField"), "activeFocus", true)
        compare(form.isOtherNowZarn(), zarn === true)
        var fields = [["cashField", cash], ["cardField", card], ["otherField", other]]
        for (var i = 0; i < fields.length; ++i) {
            if (fields[i][1] === "")
                continue
            fnFind(form, fields[i][0]).forceActiveFocus()
            fnType(fields[i][1])
        }
        compare(fnFind(form, "btnOk").enabled, true, "the parts balance")
        return form
    }

    // Chooses a row of an open choice list.
    function fnChoose(list, row) {
        tryCompare(list, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
    }

    function fnPayments(check) {
        var result = []
        var payments = check.Payments || []
        for (var i = 0; i < payments.length; ++i)
            result.push(payments[i].TypeFlag + ":" + payments[i].Sum + (payments[i].Description
                                                                        ? ":" + payments[i].Description : ""))
        return result
    }

    // The current check was registered as the last document.
    function fnVerifyRegistered(before, refund) {
        var registered = testSetup.registered()
        compare(registered.length, before + 1, "one document registered")
        var last = registered[registered.length - 1]
        var check = testSetup.currentCheck()
        compare(last.Id, check.Id)
        compare(last.Refund, refund)
        compare(check.StatusFlag, 2)
        compare(modelCheck.getCheckIsOpen(), false)
        compare(testSetup.storedCurrentCheck().StatusFlag, 2, "stored as registered")
        return check
    }

    function test_aNotAuthed() {
        testSetup.lock()
        payment.fnOnPayBtnClicked()
        var error = fnForm("paymentError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(fnForm("fmPayment").visible, false)
        waitForRendering(tc)
        fnShot("not-authed")
        error.close()
        payment.fnRefund()
        tryCompare(error, "opened", true)
        compare(fnForm("fmRefund").visible, false)
    }

    // On demo data (no check model, no authentication) the form opens and
    // its OK ends quietly; outside the demo the missing log-in refuses.
    function test_demoWithoutModel() {
        var savedCheck = modelCheck
        var savedAuth = plgAuth
        testSetup.withdraw("modelCheck")
        testSetup.withdraw("plgAuth")
        try {
            payment.demoMode = true
            payment.fnOnPayBtnClicked()
            var form = fnForm("fmPayment")
            tryCompare(form, "opened", true)
            keyClick(Qt.Key_F1)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryCompare(form, "visible", false)
            compare(payment.busy, false)
            payment.demoMode = false
            payment.fnOnPayBtnClicked()
            tryCompare(fnForm("paymentError"), "opened", true)
            compare(form.visible, false)
        } finally {
            payment.demoMode = false
            testSetup.republish("modelCheck", savedCheck)
            testSetup.republish("plgAuth", savedAuth)
        }
    }

    // Cash with change: the overlay while the register works, registered,
    // the change recorded, the tooltip shown.
    function test_cash() {
        var before = fnRegisteredCount()
        var terminal = testSetup.terminalRequests().length
        verify(testSetup.answerNextCheckLate(400))
        var form = fnPay("15", "", "")
        compare(form.change, 5)
        waitForRendering(tc)
        fnShot("cash")
        var overlay = fnForm("fiscalOverlay")
        var seen = {}
        driver.begin([
            { name: "register works", until: function() { return overlay.visible },
              then: function() {
                  seen.text = overlay.text
                  seen.trap = fnFind(payment, "keyTrap").activeFocus
                  fnShot("fiscal-overlay")
                  payment.fnOnPayBtnClicked()
                  seen.formShown = form.visible
              } }
        ])
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(driver, "done", true, 10000)
        compare(driver.failure, "")
        tryCompare(payment, "busy", false)
        compare(seen.text, "Работа с программной кассой...")
        compare(seen.trap, true)
        compare(seen.formShown, false)
        compare(overlay.visible, false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["1:15", "1:5:СДАЧА"])
        var tooltip = fnForm("tooltip")
        tryCompare(tooltip, "opened", true)
        compare(tooltip.text, "Платежный документ сформирован")
        compare(testSetup.terminalRequests().length, terminal, "no terminal operation")
        waitForRendering(tc)
        fnShot("tooltip")
    }

    // Which phases run for a part: the terminal list for a card part only
    // with a ready terminal; the QR list only when the other kind is "ЗАРН".
    function test_phases_data() {
        return [
            { tag: "card without terminal", card: "10", other: "", zarn: false, terminal: false,
              payments: ["2:10"] },
            { tag: "other not ЗАРН", card: "", other: "10", zarn: false, terminal: true,
              payments: ["3:10:ИНОЕ"] }
        ]
    }

    function test_phases(data) {
        payment.isPosTerminalInstalled = data.terminal
        var before = fnRegisteredCount()
        var requests = testSetup.terminalRequests().length
        fnPay("", data.card, data.other, data.zarn)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        compare(fnForm("posSaleList").visible, false)
        compare(fnForm("zarnSaleList").visible, false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), data.payments)
        compare(testSetup.terminalRequests().length, requests)
        compare(check.RtpUid === undefined || check.RtpUid === "", true)
    }

    // A card part through the terminal: the overlay while it runs, the keys
    // held and a second pay action starting nothing; the card payment
    // recorded and registered.
    function test_card() {
        verify(testSetup.setTerminal({ DelayMs: 600 }))
        var before = fnRegisteredCount()
        var requests = testSetup.terminalRequests().length
        var form = fnPay("", "10", "")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        var list = fnForm("posSaleList")
        tryCompare(list, "opened", true)
        compare(list.title, "Прием оплаты через POS терминал")
        compare(list.model.get(0).fldText, "Провести оплату через POS терминал")
        compare(list.model.get(1).fldText, "Продолжить оформление без POS оплаты (была ранее)")
        waitForRendering(tc)
        fnShot("pos-list")
        var overlay = fnForm("posOverlay")
        var seen = {}
        driver.begin([
            { name: "terminal runs", until: function() { return overlay.visible },
              then: function() {
                  seen.text = overlay.text
                  seen.busy = payment.busy
                  seen.trap = fnFind(payment, "keyTrap").activeFocus
                  seen.blocker = fnForm("blocker").visible
                  fnShot("pos-overlay")
                  // A second pay press and key while the terminal runs.
                  payment.fnOnPayBtnClicked()
                  keyClick(Qt.Key_Return, Qt.ControlModifier)
                  keyClick(Qt.Key_F1)
                  payment.fnRefund()
                  seen.formShown = form.visible || fnForm("fmRefund").visible
              } }
        ])
        keyClick(Qt.Key_Return)
        tryCompare(driver, "done", true, 10000)
        compare(driver.failure, "")
        tryCompare(payment, "busy", false)
        compare(seen.text, "Работает POS терминал...")
        compare(seen.busy, true)
        compare(seen.trap, true)
        compare(seen.blocker, true)
        compare(seen.formShown, false, "nothing opened while the terminal ran")
        compare(overlay.visible, false)

        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["2:10"])
        verify(check.PosRRN !== "", "RRN recorded")
        compare(check.PosSum, 10)
        var sent = testSetup.terminalRequests().slice(requests)
        compare(sent.length, 1, "one terminal operation")
        verify(sent[0].indexOf("<OperationType>Sale</OperationType>") >= 0, sent[0])
    }

    // The QR part through the QR menu's sale, the main area held while it
    // runs; then the registration.
    function test_qr() {
        verify(testSetup.setZarn({ DelayMs: 400 }))
        var before = fnRegisteredCount()
        fnPay("", "", "10", true)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        var list = fnForm("zarnSaleList")
        tryCompare(list, "opened", true)
        compare(list.title, "Прием оплаты через Зарн")
        compare(list.model.get(0).fldText, "Провести оплату через Зарн")
        compare(list.model.get(1).fldText, "Продолжить оформление без оплаты Зарн (была произведена ранее)")
        waitForRendering(tc)
        fnShot("zarn-list")
        var qrWindow = fnFind(zarnMenu, "qrWindow")
        var seen = {}
        driver.begin([
            { name: "QR payment runs", until: function() { return qrWindow.opened },
              then: function() {
                  seen.busy = payment.busy
                  seen.blocker = fnForm("blocker").visible
                  seen.trap = fnFind(payment, "keyTrap").activeFocus || qrWindow.activeFocus
                  payment.fnOnPayBtnClicked()
                  payment.fnRefund()
                  seen.formShown = fnForm("fmPayment").visible || fnForm("fmRefund").visible
              } }
        ])
        fnChoose(list, 0)
        tryCompare(driver, "done", true, 10000)
        compare(driver.failure, "")
        tryCompare(payment, "busy", false)
        compare(seen.busy, true)
        compare(seen.blocker, true)
        compare(seen.trap, true)
        compare(seen.formShown, false, "nothing opened while the QR payment ran")
        compare(fnForm("blocker").visible, false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["3:10:ЗАРН"])
        verify(check.RtpUid !== undefined && check.RtpUid !== "", "QR payment recorded")
        compare(check.RtpSum, 10)
        compare(check.RtpUid, plgZarn.getPaymentUid())
    }

    // The QR receipt report that opens as the QR part is paid keeps the keys
    // while the registration runs after it; closed meanwhile (any key closes
    // it), it hands them to the trap, not to the main area behind it, and
    // the main area has them once the payment has ended.
    function test_qrReportKeepsKeys() {
        verify(testSetup.showZarnReports(true))
        var report = fnFind(zarnMenu, "fmReport")
        try {
            verify(testSetup.answerNextCheckLate(800))
            var before = fnRegisteredCount()
            fnPay("", "", "10", true)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            var overlay = fnForm("fiscalOverlay")
            var trap = fnFind(payment, "keyTrap")
            var seen = {}
            driver.begin([
                { name: "report shown while the register works", until: function() { return report.opened && overlay.visible },
                  then: function() {
                      seen.title = report.title
                      seen.reportKeys = report.activeFocus
                      seen.trapKeys = trap.activeFocus
                      fnShot("qr-report")
                      keyClick(Qt.Key_Space)
                  } },
                { name: "report closed, keys held", until: function() { return !report.visible && trap.activeFocus },
                  then: function() { seen.registering = overlay.visible } }
            ])
            fnChoose(fnForm("zarnSaleList"), 0)
            tryCompare(driver, "done", true, 10000)
            compare(driver.failure, "")
            tryCompare(payment, "busy", false)
            compare(seen.title, "ЗАРН - результат операции")
            compare(seen.reportKeys, true, "the report has the keys")
            compare(seen.trapKeys, false)
            compare(seen.registering, true, "the keys were held while the register worked")
            fnVerifyRegistered(before, false)
            tryCompare(mainArea, "activeFocus", true)
        } finally {
            report.close()
            verify(testSetup.showZarnReports(false))
        }
    }

    // Cash, card and QR in one payment: both lists in turn, one document.
    function test_mixed() {
        var before = fnRegisteredCount()
        fnPay("2", "3", "5", true)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        fnChoose(fnForm("posSaleList"), 0)
        fnChoose(fnForm("zarnSaleList"), 0)
        tryCompare(payment, "busy", false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["1:2", "2:3", "3:5:ЗАРН"])
        compare(check.PosSum, 3)
        compare(check.RtpSum, 5)
    }

    // "Continue without" rows register the parts without an operation.
    function test_continueWithout() {
        var before = fnRegisteredCount()
        var requests = testSetup.terminalRequests().length
        fnPay("", "4", "6", true)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        fnChoose(fnForm("posSaleList"), 1)
        fnChoose(fnForm("zarnSaleList"), 1)
        tryCompare(payment, "busy", false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["2:4", "3:6:ЗАРН"])
        compare(testSetup.terminalRequests().length, requests)
    }

    // A declined or unanswered terminal operation, or a failed QR payment,
    // stops before the registration and stores nothing on the check.
    function test_operationFailed_data() {
        return [
            { tag: "terminal declined", terminal: { ResultCode: 5, ResultText: "Отказ" }, zarn: {}, qr: false },
            { tag: "terminal no reply", terminal: { NoReply: true }, zarn: {}, qr: false },
            { tag: "QR refused", terminal: {}, zarn: { Outcome: "failure" }, qr: true }
        ]
    }

    function test_operationFailed(data) {
        formTest.allowWarning("executed result \\[0\\], last error is")
        verify(testSetup.setTerminal(data.terminal))
        verify(testSetup.setZarn(data.zarn))
        var before = fnRegisteredCount()
        if (data.qr) {
            fnPay("", "", "10", true)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            fnChoose(fnForm("zarnSaleList"), 0)
            var zarnError = fnFind(zarnMenu, "fmError")
            tryCompare(zarnError, "opened", true)
            verify(zarnError.errorText.indexOf("ЗАРН:") === 0, zarnError.errorText)
            zarnError.close()
        } else {
            fnPay("", "10", "")
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            fnChoose(fnForm("posSaleList"), 0)
        }
        tryCompare(payment, "busy", false)
        compare(fnRegisteredCount(), before, "nothing registered")
        compare(modelCheck.getCheckIsOpen(), true)
        compare(modelCheck.isPosRrnExists(), false)
        compare(modelCheck.isRtpUidExists(), false)
        var stored = testSetup.storedCurrentCheck()
        compare(stored.PosRRN === undefined || stored.PosRRN === "", true, "no RRN stored")
        compare(stored.RtpUid === undefined || stored.RtpUid === "", true, "no QR payment stored")
        compare(fnForm("tooltip").opened, false)
        compare(fnForm("posOverlay").visible, false)
    }

    // A refused registration: no tooltip, the check stays open and can be
    // paid again.
    function test_registrationFailed() {
        formTest.allowWarning("check Ошибка ФП")
        verify(testSetup.refuseNextCheck())
        var before = fnRegisteredCount()
        fnPay("10", "", "")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        compare(fnRegisteredCount(), before)
        compare(modelCheck.getCheckIsOpen(), true)
        compare(fnForm("fiscalOverlay").visible, false)
        wait(50)
        compare(fnForm("tooltip").opened, false)
        compare(fnForm("tooltip").visible, false)

        fnPay("10", "", "")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        fnVerifyRegistered(before, false)
    }

    // The terminal approved, then the QR list was cancelled: the card
    // payment stays on the check, and the next pay action shows it locked
    // (its note as plain text) and registers it without a second operation.
    function test_cardKeptWhenCancelled() {
        verify(testSetup.setTerminal({ RRN: "<b>RRN77</b>" }))
        var before = fnRegisteredCount()
        var requests = testSetup.terminalRequests().length
        fnPay("", "3", "7", true)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        fnChoose(fnForm("posSaleList"), 0)
        var zarnList = fnForm("zarnSaleList")
        tryCompare(zarnList, "opened", true)
        // Recorded before the next question was asked.
        compare(modelCheck.isPosRrnExists(), true)
        keyClick(Qt.Key_Escape)
        tryCompare(payment, "busy", false)
        compare(fnRegisteredCount(), before)
        compare(modelCheck.getCheckIsOpen(), true)
        compare(modelCheck.isPosRrnExists(), true)
        compare(modelCheck.getPosRrn(), "<b>RRN77</b>")
        compare(testSetup.storedCurrentCheck().PosRRN, "<b>RRN77</b>", "stored on the check")

        payment.fnOnPayBtnClicked()
        var form = fnForm("fmPayment")
        tryCompare(form, "opened", true)
        var card = fnFind(form, "cardField")
        compare(card.text, "3.00")
        compare(card.enabled, false)
        compare(fnFind(form, "btnSetCard").visible, false)
        var warning = fnFind(form, "warningText")
        compare(warning.text, "Операция уже была проведена через POS терминал ранее Сумма 3  RRN: <b>RRN77</b>")
        compare(warning.textFormat, Text.PlainText)
        waitForRendering(tc)
        fnShot("card-locked")
        keyClick(Qt.Key_F2)
        compare(form.totalCard, 3)
        keyClick(Qt.Key_F1)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["1:7", "2:3"])
        compare(testSetup.terminalRequests().length, requests + 1, "one terminal operation in all")
    }

    // A QR payment already on the check: the other part locked, "ЗАРН" the
    // other kind, the note with the sum, code and UID (the UID's "%3" and
    // markup kept as they are).
    function test_qrLockedFromCheck() {
        modelCheck.setZarnData(4, "UID<i>%3</i>", "INV1", 1234)
        payment.fnOnPayBtnClicked()
        var form = fnForm("fmPayment")
        tryCompare(form, "opened", true)
        var other = fnFind(form, "otherField")
        compare(other.text, "4.00")
        compare(other.enabled, false)
        compare(fnFind(form, "otherLabel").text, "ЗАРН (F3)")
        compare(fnFind(form, "warningText").text,
                "Операция уже была проведена через Зарн ранее Сумма 4 КПСО: 1234 UID: UID<i>%3</i>")
        keyClick(Qt.Key_F3, Qt.ControlModifier)
        keyClick(Qt.Key_F3)
        compare(fm.getPaymOther(), "ЗАРН")
        compare(form.totalOther, 4)
        keyClick(Qt.Key_F1)
        compare(form.totalCash, 6)
        var before = fnRegisteredCount()
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        compare(fnForm("zarnSaleList").visible, false)
        var check = fnVerifyRegistered(before, false)
        compare(fnPayments(check), ["1:6", "3:4:ЗАРН"])
    }

    // The refund with a card part: the refund list, the terminal's refund,
    // the refund registered and made the current check.
    function test_refundCard() {
        var before = fnRegisteredCount()
        var requests = testSetup.terminalRequests().length
        payment.fnRefund()
        var form = fnForm("fmRefund")
        tryCompare(form, "opened", true)
        compare(form.refundMode, true)
        compare(fnFind(form, "rowChange").visible, false)
        compare(fnFind(form, "rowOther").visible, fm.markMode())
        compare(fm.markMode(), true)
        waitForRendering(tc)
        fnShot("refund")
        keyClick(Qt.Key_F2)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        var list = fnForm("posRefundList")
        tryCompare(list, "opened", true)
        compare(list.title, "Возврат через POS терминал")
        compare(list.model.get(0).fldText, "Провести возврат через POS терминал")
        compare(list.model.get(1).fldText, "Продолжить оформление без POS возврата (был ранее)")
        waitForRendering(tc)
        fnShot("refund-list")
        fnChoose(list, 0)
        tryCompare(payment, "busy", false)
        var check = fnVerifyRegistered(before, true)
        compare(check.Refund, true)
        compare(fnPayments(check), ["2:10"])
        verify(check.PosRRN !== "")
        var sent = testSetup.terminalRequests().slice(requests)
        compare(sent.length, 1)
        verify(sent[0].indexOf("<OperationType>Return</OperationType>") >= 0, sent[0])
        var tooltip = fnForm("tooltip")
        tryCompare(tooltip, "opened", true)
        compare(tooltip.text, "Документ возврата сформирован")
    }

    // A refund whose terminal refund was made earlier: the card part locked
    // with its note, registered at once.
    function test_refundCardMadeEarlier() {
        modelCheck.setPosData(10, "RRN42", "A1")
        var before = fnRegisteredCount()
        payment.fnRefund()
        var form = fnForm("fmRefund")
        tryCompare(form, "opened", true)
        compare(fnFind(form, "warningText").text, "Возврат уже была проведен через POS терминал ранее Сумма 10  RRN: RRN42")
        compare(fnFind(form, "cardField").enabled, false)
        compare(fnFind(form, "btnOk").enabled, true)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(payment, "busy", false)
        compare(fnForm("posRefundList").visible, false)
        var check = fnVerifyRegistered(before, true)
        compare(fnPayments(check), ["2:10"])
    }
}
