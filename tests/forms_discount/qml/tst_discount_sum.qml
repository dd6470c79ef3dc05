import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The discount-by-sum form on the real check model: a typed amount changes
// the check's total, in memory and in the data store.
FormTestCase {
    id: tc
    name: "DiscountSum"

    readonly property string milk: "4810000010017"
    readonly property string bread: "4810000010093"

    Item {
        id: mainArea
        anchors.fill: parent
        focus: true

        FmDiscountSum {
            id: discountSum
        }
    }

    SignalSpy {
        id: switchSpy
        target: discountSum
        signalName: "dialogResultSwitch"
    }

    property var field: null
    property var askOverride: null

    function initTestCase() {
        field = fnFind(discountSum, "sumField")
        askOverride = fnFind(discountSum, "msgConfirmOwerrideDiscounts")
    }

    function fnSetUp() {
        verify(testSetup.resetCheck())
        switchSpy.clear()
    }

    function fnTearDown() {
        askOverride.close()
        discountSum.close()
        tryCompare(discountSum, "visible", false)
    }

    // Молоко 3,2% × 2 (4.70) and Хлеб «Нарочанский» (1.45).
    function fnSale() {
        verify(testSetup.addGoods(milk, 2))
        verify(testSetup.addGoods(bread, 1))
        compare(testSetup.check().TotalSum, 6.15)
    }

    function fnOpenForm(shot) {
        fnOpen(discountSum, shot)
        tryCompare(field, "activeFocus", true)
    }

    function fnButton(name) {
        return fnFind(discountSum, name)
    }

    function test_formWithoutCheck() {
        fnOpenForm("no-check")
        compare(fnFind(discountSum, "title").text, "Сумма скидки")
        compare(fnFind(discountSum, "sumLabel").text, "Сумма скидки")
        compare(discountSum.width, 800)
        compare(discountSum.height, 550)
        compare(discountSum.x + discountSum.width / 2, tc.width / 2)
        compare(discountSum.y + discountSum.height / 2, tc.height / 2)
        compare(discountSum.prpSum, -1)
        compare(fnButton("btnSwitch").text, "По справочнику")
        compare(fnButton("btnSwitch").width, 2 * fnButton("btnCancel").width)
        verify(fnFind(fnFind(discountSum, "numpad"), "numKey_point").visible)
        fnType("5")
        compare(discountSum.prpSum, 5)
        // Only "Отмена" and the switch work.
        verify(!fnButton("btnToCheckLine").enabled)
        verify(!fnButton("btnToCheck").enabled)
        verify(!fnButton("btnReset").enabled)
        discountSum.fnToCheck(true, true)
        discountSum.fnToCheckLine()
        discountSum.fnReset()
        verify(discountSum.visible)
        compare(testSetup.check(), {})
    }

    // The suite runs under a locale with a decimal comma.
    function test_amountRule_data() {
        return [
            { tag: "nothing typed", typed: "", text: "", sum: -1, enabled: false },
            { tag: "zero", typed: "0", text: "0", sum: 0, enabled: false },
            { tag: "zero with decimals", typed: "0.00", text: "0.00", sum: 0, enabled: false },
            { tag: "comma becomes a point", typed: "1,5", text: "1.5", sum: 1.5, enabled: true },
            { tag: "point", typed: "2.25", text: "2.25", sum: 2.25, enabled: true },
            { tag: "two decimals at most", typed: "0.755", text: "0.75", sum: 0.75, enabled: true },
            { tag: "letters refused", typed: "1a2", text: "12", sum: 12, enabled: true }
        ]
    }

    function test_amountRule(data) {
        compare(Qt.locale().decimalPoint, ",")
        fnSale()
        fnOpenForm()
        fnType(data.typed)
        compare(field.text, data.text)
        compare(discountSum.prpSum, data.sum)
        compare(fnButton("btnToCheckLine").enabled, data.enabled)
        compare(fnButton("btnToCheck").enabled, data.enabled)
        verify(fnButton("btnReset").enabled)
    }

    function test_numberPadTypesTheAmount() {
        fnSale()
        fnOpenForm()
        var pad = fnFind(discountSum, "numpad")
        mouseClick(fnFind(pad, "numKey_1"))
        mouseClick(fnFind(pad, "numKey_point"))
        mouseClick(fnFind(pad, "numKey_point"))
        mouseClick(fnFind(pad, "numKey_2"))
        compare(field.text, "1.2")
        compare(discountSum.prpSum, 1.2)
        fnShot("typed")
        mouseClick(fnFind(pad, "numKey_C"))
        compare(field.text, "")
        compare(discountSum.prpSum, 0)
        verify(!fnButton("btnToCheck").enabled)
    }

    function test_amountToTheLine() {
        fnSale()
        modelCheck.setCurrentIndex(1)
        fnOpenForm()
        fnType("0.45")
        fnClick(fnButton("btnToCheckLine"))
        tryCompare(discountSum, "visible", false)
        var check = testSetup.check()
        compare(check.Lines[0].DiscountSum, 0)
        compare(check.Lines[1].DiscountSum, 0.45)
        compare(check.TotalSum, 5.7)
        compare(testSetup.storedCheck().TotalSum, 5.7)
    }

    function test_amountToTheCheck() {
        fnSale()
        fnOpenForm()
        fnType("1,15")
        fnClick(fnButton("btnToCheck"))
        tryCompare(discountSum, "visible", false)
        verify(!askOverride.opened)
        compare(testSetup.check().DiscountSum, 1.15)
        compare(testSetup.check().TotalSum, 5)
        compare(testSetup.storedCheck().TotalSum, 5)
    }

    function test_wholeCheckAsksAboutLineDiscounts_data() {
        return [ { tag: "no", yes: false }, { tag: "yes", yes: true } ]
    }

    function test_wholeCheckAsksAboutLineDiscounts(data) {
        fnSale()
        modelCheck.setCurrentIndex(0)
        modelCheck.setDiscountSumToCheckLine(0.7)
        fnOpenForm()
        fnType("1")
        fnClick(fnButton("btnToCheck"))
        tryCompare(askOverride, "opened", true)
        compare(fnFind(askOverride, "title").text, "Подтверждение")
        compare(fnFind(askOverride, "text").text,
                "В чеке уже присутствуют скидки по товарам, хотите применить скидку ко всему чеку?")
        fnShot("question")
        fnClick(fnFind(askOverride, data.yes ? "btnYes" : "btnNo"))
        tryCompare(askOverride, "visible", false)
        // No sale goods: the second question is not asked.
        if (data.yes) {
            tryCompare(discountSum, "visible", false)
            fuzzyCompare(testSetup.check().DiscountSum, 1.7, 0.001)
            fuzzyCompare(testSetup.check().TotalSum, 4.45, 0.001)
        } else {
            verify(discountSum.visible)
            fuzzyCompare(testSetup.check().TotalSum, 5.45, 0.001)
            tryCompare(field, "activeFocus", true)
        }
    }

    function test_resetKeepsTheFormOpen() {
        fnSale()
        modelCheck.setCurrentIndex(0)
        modelCheck.setDiscountSumToCheckLine(0.7)
        fnOpenForm()
        fnClick(fnButton("btnReset"))
        compare(testSetup.check().TotalSum, 6.15)
        compare(testSetup.storedCheck().TotalSum, 6.15)
        verify(discountSum.visible)
        verify(field.activeFocus)
    }

    function test_everyShowingStartsEmpty() {
        fnSale()
        fnOpenForm()
        fnType("3")
        discountSum.close()
        tryCompare(discountSum, "visible", false)
        fnOpenForm()
        compare(field.text, "")
        compare(discountSum.prpSum, -1)
        verify(!fnButton("btnToCheck").enabled)
    }

    function test_switchToTheCatalogueForm() {
        fnOpenForm()
        fnClick(fnButton("btnSwitch"))
        tryCompare(discountSum, "visible", false)
        compare(switchSpy.count, 1)
    }
}
