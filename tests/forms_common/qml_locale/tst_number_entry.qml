import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"
import "qrc:/content/components"
import "qrc:/content/components/Functions.js" as F

// Number entry under a system locale whose decimal separator is a comma
// (the suite runs with LANG=ru_RU.UTF-8): the point stays the separator.
FormTestCase {
    id: tc
    name: "NumberEntryCommaLocale"

    DecimalField {
        id: money
        width: 300
        height: 50
        prpBottom: 0.01
        prpTop: 9999
        prpDecimals: 2
    }

    DecimalField {
        id: quantity
        y: 60
        width: 300
        height: 50
        prpBottom: 0.001
        prpTop: 9999
        prpDecimals: 3
    }

    Numpad {
        id: pad
        x: 400
        linkTextField: money
    }

    FmQueryNumber {
        id: fmNumber
    }

    function fnSetUp() {
        money.clear()
        quantity.clear()
        money.forceActiveFocus()
    }

    function test_runsUnderACommaLocale() {
        // Otherwise the cases below would prove nothing.
        compare(formTest.localeDecimalPoint(), ",")
        compare(Qt.locale().decimalPoint, ",")
    }

    function test_typedPointIsAccepted() {
        fnType("12.50")
        compare(money.text, "12.50")
        verify(money.acceptableInput)
        compare(money.prpValue, 12.5)
    }

    function test_typedCommaBecomesAPoint() {
        fnType("12,5")
        compare(money.text, "12.5")
        compare(money.prpValue, 12.5)
        fnType(",")
        compare(money.text, "12.5")
    }

    function test_decimalsAreLimited() {
        quantity.forceActiveFocus()
        fnType("1.2345")
        compare(quantity.text, "1.234")
        compare(quantity.prpValue, 1.234)
    }

    function test_numberPadTypesThePoint() {
        mouseClick(fnFind(pad, "numKey_1"))
        mouseClick(fnFind(pad, "numKey_point"))
        mouseClick(fnFind(pad, "numKey_5"))
        compare(money.text, "1.5")
        compare(money.prpValue, 1.5)
        fnShot("numpad-point")
    }

    function test_writtenValueUsesThePoint() {
        money.fnSetValue(1234.5)
        compare(money.text, "1234.50")
        verify(money.acceptableInput)
        compare(F.ftmt(1234567.891), "1234567.89")
        compare(F.ftmt(-5), "-5.00")
    }

    function test_wholeNumberQuery() {
        fnOpen(fmNumber, "number-query")
        fnType("120")
        compare(fmNumber.number, 120)
        verify(fnFind(fmNumber, "btnOk").enabled)
    }
}
