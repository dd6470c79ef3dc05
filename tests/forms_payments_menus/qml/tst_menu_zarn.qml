import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// The QR payment menu against the real QR payment module on its stand-in
// library, the real fiscal model (next number, receipts, stored checks) and
// the real scanner module: QR sales as the payment sequence starts them, the
// QR window and the customer window fed during the payment, the code typed
// by the cashier, interruption, the payer's code scanned or typed, and the
// refund by check number. What crossed the library boundary is read from
// the stand-in's journal, receipts from the fiscal register's printer.
FormTestCase {
    id: tc
    name: "MenuZarn"

    MenuZarn {
        id: menu
        prpCustomerDisplay: customer
    }

    CustomerDisplay {
        id: customer
    }

    StepDriver {
        id: driver
    }

    readonly property var popupNames: ["menuList", "qrWindow", "scanQuery", "cncpQuery", "fmNumberRefund",
        "fmRefundSum", "fmReport", "fmError"]

    function fnForm(name) {
        var form = findChild(menu, name)
        verify(form !== null, "form " + name)
        return form
    }

    // Lets a blocked call end when a step did not come.
    function fnRescue() {
        for (var i = 0; i < popupNames.length; ++i) {
            var form = findChild(menu, popupNames[i])
            if (form !== null && form.visible)
                form.close()
        }
        plgZarn.interrupt()
    }

    function fnSetUp() {
        // Logged by the module at every payment after the first.
        formTest.allowWarning("Library Already initialized and loaded")
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.setZarn({}))
        verify(testSetup.setZarnMode(false, true))
        verify(testSetup.newCheck(), "an open check with one line")
        plgZarn.resetResult()
        menu.prpCustomerDisplay = customer
    }

    function fnTearDown() {
        fnRescue()
        tryCompare(fnForm("fmError"), "visible", false)
        fnForm("fmError").errorText = ""
        compare(menu.prpBusy, false)
        customer.fnHideQrCode()
        customer.fnSetQrCodePixmap("")
    }

    function fnExecutes() {
        return testSetup.zarnEvents("execute")
    }

    function fnPrinted(part) {
        var lines = testSetup.printerLines().join("\n")
        return lines.indexOf(part) >= 0
    }

    // A pay link of the build's host with the marker, of that length.
    function fnLink(length, prefix, marker) {
        var text = (prefix === undefined ? "https://" + testSetup.payLinkHost() + "/" : prefix)
            + (marker === undefined ? "rtpraschet/" : marker)
        var digits = "0123456789"
        while (text.length < length)
            text += digits.charAt(text.length % 10)
        return text.substring(0, length)
    }

    // Runs a QR sale as the payment sequence starts it, the steps driving the
    // forms meanwhile; returns when the sale has ended.
    function fnSale(sum, steps) {
        driver.begin(steps, fnRescue)
        menu.fnDoSale(true, sum)
        tryCompare(driver, "done", true)
        compare(driver.failure, "")
    }

    function test_aNotAuthed() {
        testSetup.lock()
        menu.run()
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(menu.prpMenu.visible, false)
    }

    function test_list() {
        menu.run()
        var list = menu.prpMenu
        tryCompare(list, "opened", true)
        compare(list.title, "Меню операций")
        compare(list.model.count, 1)
        compare(list.model.get(0).fldText, "Возврат средств платежа")
        tryCompare(fnFind(list, "list"), "activeFocus", true)
        waitForRendering(tc)
        fnShot("list")
        keyClick(Qt.Key_Escape)
        tryCompare(list, "visible", false)
    }

    // A sale: the QR window and the customer window show the module's QR
    // code (the library's pay link, drawn as a code) and progress while the
    // payment runs, and are hidden at its end; the request carries the
    // check, the receipt is printed and reported.
    function test_sale() {
        verify(testSetup.setZarn({ DelayMs: 500 }))
        var before = fnExecutes().length
        var qrWindow = fnForm("qrWindow")
        var seen = {}
        fnSale(3, [
            { name: "QR code shown",
              until: function() {
                  return qrWindow.opened && qrWindow.qrSource.indexOf("data:image/png;base64,") === 0
                      && qrWindow.progressText === "Ожидание оплаты покупателем..."
                      && customer.prpQrProgressText === "Ожидание оплаты покупателем..."
              },
              then: function() {
                  seen.source = qrWindow.qrSource
                  seen.data = qrWindow.qrDataText
                  seen.title = fnFind(qrWindow, "title").text
                  seen.customerShown = customer.prpQrShown
                  seen.customerSource = customer.prpQrSource
                  seen.customerNormal = !customer.prpSplashShown
                  seen.focus = fnFind(qrWindow, "btnCncp").activeFocus
                  seen.imageSmooth = fnFind(qrWindow, "qrImage").smooth
                  waitForRendering(tc)
                  fnShot("qr-window")
              } }
        ])
        compare(plgZarn.getResult(), true)
        compare(qrWindow.visible, false, "QR window hidden at the end")
        compare(customer.prpQrShown, false, "customer's QR area hidden at the end")
        compare(customer.prpQrProgressText, "")

        compare(seen.title, "Orvel ЗАРН")
        verify(seen.data.indexOf("https://" + testSetup.payLinkHost() + "/rtpraschet/") === 0, seen.data)
        compare(testSetup.decodeQr(seen.source), seen.data, "the image is the code of the text under it")
        compare(seen.customerShown, true)
        compare(seen.customerSource, seen.source)
        compare(seen.customerNormal, true)
        compare(seen.focus, true)
        compare(seen.imageSmooth, false)

        var executes = fnExecutes()
        compare(executes.length, before + 1)
        var request = executes[executes.length - 1].Request
        compare(request.totalSum, 3)
        compare(request.payerQrCode, "")
        compare(request.integration, "OVZARN")
        compare(request.checkLines, ["Молоко 3,2% 4810000000460 1.5 2 3"])
        verify(Number(request.checkNumber) > 0, "the register's next number: " + request.checkNumber)

        verify(fnPrinted("РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ОПЛАТЫ ЗАРН"), "receipt printed")
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        compare(report.title, "ЗАРН - результат операции")
        verify(report.text.indexOf("Успешно завершено\n      РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ОПЛАТЫ ЗАРН") === 0, report.text)
        fuzzyCompare(report.height, menu.height * 0.9, 0.5)
        compare(findChild(report, "reportText").textFormat, Text.PlainText)
    }

    // The code typed by the cashier: four digits from 1000 to 9999 reach the
    // library; anything else is refused and can be typed again while the
    // payment goes on.
    function test_cncp_data() {
        return [
            { tag: "1234", typed: "1234", valid: true },
            { tag: "9999", typed: "9999", valid: true },
            { tag: "999", typed: "999", valid: false },
            { tag: "10000", typed: "10000", valid: false },
            { tag: "12a4", typed: "12a4", valid: false },
            { tag: "12.5", typed: "12.5", valid: false },
            { tag: "empty", typed: "", valid: false }
        ]
    }

    function test_cncp(data) {
        verify(testSetup.setZarn({ WaitCncp: true, CncpTimeoutMs: 5000 }))
        var before = testSetup.zarnEvents("setCncp").length
        var qrWindow = fnForm("qrWindow")
        var query = fnForm("cncpQuery")
        var error = fnForm("fmError")
        var errorText = ""
        var steps = [
            { name: "QR window", until: function() { return qrWindow.opened },
              then: function() { mouseClick(fnFind(qrWindow, "btnCncp")) } },
            { name: "code query", until: function() { return query.opened && fnFind(query, "input").activeFocus },
              then: function() {
                  if (data.tag === "1234") {
                      waitForRendering(tc)
                      fnShot("cncp-query")
                  }
                  fnType(data.typed)
                  keyClick(Qt.Key_Return)
              } }
        ]
        if (!data.valid) {
            steps.push({ name: "refusal", until: function() { return error.opened },
                         then: function() {
                             errorText = error.errorText
                             mouseClick(fnFind(error, "btnOk"))
                         } })
            steps.push({ name: "QR window again", until: function() { return !error.visible && qrWindow.opened },
                         then: function() { mouseClick(fnFind(qrWindow, "btnCncp")) } })
            steps.push({ name: "code query again", until: function() { return query.opened && query.value === "" },
                         then: function() {
                             fnType("4321")
                             keyClick(Qt.Key_Return)
                         } })
        }
        compare(query.title, "Ручной ввод КПСО")
        compare(query.text, "Введите 4 цифры кода КПСО:")
        fnSale(4, steps)

        var codes = testSetup.zarnEvents("setCncp").slice(before)
        var expected = data.valid ? Number(data.typed) : 4321
        compare(codes.length, 1, "one code reached the library")
        compare(codes[0].Cncp, expected)
        compare(codes[0].Running, true)
        if (!data.valid)
            compare(errorText, "Неверно введен код КПСО")
        compare(plgZarn.getResult(), true)
        compare(plgZarn.getCncp(), expected)
    }

    // "Прервать" hides the window and stops the payment in the library; the
    // module reports the end.
    function test_interrupt() {
        verify(testSetup.setZarn({ WaitCncp: true, CncpTimeoutMs: 5000 }))
        formTest.allowWarning("executed result")
        var before = testSetup.zarnEvents("interrupt").length
        var qrWindow = fnForm("qrWindow")
        var hiddenAtOnce = null
        fnSale(5, [
            { name: "QR shown", until: function() { return qrWindow.opened && qrWindow.qrSource !== "" },
              then: function() {
                  mouseClick(fnFind(qrWindow, "btnInterrupt"))
                  hiddenAtOnce = !qrWindow.visible
              } }
        ])
        compare(hiddenAtOnce, true)
        var interrupts = testSetup.zarnEvents("interrupt").slice(before)
        compare(interrupts.length, 1)
        compare(interrupts[0].Running, true)
        compare(plgZarn.getResult(), false)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "ЗАРН:\n\nОперация прервана")
        compare(customer.prpQrShown, false)
        compare(fnForm("fmReport").opened, false)
    }

    // A refusal of the library: the window goes, the library's text is
    // shown as it came (plain text).
    function test_failure() {
        verify(testSetup.setZarn({ Outcome: "failure", ErrorText: "<b>Отказ</b> банка <img src=\"file:///x.png\">" }))
        formTest.allowWarning("executed result")
        fnSale(6, [])
        compare(plgZarn.getResult(), false)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "ЗАРН:\n\n<b>Отказ</b> банка <img src=\"file:///x.png\">")
        compare(fnFind(error, "errorMessage").textFormat, Text.PlainText)
        compare(fnForm("qrWindow").visible, false)
        compare(customer.prpQrShown, false)
        waitForRendering(tc)
        fnShot("failure")
    }

    // One rule for pay links: a payer's code typed into the scan query is
    // taken exactly when the scanner module routes the same text as a pay
    // link, and a scanned code the scanner routes there is never refused.
    function test_payLinkAgreement_data() {
        var host = "pay.example.by"
        return [
            { tag: "81 characters", length: 81, link: true },
            { tag: "80 characters", length: 80, link: false },
            { tag: "79 characters", length: 79, link: false },
            { tag: "200 characters", length: 200, link: true },
            { tag: "marker at the end", length: 90, marker: "", suffix: "rtpraschet", link: true },
            { tag: "no marker", length: 120, marker: "rtpraschxt/", link: false },
            { tag: "http", length: 100, prefix: "http://" + host + "/", link: false },
            { tag: "capital scheme", length: 100, prefix: "HTTPS://" + host + "/", link: false },
            { tag: "other host", length: 100, prefix: "https://pay.example.com/", link: false },
            { tag: "host continued", length: 100, prefix: "https://" + host + ".example.com/", link: false },
            { tag: "host dot as any character", length: 100, prefix: "https://payxexample.by/", link: false }
        ]
    }

    function fnAgreementText(data) {
        var text = fnLink(data.length - (data.suffix === undefined ? 0 : data.suffix.length), data.prefix, data.marker)
        return data.suffix === undefined ? text : text + data.suffix
    }

    function test_payLinkAgreement(data) {
        verify(testSetup.setZarnMode(true, false))
        var text = fnAgreementText(data)
        compare(text.length, data.length)
        var routedAsLink = testSetup.routeOf(text) === "rtp"
        compare(routedAsLink, data.link, "the scanner's routing of " + text)

        var query = fnForm("scanQuery")
        var error = fnForm("fmError")

        // Typed into the scan query.
        var before = fnExecutes().length
        var typed = ""
        fnSale(7, [
            { name: "scan query", until: function() { return query.opened && fnFind(query, "input").activeFocus },
              then: function() {
                  fnType(text)
                  typed = query.value
                  keyClick(Qt.Key_Return)
              } }
        ])
        compare(typed, text)
        var executes = fnExecutes()
        var typedTaken = executes.length === before + 1
        compare(typedTaken, routedAsLink, "typed code taken exactly when the scanner routes it as a pay link")
        if (typedTaken) {
            compare(executes[executes.length - 1].Request.payerQrCode, text)
            compare(error.opened, false)
        } else {
            tryCompare(error, "opened", true)
            compare(error.errorText, "Неверный формат QR кода ЗАРН")
            mouseClick(fnFind(error, "btnOk"))
            tryCompare(error, "visible", false)
        }
        var report = fnForm("fmReport")
        if (report.visible)
            report.close()

        // Scanned while the query is open.
        before = fnExecutes().length
        fnSale(7, [
            { name: "scan query", until: function() { return query.opened },
              then: function() { testSetup.scan(text) } },
            { name: "scan routed", until: function() { return !query.visible || testSetup.lastRoute() !== "" },
              then: function() {
                  // A scan the scanner did not route as a pay link never
                  // reached the query: the cashier gives up.
                  if (testSetup.lastRoute() !== "rtp" && query.visible)
                      mouseClick(fnFind(query, "btnCancel"))
              } }
        ])
        executes = fnExecutes()
        var scannedTaken = executes.length === before + 1
        compare(scannedTaken, routedAsLink, "scanned code taken exactly when routed as a pay link")
        if (scannedTaken)
            compare(executes[executes.length - 1].Request.payerQrCode, text)
        compare(error.opened, false, "a routed pay link is never refused")
    }

    // The payer's code shown: the QR window shows that code while the
    // payment runs.
    function test_payerCodeShown() {
        verify(testSetup.setZarnMode(true, false))
        verify(testSetup.setZarn({ DelayMs: 400 }))
        var text = fnLink(120)
        var query = fnForm("scanQuery")
        var qrWindow = fnForm("qrWindow")
        var seen = {}
        compare(query.title, "Запрос")
        compare(query.text, "Отсканируйте QR код ЗАРН из мобильного банка плательщика:")
        fnSale(8, [
            { name: "scan query", until: function() { return query.opened },
              then: function() {
                  waitForRendering(tc)
                  fnShot("scan-query")
                  testSetup.scan(text)
              } },
            { name: "payer's code shown", until: function() { return qrWindow.opened && qrWindow.qrSource !== "" },
              then: function() {
                  seen.data = qrWindow.qrDataText
                  seen.progress = qrWindow.progressText
                  seen.source = qrWindow.qrSource
              } }
        ])
        compare(seen.data, text)
        compare(seen.progress, "Отсканирован QR код покупателя.")
        compare(testSetup.decodeQr(seen.source), text)
        compare(plgZarn.getResult(), true)
    }

    // Cancelling the scan query ends the sale without a message and without
    // calling the library.
    function test_cancelScanQuery_data() {
        return [
            { tag: "Escape", how: "escape" },
            { tag: "Отмена", how: "cancel" },
            { tag: "cross", how: "cross" }
        ]
    }

    function test_cancelScanQuery(data) {
        verify(testSetup.setZarnMode(true, false))
        var before = fnExecutes().length
        var query = fnForm("scanQuery")
        fnSale(9, [
            { name: "scan query", until: function() { return query.opened && fnFind(query, "input").activeFocus },
              then: function() {
                  fnType("https://")
                  if (data.how === "escape")
                      keyClick(Qt.Key_Escape)
                  else if (data.how === "cancel")
                      mouseClick(fnFind(query, "btnCancel"))
                  else
                      mouseClick(fnFind(query, "btnCross"))
              } }
        ])
        compare(fnExecutes().length, before)
        compare(plgZarn.getResult(), false)
        compare(fnForm("fmError").opened, false)
        compare(fnForm("qrWindow").visible, false)
    }

    // While a QR payment runs, a second sale or the menu starts nothing.
    function test_secondSaleWhileRunning() {
        verify(testSetup.setZarn({ DelayMs: 600 }))
        var before = fnExecutes().length
        var qrWindow = fnForm("qrWindow")
        var menuShown = null
        var untouched = null
        fnSale(10, [
            { name: "payment running", until: function() { return qrWindow.opened && qrWindow.qrSource !== "" },
              then: function() {
                  var source = qrWindow.qrSource
                  menu.fnDoSale(true, 11)
                  menu.run()
                  menuShown = menu.prpMenu.visible
                  untouched = qrWindow.opened && qrWindow.qrSource === source && !fnForm("fmError").visible
              } }
        ])
        compare(menuShown, false)
        compare(untouched, true, "the running payment's window left as it was, no message")
        compare(fnForm("fmError").opened, false)
        compare(fnExecutes().length, before + 1, "one payment")
        compare(fnExecutes()[before].Request.totalSum, 10)
        compare(plgZarn.getResult(), true)
    }

    // A new payment never shows the code of the one before: the windows
    // start without an image until the new code comes.
    function test_staleQrNotShown() {
        fnSale(12, [])
        compare(plgZarn.getResult(), true)
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        report.close()
        verify(customer.prpQrSource !== "", "the first payment's code reached the customer window")

        // The second payment gets no code from the library.
        verify(testSetup.setZarn({ QrText: null, DelayMs: 300 }))
        var qrWindow = fnForm("qrWindow")
        var seen = {}
        fnSale(13, [
            { name: "QR window", until: function() { return qrWindow.opened },
              then: function() {
                  seen.source = qrWindow.qrSource
                  seen.data = qrWindow.qrDataText
                  seen.customerSource = customer.prpQrSource
                  seen.customerShown = customer.prpQrShown
              } }
        ])
        compare(seen.source, "")
        compare(seen.data, "")
        compare(seen.customerSource, "")
        compare(seen.customerShown, true)
    }

    // The customer window shown on its own screen during a QR sale: the
    // check's lines with the QR code and the library's progress beside them.
    function test_saleOnCustomerWindow() {
        verify(testSetup.setZarn({ DelayMs: 500 }))
        testSetup.addGoods("Хлеб «Нарочанский»", "4810000010093", 2.35, 1)
        customer.x = modelCustomerDisplay.getLeft()
        customer.y = modelCustomerDisplay.getTop()
        customer.width = modelCustomerDisplay.getWidth()
        customer.height = modelCustomerDisplay.getHeight()
        customer.visible = modelCustomerDisplay.isInitialized()
        verify(customer.visible, "the model is configured")
        verify(waitForRendering(customer.contentItem))
        customer.registerLoggedState(true)
        compare(customer.prpSplashShown, false, "the open check is shown")
        var seen = {}
        try {
            fnSale(5.35, [
                { name: "QR on the customer window",
                  until: function() {
                      return customer.prpQrShown && customer.prpQrSource !== ""
                          && customer.prpQrProgressText === "Ожидание оплаты покупателем..."
                  },
                  then: function() {
                      var image = fnFind(customer.contentItem, "qrImage")
                      seen.visible = image.visible
                      seen.source = customer.prpQrSource
                      seen.lines = fnFind(customer.contentItem, "lines").count
                      seen.total = fnFind(customer.contentItem, "totalValues").text
                      waitForRendering(customer.contentItem)
                      seen.shot = formTest.saveScreen(customer.contentItem, name + "-customer-window-qr")
                  } }
            ])
            compare(seen.visible, true)
            compare(seen.lines, 2)
            compare(seen.total, "5.35\n")
            verify(seen.shot !== "", "picture of the customer window")
            verify(testSetup.decodeQr(seen.source).indexOf("https://" + testSetup.payLinkHost() + "/rtpraschet/") === 0)
            compare(customer.prpQrShown, false, "QR area hidden at the end")
            compare(customer.prpQrProgressText, "")
            compare(plgZarn.getResult(), true)
        } finally {
            customer.registerLoggedState(false)
            customer.visible = false
        }
    }

    // Without a customer window every update goes to the QR window only.
    function test_withoutCustomerDisplay() {
        menu.prpCustomerDisplay = null
        verify(testSetup.setZarn({ DelayMs: 200 }))
        var qrWindow = fnForm("qrWindow")
        var shown = false
        fnSale(14, [
            { name: "QR shown", until: function() { return qrWindow.opened && qrWindow.qrSource !== "" },
              then: function() { shown = true } }
        ])
        compare(shown, true)
        compare(plgZarn.getResult(), true)
        compare(customer.prpQrShown, false)
        compare(customer.prpQrSource, "")
    }

    // --- Refund by check number ------------------------------------------

    // Opens the refund for a check number by keys, up to the sum form.
    function fnRefundTo(number) {
        menu.run()
        tryCompare(menu.prpMenu, "opened", true)
        keyClick(Qt.Key_Return)
        var numberForm = fnForm("fmNumberRefund")
        tryCompare(numberForm, "opened", true)
        compare(numberForm.text, "Укажите номер чека OrvelPOS для проведения операции возврата платежа ЗАРН")
        tryCompare(findChild(numberForm, "input"), "activeFocus", true)
        fnType(String(number))
        keyClick(Qt.Key_Return)
        tryCompare(numberForm, "visible", false)
    }

    function fnTypeSum(form, text) {
        var field = findChild(form, "sumField")
        tryCompare(field, "activeFocus", true)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        fnType(text)
        compare(field.text, text)
    }

    function test_refund() {
        var number = testSetup.registerCheck(20, "PUIDREFUND0000000000000000000000001", "INVREFUND00000000000000000000001",
                                             12.5, 4321)
        verify(number !== "", "a QR-paid check registered")
        verify(testSetup.setZarn({ DelayMs: 400, Progress: [], Reply: { totalSum: 7.5 } }))
        var before = fnExecutes().length

        fnRefundTo(number)
        var sumForm = fnForm("fmRefundSum")
        tryCompare(sumForm, "opened", true)
        compare(sumForm.parent, menu)
        compare(findChild(sumForm, "title").text, "возврата ЗАРН\n")
        compare(findChild(sumForm, "label").text, "Укажите сумму для возврата ЗАРН\n 12.50")
        compare(findChild(sumForm, "sumField").text, "12.50")
        compare(menu.oldNumber, number)
        compare(menu.oldRtpUid, "PUIDREFUND0000000000000000000000001")
        compare(menu.oldRtpInvoiceId, "INVREFUND00000000000000000000001")
        compare(menu.oldRtpCncp, 4321)
        waitForRendering(tc)
        fnShot("refund-sum")

        // More than the QR sum cannot be applied.
        var apply = findChild(sumForm, "btnApply")
        fnTypeSum(sumForm, "12.51")
        compare(apply.enabled, false)
        fnTypeSum(sumForm, "5")
        compare(apply.enabled, true)

        var qrWindow = fnForm("qrWindow")
        var seen = {}
        driver.begin([
            { name: "refund window", until: function() { return qrWindow.opened },
              then: function() {
                  seen.progress = qrWindow.progressText
                  seen.data = qrWindow.qrDataText
                  seen.source = qrWindow.qrSource
                  seen.customerShown = customer.prpQrShown
                  seen.customerSource = customer.prpQrSource
                  waitForRendering(tc)
                  fnShot("refund-window")
              } }
        ], fnRescue)
        keyClick(Qt.Key_Return)
        tryCompare(driver, "done", true)
        compare(driver.failure, "")
        tryCompare(sumForm, "visible", false)

        compare(seen.progress, "Производится операция возврата ЗАРН...")
        compare(seen.data, number)
        compare(seen.source, "")
        compare(seen.customerShown, true)
        compare(seen.customerSource, "")
        compare(qrWindow.visible, false)
        compare(customer.prpQrShown, false)

        var executes = fnExecutes()
        compare(executes.length, before + 1)
        var request = executes[executes.length - 1].Request
        compare(request.refund, true)
        compare(request.paymentUid, "PUIDREFUND0000000000000000000000001")
        compare(request.checkNumber, number)
        compare(request.totalSum, 5)
        compare(request.payerQrCode, undefined)
        compare(request.checkLines, undefined)

        compare(plgZarn.getResult(), true)
        // Recorded on the open check, and stored with it: the refunded sum,
        // not the remainder the library reports (7.50 here).
        compare(plgZarn.getTotalSum(), 7.5)
        compare(modelCheck.isRtpUidExists(), true)
        compare(modelCheck.getRtpSum(), 5)
        compare(modelCheck.getRtpUid(), "PUIDREFUND0000000000000000000000001")
        compare(modelCheck.getRtpCncp(), 4321)
        var stored = testSetup.storedCurrentCheck()
        compare(stored.RtpSum, 5)
        compare(stored.RtpUid, "PUIDREFUND0000000000000000000000001")
        compare(stored.RtpInvoiceId, "INVREFUND00000000000000000000001")
        compare(stored.RtpCncp, 4321)
        verify(fnPrinted("РЕЗУЛЬТАТ ПРОВЕДЕНИЯ ВОЗВРАТА ЗАРН"), "refund receipt printed")
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        verify(report.text.indexOf("Возврат произведен успешно\n") === 0, report.text)
    }

    // A number without a check, or a check without a QR payment: the
    // message, and nothing reaches the library.
    function test_refundNotFound_data() {
        return [
            { tag: "no such check", qr: false, exists: false },
            { tag: "check paid in cash", qr: false, exists: true }
        ]
    }

    function test_refundNotFound(data) {
        var number = data.exists ? testSetup.registerCheck(3, "", "", 0, 0) : "99999"
        verify(number !== "")
        var before = fnExecutes().length
        fnRefundTo(number)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Чек #" + number + " не найден")
        compare(fnForm("fmRefundSum").visible, false)
        compare(fnExecutes().length, before)
        if (!data.exists)
            fnShot("refund-not-found")
    }

    function test_refundSumCancelled() {
        var number = testSetup.registerCheck(8, "PUIDCANCEL000000000000000000000001", "INVCANCEL0000000000000000000001",
                                             8, 1111)
        var before = fnExecutes().length
        fnRefundTo(number)
        var sumForm = fnForm("fmRefundSum")
        tryCompare(sumForm, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(sumForm, "visible", false)
        wait(50)
        compare(fnExecutes().length, before)
        compare(modelCheck.isRtpUidExists(), false)
    }

    function test_refundRefused() {
        var number = testSetup.registerCheck(9, "PUIDREFUSED00000000000000000000001", "INVREFUSED000000000000000000001",
                                             9, 2222)
        verify(testSetup.setZarn({ Outcome: "failure", ErrorText: "Возврат невозможен" }))
        formTest.allowWarning("executed result")
        fnRefundTo(number)
        var sumForm = fnForm("fmRefundSum")
        tryCompare(sumForm, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(sumForm, "visible", false)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "ЗАРН:\n\nВозврат невозможен")
        compare(plgZarn.getResult(), false)
        compare(modelCheck.isRtpUidExists(), false)
        compare(fnForm("qrWindow").visible, false)
    }
}
