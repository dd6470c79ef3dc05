import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The discount catalogue form on the real discount module and check model:
// an entry chosen in the form changes the check's total, in memory and in
// the data store.
FormTestCase {
    id: tc
    name: "Discount"

    // Молоко 3,2% × 2 (4.70) and Хлеб «Нарочанский» (1.45).
    readonly property string milk: "4810000010017"
    readonly property string bread: "4810000010093"
    // Сигареты «Космос»: marked, and sale goods (no discounts).
    readonly property string kosmos: "4810000010291"
    readonly property string kosmosMark: "0104810000010291215Kq\"&(1)\u001d91EE06\u001d92c2lnbmF0dXJl"

    Item {
        id: mainArea
        anchors.fill: parent
        focus: true

        FmDiscount {
            id: discount
        }
    }

    SignalSpy {
        id: switchSpy
        target: discount
        signalName: "dialogResultSwitch"
    }

    property var table: null
    property var askOverride: null
    property var askSales: null

    function initTestCase() {
        table = fnFind(discount, "table")
        askOverride = fnFind(discount, "msgConfirmOwerrideDiscounts")
        askSales = fnFind(discount, "msgConfirmCheckDiscountWhenSalesExists")
    }

    function fnSetUp() {
        verify(testSetup.resetCheck())
        switchSpy.clear()
    }

    function fnTearDown() {
        askOverride.close()
        askSales.close()
        discount.close()
        tryCompare(discount, "visible", false)
    }

    function fnSale() {
        verify(testSetup.addGoods(milk, 2))
        verify(testSetup.addGoods(bread, 1))
        compare(testSetup.check().TotalSum, 6.15)
    }

    function fnOpenForm(shot) {
        fnOpen(discount, shot)
        tryCompare(table, "activeFocus", true)
        tryCompare(table, "rows", 4)
    }

    function fnCell(row, column) {
        var model = table.model
        return model.data(model.index(row, column))
    }

    function fnButton(name) {
        return fnFind(discount, name)
    }

    function test_formWithoutCheck() {
        fnOpenForm("no-check")
        compare(fnFind(discount, "title").text, "Дисконт")
        compare(discount.width, 800)
        compare(discount.height, 550)
        compare(discount.x + discount.width / 2, tc.width / 2)
        compare(discount.y + discount.height / 2, tc.height / 2)
        verify(discount.modelReady)
        verify(!discount.prpCheckIsOpen)
        compare(table.model, plgDiscount.model)
        // The catalogue in name order, without the deleted entry.
        var rows = []
        for (var row = 0; row < 4; ++row)
            rows.push(fnCell(row, 0) + "|" + fnCell(row, 1))
        compare(rows, ["Надбавка 3% за обслуживание|надбавка 3.0%  ", "Скидка 10% пенсионерам|скидка 10.0%  ",
                       "Скидка 15% по карте|скидка 15.0%  ", "Скидка 5%|скидка 5.0%  "])
        compare(table.model.headerData(0, Qt.Horizontal), "Наименование")
        compare(table.model.headerData(1, Qt.Horizontal), "% скидки/надбавки")
        // Only "Отмена" and the switch work.
        verify(!fnButton("btnToCheckLine").enabled)
        verify(!fnButton("btnToCheck").enabled)
        verify(!fnButton("btnReset").enabled)
        verify(fnButton("btnCancel").enabled)
        verify(fnButton("btnSwitch").enabled)
        keyClick(Qt.Key_Return)
        mouseDoubleClickSequence(table, 50, 20)
        verify(discount.visible)
        compare(testSetup.check(), {})
        fnClick(fnButton("btnCancel"))
        tryCompare(discount, "visible", false)
        verify(!switchSpy.count)
    }

    function test_buttons() {
        fnOpenForm()
        compare(fnButton("btnCancel").text, "Отмена")
        compare(fnButton("btnToCheckLine").text, "К товару")
        compare(fnButton("btnToCheck").text, "К чеку")
        compare(fnButton("btnReset").text, "Сброс")
        compare(fnButton("btnSwitch").text, "По сумме")
        // From right to left, and the switch at the left.
        var order = ["btnCancel", "btnToCheckLine", "btnToCheck", "btnReset", "btnSwitch"]
        for (var i = 1; i < order.length; ++i) {
            var right = fnButton(order[i - 1]).mapToItem(tc, 0, 0).x
            var left = fnButton(order[i]).mapToItem(tc, 0, 0).x
            verify(left < right, order[i] + " left of " + order[i - 1])
        }
        compare(discount.background.borderWidth, 3)
        compare(discount.background.radius, 2)
    }

    function test_entryToTheLine_data() {
        return [
            { tag: "Return", how: "return" },
            { tag: "Enter", how: "enter" },
            { tag: "double click", how: "double" },
            { tag: "right click", how: "right" },
            { tag: "К товару", how: "button" }
        ]
    }

    // "Скидка 10% пенсионерам" on the first line (4.70): 0.47 off.
    function test_entryToTheLine(data) {
        fnSale()
        modelCheck.setCurrentIndex(0)
        fnOpenForm()
        verify(discount.prpCheckIsOpen)
        verify(fnButton("btnToCheckLine").enabled)
        keyClick(Qt.Key_Down)
        compare(table.selectedRow, 1)
        if (data.how === "return")
            keyClick(Qt.Key_Return)
        else if (data.how === "enter")
            keyClick(Qt.Key_Enter)
        else if (data.how === "double")
            mouseDoubleClickSequence(table, 50, table.prpRowHeight * 1.5)
        else if (data.how === "right")
            mouseClick(table, 50, table.prpRowHeight * 1.5, Qt.RightButton)
        else
            fnClick(fnButton("btnToCheckLine"))
        tryCompare(discount, "visible", false)
        var check = testSetup.check()
        compare(check.Lines[0].DiscountSum, 0.47)
        compare(check.Lines[1].DiscountSum, 0)
        compare(check.TotalSum, 5.68)
        compare(testSetup.storedCheck().TotalSum, 5.68)
        compare(testSetup.storedCheck().Lines[0].DiscountSum, 0.47)
    }

    function test_entryToTheCheck_data() {
        return [
            { tag: "discount", row: 3, total: 5.84, discount: 0.31, surcharge: 0 },
            { tag: "surcharge", row: 0, total: 6.33, discount: 0, surcharge: 0.18 }
        ]
    }

    function test_entryToTheCheck(data) {
        fnSale()
        fnOpenForm()
        for (var i = 0; i < data.row; ++i)
            keyClick(Qt.Key_Down)
        fnClick(fnButton("btnToCheck"))
        tryCompare(discount, "visible", false)
        // No line discount and no sale goods: nothing asked.
        verify(!askOverride.opened)
        verify(!askSales.opened)
        var check = testSetup.check()
        compare(check.TotalSum, data.total)
        compare(check.DiscountSum, data.discount)
        compare(check.SurchargeSum, data.surcharge)
        compare(testSetup.storedCheck().TotalSum, data.total)
    }

    function test_wholeCheckAsksTwice_data() {
        return [
            { tag: "no to the line discounts", answers: [false], applied: false },
            { tag: "no to the sale goods", answers: [true, false], applied: false },
            { tag: "yes to both", answers: [true, true], applied: true }
        ]
    }

    function test_wholeCheckAsksTwice(data) {
        fnSale()
        verify(testSetup.addGoods(kosmos, 1))
        verify(testSetup.scanMark(kosmosMark))
        compare(testSetup.check().Lines.length, 3)
        // A line discount of 0.50 on the milk.
        modelCheck.setCurrentIndex(0)
        modelCheck.setDiscountSumToCheckLine(0.5)
        var before = testSetup.check().TotalSum
        fuzzyCompare(before, 6.15 - 0.5 + 4.8, 0.001)
        fnOpenForm()
        keyClick(Qt.Key_Down)
        fnClick(fnButton("btnToCheck"))
        var boxes = [askOverride, askSales]
        var texts = ["В чеке уже присутствуют скидки по товарам, хотите применить скидку ко всему чеку?",
                     "В чеке уже присутствуют товары с признаком 'Распродажа', хотите применить скидку ко всему чеку?"]
        for (var i = 0; i < data.answers.length; ++i) {
            tryCompare(boxes[i], "opened", true)
            compare(fnFind(boxes[i], "title").text, "Подтверждение")
            compare(fnFind(boxes[i], "text").text, texts[i])
            fnShot("question-" + i)
            verify(discount.visible)
            fnClick(fnFind(boxes[i], data.answers[i] ? "btnYes" : "btnNo"))
            tryCompare(boxes[i], "visible", false)
        }
        if (data.applied) {
            tryCompare(discount, "visible", false)
            // "Скидка 10% пенсионерам" on the whole check.
            verify(testSetup.check().TotalSum < before)
            verify(testSetup.check().DiscountSum > 0.5)
            compare(testSetup.storedCheck().TotalSum, testSetup.check().TotalSum)
        } else {
            verify(discount.visible)
            verify(!askSales.opened)
            compare(testSetup.check().TotalSum, before)
            tryCompare(table, "activeFocus", true)
        }
    }

    function test_resetKeepsTheFormOpen() {
        fnSale()
        modelCheck.setCurrentIndex(1)
        modelCheck.setDiscountSumToCheckLine(0.45)
        compare(testSetup.check().TotalSum, 5.7)
        fnOpenForm()
        fnClick(fnButton("btnReset"))
        compare(testSetup.check().TotalSum, 6.15)
        compare(testSetup.check().Lines[1].DiscountSum, 0)
        compare(testSetup.storedCheck().TotalSum, 6.15)
        verify(discount.visible)
        verify(table.activeFocus)
        // A new choice right away.
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        fnClick(fnButton("btnToCheck"))
        tryCompare(discount, "visible", false)
        // "Скидка 15% по карте": 0.92 off.
        fuzzyCompare(testSetup.check().TotalSum, 5.23, 0.001)
    }

    function test_switchToTheSumForm() {
        fnOpenForm()
        fnClick(fnButton("btnSwitch"))
        tryCompare(discount, "visible", false)
        compare(switchSpy.count, 1)
    }

    function test_closedByEscapeAndCross_data() {
        return [ { tag: "Escape", how: "escape" }, { tag: "cross", how: "cross" } ]
    }

    function test_closedByEscapeAndCross(data) {
        fnSale()
        fnOpenForm()
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            fnClick(fnFind(discount, "btnCross"))
        tryCompare(discount, "visible", false)
        compare(testSetup.check().TotalSum, 6.15)
        compare(switchSpy.count, 0)
    }
}
