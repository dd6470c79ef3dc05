import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// Amounts of the cash-operations menu under a system locale whose decimal
// separator is a comma (the suite runs with LANG=ru_RU.UTF-8): the point is
// typed, proposed and registered as the decimal separator, and a typed comma
// becomes one.
FormTestCase {
    id: tc
    name: "MenusCommaLocale"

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
        verify(testSetup.openShift())
    }

    function fnTearDown() {
        var names = ["menuList", "fmMoneyOrder", "fmError", "tooltip"]
        for (var i = 0; i < names.length; ++i) {
            if (fnForm(names[i]).visible)
                fnForm(names[i]).close()
        }
    }

    function fnChoose(row) {
        menu.run()
        tryCompare(menu.prpMenu, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(menu.prpMenu, "visible", false)
    }

    function fnLast(list) {
        verify(list.length > 0, "a request or document")
        return list[list.length - 1]
    }

    function test_aRunsUnderACommaLocale() {
        // Otherwise the cases below would prove nothing.
        compare(formTest.localeDecimalPoint(), ",")
        compare(Qt.locale().decimalPoint, ",")
    }

    function test_depositTyped_data() {
        return [
            { tag: "point", typed: "12.50", shown: "12.50", sum: 12.5 },
            { tag: "comma", typed: "7,25", shown: "7.25", sum: 7.25 },
            { tag: "second comma ignored", typed: "3,5,1", shown: "3.51", sum: 3.51 }
        ]
    }

    function test_depositTyped(data) {
        verify(testSetup.setCash(100))
        fnChoose(5)
        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        var field = findChild(form, "sumField")
        tryCompare(field, "activeFocus", true)
        fnType(data.typed)
        compare(field.text, data.shown)
        compare(form.sum, data.sum)
        verify(findChild(form, "btnApply").enabled)
        fnShot("deposit-" + data.tag)
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnLast(testSetup.posRequests("moneyOrder")).TotalSum, data.sum)
        var stored = fnLast(testSetup.storedDocuments("MoneyOrder"))
        compare(stored.TotalSum, data.sum)
        compare(stored.IsDeposit, true)
        fuzzyCompare(testSetup.cash(), 100 + data.sum, 0.001)
    }

    function test_withdrawalProposedWithAPoint() {
        verify(testSetup.setCash(1234.5))
        fnChoose(7)
        var form = fnForm("fmMoneyOrder")
        tryCompare(form, "opened", true)
        compare(findChild(form, "sumField").text, "1234.50")
        compare(findChild(form, "label").text, "Укажите сумму для Изъятие наличных , но не более 1234.50")
        fnShot("withdrawal")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnLast(testSetup.posRequests("moneyOrder")).TotalSum, 1234.5)
        compare(testSetup.cash(), 0)
    }
}
