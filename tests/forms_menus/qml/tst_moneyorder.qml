import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The money-order form on its own: its texts for each use, the amount it
// proposes, the limits that keep "Применить" disabled, and its keys.
FormTestCase {
    id: tc
    name: "Moneyorder"

    Item {
        id: host
        anchors.fill: parent

        FmMoneyorder {
            id: form
        }

        // As the QR refund uses it.
        FmMoneyorder {
            id: qrForm
            prpOperationText: "возврата ЗАРН\n"
        }
    }

    SignalSpy {
        id: applySpy
        target: form
        signalName: "dialogResultYes"
    }

    function fnSetUp() {
        form.isDeposit = false
        form.issuing = false
        form.changePrice = false
        form.cashIn = 0
        form.sum = 0
        form.maxLimit = 100000
        applySpy.clear()
    }

    function fnTearDown() {
        form.close()
        tryCompare(form, "visible", false)
    }

    function fnField() { return findChild(form, "sumField") }
    function fnApply() { return findChild(form, "btnApply") }

    function fnOpenForm(shot) {
        fnOpen(form, shot)
        tryCompare(fnField(), "activeFocus", true)
    }

    function fnRetype(text) {
        fnField().selectAll()
        keyClick(Qt.Key_Delete)
        fnType(text)
        compare(fnField().text, text)
    }

    function test_texts_data() {
        return [
            { tag: "deposit", flags: { isDeposit: true, cashIn: 30 }, title: "Внесение наличных",
              label: "Укажите сумму для Внесение наличных ", field: "" },
            { tag: "withdrawal", flags: { cashIn: 30 }, title: "Изъятие наличных",
              label: "Укажите сумму для Изъятие наличных , но не более 30.00", field: "30.00" },
            { tag: "cash issue", flags: { issuing: true, cashIn: 1234.5 }, title: "Выдача наличных владельцам б.к.",
              label: "Укажите сумму для Выдача наличных владельцам б.к. , но не более 1234.50", field: "" },
            { tag: "price change", flags: { changePrice: true, sum: 2.35, cashIn: 0 }, title: "Изменение цены",
              label: "Укажите новую цену", field: "2.35" }
        ]
    }

    function test_texts(data) {
        for (var key in data.flags)
            form[key] = data.flags[key]
        fnOpenForm()
        compare(form.width, 650)
        compare(form.height, 650)
        compare(form.x, (host.width - 650) / 2)
        compare(form.y, (host.height - 650) / 2)
        compare(findChild(form, "title").text, data.title)
        compare(findChild(form, "label").text, data.label)
        compare(findChild(form, "label").textFormat, Text.PlainText)
        compare(findChild(form, "label").width, 650 * 0.3)
        compare(fnField().text, data.field)
        compare(fnApply().enabled, data.field !== "")
        if (data.flags.changePrice)
            compare(form.cashIn, form.maxLimit)
    }

    // The QR refund's use: texts of its own, the whole QR sum proposed and
    // no more allowed.
    function test_qrRefundSum() {
        qrForm.cashIn = 12.5
        qrForm.sum = 12.5
        qrForm.prpAuxLimit = "12.5"
        fnOpen(qrForm, "qr-refund")
        var field = findChild(qrForm, "sumField")
        tryCompare(field, "activeFocus", true)
        compare(findChild(qrForm, "label").text, "Укажите сумму для возврата ЗАРН\n 12.5")
        compare(field.text, "12.50")
        var apply = findChild(qrForm, "btnApply")
        verify(apply.enabled)
        field.selectAll()
        fnType("12.51")
        verify(!apply.enabled)
        field.selectAll()
        fnType("7")
        keyClick(Qt.Key_Return)
        tryCompare(qrForm, "visible", false)
        compare(qrForm.sum, 7)
        verify(qrForm.applied)
    }

    function test_limits_data() {
        return [
            { tag: "withdrawal up to the cash", flags: { cashIn: 20 }, text: "20", enabled: true },
            { tag: "withdrawal above the cash", flags: { cashIn: 20 }, text: "20.01", enabled: false },
            { tag: "issue above the cash", flags: { issuing: true, cashIn: 5 }, text: "5.5", enabled: false },
            { tag: "issue within the cash", flags: { issuing: true, cashIn: 5 }, text: "4.99", enabled: true },
            { tag: "deposit above the cash", flags: { isDeposit: true, cashIn: 5 }, text: "9999.99", enabled: true },
            { tag: "deposit above maxLimit", flags: { isDeposit: true, maxLimit: 50 }, text: "50.01", enabled: false },
            { tag: "price above the old price", flags: { changePrice: true, sum: 1 }, text: "250", enabled: true },
            { tag: "zero", flags: { isDeposit: true }, text: "0", enabled: false },
            { tag: "zero with decimals", flags: { isDeposit: true }, text: "0.00", enabled: false },
            { tag: "a point only", flags: { isDeposit: true }, text: ".", enabled: false },
            { tag: "smallest amount", flags: { isDeposit: true }, text: "0.01", enabled: true }
        ]
    }

    function test_limits(data) {
        for (var key in data.flags)
            form[key] = data.flags[key]
        fnOpenForm()
        fnRetype(data.text)
        compare(fnApply().enabled, data.enabled)
        keyClick(Qt.Key_Return)
        compare(applySpy.count, data.enabled ? 1 : 0)
        compare(form.visible, !data.enabled)
        compare(form.applied, data.enabled)
    }

    // The field takes at most four digits before the point and two after it.
    function test_fieldTakesFourDigits() {
        form.isDeposit = true
        fnOpenForm()
        fnType("12345")
        compare(fnField().text, "1234")
        fnType(".567")
        compare(fnField().text, "1234.56")
        compare(form.sum, 1234.56)
        verify(fnApply().enabled)
    }

    function test_emptyFieldDisablesApply() {
        form.cashIn = 10
        fnOpenForm()
        verify(fnApply().enabled)
        fnField().selectAll()
        keyClick(Qt.Key_Delete)
        compare(fnField().text, "")
        verify(!fnApply().enabled)
        keyClick(Qt.Key_Enter)
        compare(applySpy.count, 0)
        verify(form.opened)
    }

    function test_numberPad() {
        form.isDeposit = true
        fnOpenForm()
        var pad = findChild(form, "numpad")
        var keys = ["7", "point", "0", "5", "point"]
        for (var i = 0; i < keys.length; ++i)
            mouseClick(findChild(pad, "numKey_" + keys[i]))
        compare(fnField().text, "7.05")
        compare(form.sum, 7.05)
        mouseClick(findChild(pad, "numKey_C"))
        compare(fnField().text, "")
        verify(!fnApply().enabled)
        // The pad never takes the focus from the field.
        verify(fnField().activeFocus)
    }

    function test_closedWithoutApply_data() {
        return [ { tag: "Escape", how: "escape" }, { tag: "Отмена", how: "cancel" }, { tag: "cross", how: "cross" } ]
    }

    function test_closedWithoutApply(data) {
        form.cashIn = 10
        fnOpenForm()
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "cancel")
            fnClick(findChild(form, "btnCancel"))
        else
            mouseClick(findChild(form, "btnCross"))
        tryCompare(form, "visible", false)
        compare(applySpy.count, 0)
        compare(form.applied, false)
    }

    // Every opening starts afresh: a deposit after a withdrawal shows an
    // empty field, a withdrawal proposes the cash of this opening.
    function test_reopening() {
        form.cashIn = 10
        fnOpenForm()
        fnRetype("3")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        verify(form.applied)
        form.isDeposit = true
        fnOpenForm()
        compare(fnField().text, "")
        compare(form.applied, false)
        form.close()
        tryCompare(form, "visible", false)
        form.isDeposit = false
        form.cashIn = 7.25
        fnOpenForm()
        compare(fnField().text, "7.25")
        compare(form.sum, 7.25)
    }

    function test_buttonsByKeys() {
        form.cashIn = 10
        fnOpenForm()
        keyClick(Qt.Key_Tab)
        tryCompare(findChild(form, "btnApply"), "activeFocus", true)
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(applySpy.count, 1)
        compare(form.sum, 10)
    }
}
