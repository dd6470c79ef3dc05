import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// A register that reports a negative amount in the drawer (the stand-in
// starts from such a state): the reading is shown as an error and never
// taken as cash.
FormTestCase {
    id: tc
    name: "NegativeCash"

    MenuReports {
        id: menu
    }

    function fnForm(name) {
        var form = findChild(menu, name)
        verify(form !== null, "form " + name)
        return form
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        verify(testSetup.shiftOpened(), "the register starts with an open shift")
    }

    function fnTearDown() {
        var names = ["menuList", "ynCashIn", "fmMoneyOrder", "fmIssuing", "fmError"]
        for (var i = 0; i < names.length; ++i) {
            if (fnForm(names[i]).visible)
                fnForm(names[i]).close()
        }
        fnForm("fmError").errorText = ""
    }

    function fnChoose(row) {
        menu.run()
        tryCompare(menu.prpMenu, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(menu.prpMenu, "visible", false)
    }

    function test_aTheRegisterReportsANegativeAmount() {
        compare(fm.getCashIn(), -12.5)
    }

    function test_closeShift() {
        var closings = testSetup.posRequests("closeshift").length
        fnChoose(1)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Не удалось получить сумму наличных в кассе")
        fnShot("close-shift")
        compare(fnForm("ynCashIn").visible, false)
        compare(fnForm("fmMoneyOrder").visible, false)
        compare(menu.closeShiftAfterWithdrawal, false)
        compare(testSetup.posRequests("closeshift").length, closings)
        verify(testSetup.shiftOpened())
    }

    function test_moneyOrders_data() {
        return [
            { tag: "deposit", row: 5, form: "fmMoneyOrder" },
            { tag: "withdrawal", row: 7, form: "fmMoneyOrder" },
            { tag: "cash issue", row: 8, form: "fmIssuing" }
        ]
    }

    function test_moneyOrders(data) {
        fnChoose(data.row)
        var error = fnForm("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Не удалось получить сумму наличных в кассе")
        compare(fnForm(data.form).visible, false)
        compare(testSetup.posRequests("moneyOrder").length, 0)
        compare(testSetup.posRequests("issuingCash").length, 0)
    }
}
