import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The QR and bank terminal menus under a system locale whose decimal
// separator is a comma: the QR refund sum is proposed and read with a point
// (a typed comma becomes one), the code of the payer and the receipt
// numbers are read as typed.
FormTestCase {
    id: tc
    name: "PaymentMenusCommaLocale"

    MenuZarn {
        id: zarnMenu
    }

    MenuPosTerminal {
        id: posMenu
    }

    StepDriver {
        id: driver
    }

    function fnSetUp() {
        formTest.allowWarning("Library Already initialized and loaded")
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.setZarn({}))
        verify(testSetup.setTerminal({}))
        verify(testSetup.newCheck(), "an open check with one line")
    }

    function fnTearDown() {
        var names = ["fmReport", "fmError", "qrWindow", "cncpQuery", "fmRefundSum", "fmNumberRefund", "tooltip"]
        for (var i = 0; i < names.length; ++i) {
            var forms = [findChild(zarnMenu, names[i]), findChild(posMenu, names[i])]
            for (var j = 0; j < forms.length; ++j) {
                if (forms[j] !== null && forms[j].visible)
                    forms[j].close()
            }
        }
    }

    function test_aLocaleIsComma() {
        compare(formTest.localeDecimalPoint(), ",")
        compare(Qt.locale().decimalPoint, ",")
    }

    function fnRefundSum(number) {
        zarnMenu.run()
        tryCompare(zarnMenu.prpMenu, "opened", true)
        keyClick(Qt.Key_Return)
        var numberForm = findChild(zarnMenu, "fmNumberRefund")
        tryCompare(numberForm, "opened", true)
        tryCompare(findChild(numberForm, "input"), "activeFocus", true)
        fnType(number)
        keyClick(Qt.Key_Return)
        var sumForm = findChild(zarnMenu, "fmRefundSum")
        tryCompare(sumForm, "opened", true)
        return sumForm
    }

    function test_refundSum_data() {
        return [
            { tag: "point", typed: "5.25", shown: "5.25", sent: 5.25 },
            { tag: "comma", typed: "5,25", shown: "5.25", sent: 5.25 },
            { tag: "proposed", typed: "", shown: "12.50", sent: 12.5 }
        ]
    }

    function test_refundSum(data) {
        var number = testSetup.registerCheck(20, "PUIDLOCALE" + data.tag, "INVLOCALE" + data.tag, 12.5, 1234)
        verify(number !== "")
        var sumForm = fnRefundSum(number)
        compare(findChild(sumForm, "label").text, "Укажите сумму для возврата ЗАРН\n 12.50")
        var field = findChild(sumForm, "sumField")
        compare(field.text, "12.50")
        tryCompare(field, "activeFocus", true)
        if (data.typed !== "") {
            field.selectAll()
            keyClick(Qt.Key_Delete)
            fnType(data.typed)
        }
        compare(field.text, data.shown)
        compare(findChild(sumForm, "btnApply").enabled, true)
        var before = testSetup.zarnEvents("execute").length
        keyClick(Qt.Key_Return)
        tryCompare(sumForm, "visible", false)
        var executes = testSetup.zarnEvents("execute")
        compare(executes.length, before + 1)
        compare(executes[executes.length - 1].Request.totalSum, data.sent)
        compare(plgZarn.getResult(), true)
    }

    function test_cncp() {
        verify(testSetup.setZarn({ WaitCncp: true, CncpTimeoutMs: 5000 }))
        var qrWindow = findChild(zarnMenu, "qrWindow")
        var query = findChild(zarnMenu, "cncpQuery")
        driver.begin([
            { until: function() { return qrWindow.opened }, then: function() { mouseClick(findChild(qrWindow, "btnCncp")) } },
            { until: function() { return query.opened && findChild(query, "input").activeFocus },
              then: function() {
                  fnType("1234")
                  keyClick(Qt.Key_Return)
              } }
        ], function() { plgZarn.interrupt() })
        zarnMenu.fnDoSale(true, 2.5)
        tryCompare(driver, "done", true)
        compare(driver.failure, "")
        compare(plgZarn.getCncp(), 1234)
        var executes = testSetup.zarnEvents("execute")
        compare(executes[executes.length - 1].Request.totalSum, 2.5)
    }

    function test_receiptCopyNumber() {
        posMenu.run()
        tryCompare(posMenu.prpMenu, "opened", true)
        for (var i = 0; i < 6; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        var form = findChild(posMenu, "fmNumberCopy")
        tryCompare(form, "opened", true)
        tryCompare(findChild(form, "input"), "activeFocus", true)
        fnType("1234")
        compare(form.number, 1234)
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        var requests = testSetup.terminalRequests()
        verify(requests[requests.length - 1].indexOf("<OriginalCode>1234</OriginalCode>") >= 0)
    }
}
