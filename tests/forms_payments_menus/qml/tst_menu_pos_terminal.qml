import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// The bank terminal menu against the real bank terminal module on its
// stand-in library: each row chosen by keys, the request that crossed the
// library boundary read from the stand-in's journal, and the module's
// feedback (tooltip, receipt printed on the fiscal register, report, error)
// checked where the menu shows it.
FormTestCase {
    id: tc
    name: "MenuPosTerminal"

    MenuPosTerminal {
        id: menu
    }

    StepDriver {
        id: driver
    }

    readonly property var popupNames: ["menuList", "fmNumberCopy", "fmReport", "fmError", "tooltip"]

    function fnForm(name) {
        var form = findChild(menu, name)
        verify(form !== null, "form " + name)
        return form
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.setTerminal({}))
    }

    function fnTearDown() {
        for (var i = 0; i < popupNames.length; ++i) {
            var form = findChild(menu, popupNames[i])
            if (form !== null && form.visible)
                form.close()
        }
        tryCompare(fnForm("fmError"), "visible", false)
        fnForm("fmError").errorText = ""
        fnForm("tooltip").text = ""
        compare(menu.prpBusy, false)
    }

    // Opens the menu and chooses a row by keys; the operation has ended when
    // this returns.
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

    function fnLastRequest() {
        var requests = testSetup.terminalRequests()
        verify(requests.length > 0, "a request reached the terminal library")
        return requests[requests.length - 1]
    }

    function fnPrinted(part) {
        var lines = testSetup.printerLines()
        for (var i = 0; i < lines.length; ++i) {
            if (lines[i].indexOf(part) >= 0)
                return true
        }
        return false
    }

    function test_aNotAuthed() {
        testSetup.lock()
        var before = testSetup.terminalRequests().length
        menu.run()
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(menu.prpMenu.visible, false)
        fnShot("not-authed")
        compare(testSetup.terminalRequests().length, before)
    }

    function test_list() {
        menu.run()
        var list = menu.prpMenu
        tryCompare(list, "opened", true)
        compare(list.title, "Меню операций")
        compare(list.currentIndex, 0)
        tryCompare(fnFind(list, "list"), "activeFocus", true)
        var texts = []
        for (var i = 0; i < list.model.count; ++i)
            texts.push(list.model.get(i).fldText)
        compare(texts, ["Закрыть банковский день", "Синхронизация терминала", "Баланс по карте",
                        "Отчет по текущей смене", "Отчет по текущей смене (детальный)",
                        "Отмена последней операции", "Копия чека"])
        waitForRendering(tc)
        fnShot("list")
        keyClick(Qt.Key_Escape)
        tryCompare(list, "visible", false)
    }

    // Each row: exactly the request of its operation; the approved answer's
    // notice in the tooltip at the left edge, its receipt printed on the
    // fiscal register and shown in the report form.
    function test_rows_data() {
        return [
            { tag: "0 day close", row: 0, type: "CloseDay", has: [], hasNot: ["<Amount>", "<DetailReport>"] },
            { tag: "1 sync", row: 1, type: "Sync", has: [], hasNot: ["<Amount>"] },
            { tag: "2 balance", row: 2, type: "Balance", has: [], hasNot: ["<Amount>"] },
            { tag: "3 day report", row: 3, type: "DayReport", has: [], hasNot: ["<DetailReport>", "<Amount>"] },
            { tag: "4 detailed day report", row: 4, type: "DayReport",
              has: ["<DetailReport>ChequeFull</DetailReport>"], hasNot: ["<Amount>"] },
            { tag: "5 reverse last", row: 5, type: "ReverseLast", has: [], hasNot: ["<Amount>", "<OriginalCode>"] }
        ]
    }

    function test_rows(data) {
        var before = testSetup.terminalRequests().length
        fnChoose(data.row)
        var requests = testSetup.terminalRequests()
        compare(requests.length, before + 1, "one request")
        var request = requests[requests.length - 1]
        verify(request.indexOf("<OperationType>" + data.type + "</OperationType>") >= 0, request)
        for (var i = 0; i < data.has.length; ++i)
            verify(request.indexOf(data.has[i]) >= 0, data.has[i] + " in " + request)
        for (var j = 0; j < data.hasNot.length; ++j)
            verify(request.indexOf(data.hasNot[j]) < 0, data.hasNot[j] + " not in " + request)

        var tooltip = fnForm("tooltip")
        tryCompare(tooltip, "opened", true)
        compare(tooltip.text, "Одобрено")
        compare(tooltip.x, 0)
        verify(fnPrinted("ОПЕРАЦИЯ: " + data.type), "receipt printed on the fiscal register")

        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        compare(report.title, "Банковский POS терминал")
        verify(report.text.indexOf("Одобрено\n   ТЕСТОВЫЙ БАНК\nОПЕРАЦИЯ: " + data.type + "\n") === 0, report.text)
        fuzzyCompare(report.width, menu.width * 0.4, 0.5)
        waitForRendering(tc)
        fnShot("row-" + data.row)
    }

    // The receipt copy: the number form (0 allowed, for the last receipt)
    // and the number sent as the original code.
    function test_printCopy_data() {
        return [
            { tag: "last receipt", typed: "0", code: "0" },
            { tag: "receipt 7", typed: "7", code: "7" }
        ]
    }

    function test_printCopy(data) {
        var before = testSetup.terminalRequests().length
        fnChoose(6)
        compare(testSetup.terminalRequests().length, before, "nothing sent before the number")
        var form = fnForm("fmNumberCopy")
        tryCompare(form, "opened", true)
        compare(form.text, "Укажите номер чека POS терминала для распечатки копии, 0 для распечатки последнего чека")
        compare(form.minNumber, 0)
        tryCompare(findChild(form, "input"), "activeFocus", true)
        fnType(data.typed)
        compare(form.number, Number(data.typed))
        compare(findChild(form, "btnOk").enabled, true)
        if (data.typed === "0")
            fnShot("copy-number")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        var request = fnLastRequest()
        compare(testSetup.terminalRequests().length, before + 1)
        verify(request.indexOf("<OperationType>CopyReceipt</OperationType>") >= 0, request)
        verify(request.indexOf("<OriginalCode>" + data.code + "</OriginalCode>") >= 0, request)
    }

    function test_printCopyCancelled() {
        var before = testSetup.terminalRequests().length
        fnChoose(6)
        var form = fnForm("fmNumberCopy")
        tryCompare(form, "opened", true)
        fnType("12")
        keyClick(Qt.Key_Escape)
        tryCompare(form, "visible", false)
        wait(50)
        compare(testSetup.terminalRequests().length, before)
    }

    // The module's errors, after the menu's prefix.
    function test_errors_data() {
        return [
            { tag: "declined without receipt", control: { ResultCode: 5, ResultText: "", ChequeText: null },
              text: "Выполнено с ошибкой 5" },
            { tag: "declined with its text", control: { ResultCode: 12, ResultText: "Карта заблокирована", ChequeText: null },
              text: "Карта заблокирована" },
            { tag: "no reply", control: { NoReply: true }, text: "Ошибка исполнения - отсутствует ответ" }
        ]
    }

    function test_errors(data) {
        verify(testSetup.setTerminal(data.control))
        fnChoose(1)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Банковский POS терминал:\n\n" + data.text)
        compare(fnForm("fmReport").opened, false)
        if (data.tag === "no reply")
            fnShot("error")
    }

    // The report form is short for a text under 200 characters, tall from
    // 200 on (the title, a line break and the receipt count).
    function test_reportHeight_data() {
        return [
            { tag: "199", length: 199, scale: 0.3 },
            { tag: "200", length: 200, scale: 0.9 }
        ]
    }

    function test_reportHeight(data) {
        var receipt = ""
        while (receipt.length < data.length - 3)
            receipt += "x"
        verify(testSetup.setTerminal({ ResultText: "OK", ChequeText: receipt }))
        fnChoose(2)
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        compare(report.text.length, data.length)
        compare(report.text, "OK\n" + receipt)
        fuzzyCompare(report.height, menu.height * data.scale, 0.5)
        waitForRendering(tc)
        fnShot("report-" + data.tag)
    }

    // Texts of the terminal are shown as they came: markup in them is
    // neither read as markup nor followed.
    function test_terminalTextsArePlain() {
        var markup = "<b>Одобрено</b> <img src=\"file:///nonexistent/logo.png\">"
        verify(testSetup.setTerminal({ ResultText: markup, ChequeText: "<h1>ЧЕК</h1><a href=\"http://x\">x</a>" }))
        fnChoose(2)
        var report = fnForm("fmReport")
        tryCompare(report, "opened", true)
        compare(report.text, markup + "\n<h1>ЧЕК</h1><a href=\"http://x\">x</a>")
        var reportText = findChild(report, "reportText")
        compare(reportText.textFormat, Text.PlainText)
        compare(reportText.text, report.text)
        var tooltip = fnForm("tooltip")
        compare(tooltip.text, markup)
        compare(fnFind(tooltip, "tooltipText").textFormat, Text.PlainText)
        waitForRendering(tc)
        fnShot("plain-report")
        report.close()
        tryCompare(report, "visible", false)

        verify(testSetup.setTerminal({ ResultCode: 7, ResultText: "<i>Отказ</i>", ChequeText: null }))
        fnChoose(2)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Банковский POS терминал:\n\n<i>Отказ</i>")
        compare(fnFind(error, "errorMessage").textFormat, Text.PlainText)
    }

    // While a terminal operation of the menu waits for the terminal, the
    // window stays alive and the menu starts nothing more.
    function test_secondRunWhileBusy() {
        verify(testSetup.setTerminal({ DelayMs: 700 }))
        var before = testSetup.terminalRequests().length
        var reopened = null
        driver.begin([
            { name: "operation running", until: function() { return menu.prpBusy && plgPosTerminal.sltInProgress() },
              then: function() {
                  menu.run()
                  reopened = menu.prpMenu.opened || menu.prpMenu.visible
                  testSetup.scan("4810000010093")
              } }
        ])
        fnChoose(1)
        tryCompare(driver, "done", true)
        compare(driver.failure, "")
        compare(reopened, false, "menu not shown during the operation")
        compare(testSetup.lastRoute(), "", "scan dropped while the terminal works")
        compare(testSetup.terminalRequests().length, before + 1, "one request")
        tryCompare(fnForm("tooltip"), "opened", true)
        // Once it has ended the menu opens again.
        menu.run()
        tryCompare(menu.prpMenu, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(menu.prpMenu, "visible", false)
    }

    // Without the module (a configuration without a terminal) the rows
    // call nothing and nothing is shown.
    function test_withoutModule() {
        var terminal = plgPosTerminal
        var before = testSetup.terminalRequests().length
        testSetup.withdraw("plgPosTerminal")
        try {
            fnChoose(0)
            wait(50)
            compare(fnForm("fmError").opened, false)
            compare(testSetup.terminalRequests().length, before)
        } finally {
            testSetup.republish("plgPosTerminal", terminal)
        }
    }
}
