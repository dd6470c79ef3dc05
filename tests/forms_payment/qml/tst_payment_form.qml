import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The payment form on its own, over the real fiscal model (other-payment
// names "ИНОЕ,ЗАРН", two external check parameters): the change and OK
// rules in both modes, the set and clear buttons, the function keys, the
// parts locked by earlier terminal and QR payments, the rows of the refund
// mode, and one confirmation per opening.
FormTestCase {
    id: tc
    name: "PaymentForm"

    FmPayment {
        id: form
    }

    SignalSpy {
        id: okSpy
        target: form
        signalName: "dialogResultYes"
    }

    function fnItem(name) {
        var item = fnFind(form, name)
        verify(item !== null, "item " + name)
        return item
    }

    function fnSetUp() {
        fm.setPaymOtherTo("ИНОЕ")
        form.refundMode = false
        form.otherEnabled = true
        okSpy.clear()
    }

    function fnTearDown() {
        if (form.visible)
            form.close()
        tryCompare(form, "visible", false)
        fm.setPaymOtherTo("ИНОЕ")
    }

    function fnOpenForm(total, shot) {
        form.totalSum = total
        fnOpen(form, shot)
        tryCompare(fnItem("cashField"), "activeFocus", true)
    }

    // Types text into a money field (empty: the field is left as it is).
    function fnTypeInto(fieldName, text) {
        if (text === "")
            return
        var field = fnItem(fieldName)
        field.forceActiveFocus()
        fnType(text)
    }

    function test_changeAndOk_data() {
        return [
            { tag: "cash with change", total: 10, cash: "15", card: "", other: "", change: 5, ok: true, refundOk: false },
            { tag: "cash exact", total: 10, cash: "10", card: "", other: "", change: 0, ok: true, refundOk: true },
            { tag: "cash short", total: 10, cash: "5", card: "", other: "", change: 0, ok: false, refundOk: false },
            { tag: "cash and card", total: 10, cash: "3", card: "7", other: "", change: 0, ok: true, refundOk: true },
            { tag: "cash beyond card and other", total: 10, cash: "12", card: "4", other: "", change: 6, ok: true,
              refundOk: false },
            { tag: "card covers, cash given", total: 10, cash: "5", card: "10", other: "", change: 0, ok: false,
              refundOk: false },
            { tag: "card covers, cash in cents", total: 0.08, cash: "0.5", card: "0.08", other: "", change: 0,
              ok: false, refundOk: false },
            { tag: "no cash, card and other", total: 10, cash: "", card: "4", other: "6", change: 0, ok: true,
              refundOk: true },
            { tag: "cents", total: 0.3, cash: "", card: "0.1", other: "0.2", change: 0, ok: true, refundOk: true },
            { tag: "decimals in cash", total: 7.35, cash: "7.4", card: "", other: "", change: 0.05, ok: true,
              refundOk: false },
            { tag: "unreadable", total: 10, cash: ".", card: "", other: "", change: 0, ok: false, refundOk: false },
            { tag: "nothing", total: 10, cash: "", card: "", other: "", change: 0, ok: false, refundOk: false }
        ]
    }

    function test_changeAndOk(data) {
        var modes = [false, true]
        for (var m = 0; m < modes.length; ++m) {
            form.refundMode = modes[m]
            fnOpenForm(data.total, modes[m] ? "refund" : "sale")
            fnTypeInto("cashField", data.cash)
            fnTypeInto("cardField", data.card)
            fnTypeInto("otherField", data.other)
            var expectedChange = modes[m] ? 0 : data.change
            fuzzyCompare(form.change, expectedChange, 0.001, "change, refund mode " + modes[m])
            compare(fnItem("changeText").text, Number(expectedChange).toFixed(2))
            var ok = modes[m] ? data.refundOk : data.ok
            compare(fnItem("btnOk").enabled, ok, "OK, refund mode " + modes[m])
            compare(fnItem("totalText").text, Number(data.total).toFixed(2))
            form.close()
            tryCompare(form, "visible", false)
        }
        compare(okSpy.count, 0)
    }

    // Every opening starts afresh: parts, check boxes, note and locks.
    function test_resetOnOpening() {
        fnOpenForm(10)
        fnTypeInto("cashField", "4")
        form.fnSetPosData("note", 6)
        keyClick(Qt.Key_F4)
        compare(form.noPrint, true)
        form.close()
        tryCompare(form, "visible", false)
        fnOpenForm(8)
        compare(form.totalCash, 0)
        compare(form.totalCard, 0)
        compare(fnItem("cashField").text, "")
        compare(fnItem("cardField").text, "")
        compare(fnItem("cardField").enabled, true)
        compare(fnItem("btnSetCard").visible, true)
        compare(fnItem("warningText").visible, false)
        compare(form.noPrint, false)
        compare(form.elCheckPrintCloudUrl, false)
        compare(fnItem("numpad").linkTextField, fnItem("cashField"))
    }

    // The set buttons fill a part with what is left, the clear buttons
    // empty it; keys F1-F3 act as the set buttons, Return in a field as its
    // row's set button, Ctrl+Return as OK.
    function test_setAndClear() {
        fnOpenForm(10)
        fnType("3")
        keyClick(Qt.Key_F2)
        compare(form.totalCard, 7)
        compare(fnItem("cardField").text, "7.00")
        verify(fnItem("cardField").activeFocus)
        compare(fnItem("btnOk").enabled, true)

        fnClick(fnItem("btnClearCard"))
        compare(fnItem("cardField").text, "")
        compare(form.totalCard, 0)
        verify(fnItem("cardField").activeFocus)
        compare(fnItem("numpad").linkTextField, fnItem("cardField"))

        keyClick(Qt.Key_F3)
        compare(form.totalOther, 7)
        compare(fnItem("otherField").text, "7.00")
        verify(fnItem("otherField").activeFocus)

        fnClick(fnItem("btnClearCash"))
        compare(form.totalCash, 0)
        keyClick(Qt.Key_Return)             // Return in the cash field: its set button
        compare(form.totalCash, 3)
        compare(fnItem("cashField").text, "3.00")
        compare(form.visible, true)

        // A change is kept out of the remainder given to the card.
        fnClick(fnItem("btnClearOther"))
        fnClick(fnItem("btnClearCash"))
        fnType("15")
        compare(form.change, 5)
        fnClick(fnItem("btnSetCard"))
        compare(form.totalCard, 0)
        fnClick(fnItem("btnSetCash"))
        compare(form.totalCash, 10)
        compare(form.change, 0)

        waitForRendering(tc)
        fnShot("filled")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        compare(okSpy.count, 1)
        compare(form.visible, false)
    }

    // Ctrl+F3 switches the other kind; F4 and F5 tick the boxes, the e-check
    // label setting "Не печатать" the same way.
    function test_switchAndBoxes() {
        fnOpenForm(10)
        compare(fnItem("otherLabel").text, "ИНОЕ (F3)")
        compare(form.isOtherNowZarn(), false)
        keyClick(Qt.Key_F3, Qt.ControlModifier)
        compare(fnItem("otherLabel").text, "ЗАРН (F3)")
        compare(fm.getPaymOther(), "ЗАРН")
        compare(form.isOtherNowZarn(), true)
        compare(form.totalOther, 0, "Ctrl+F3 is no set key")
        fnClick(fnItem("btnSwitchOther"))
        compare(fnItem("otherLabel").text, "ИНОЕ (F3)")

        keyClick(Qt.Key_F4)
        compare(form.noPrint, true)
        compare(form.elCheckPrintCloudUrl, false)
        keyClick(Qt.Key_F5)
        compare(form.elCheckPrintCloudUrl, true)
        compare(form.noPrint, true)
        keyClick(Qt.Key_F5)
        compare(form.elCheckPrintCloudUrl, false)
        compare(form.noPrint, false)
        fnClick(fnItem("boxElCheck"))
        compare(form.elCheckPrintCloudUrl, true)
        compare(form.noPrint, true)

        // Return on a box presses OK when it is enabled, and only then.
        fnItem("boxNoPrint").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(okSpy.count, 0)
        keyClick(Qt.Key_F1)
        fnItem("boxNoPrint").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(okSpy.count, 1)
    }

    // Ctrl+F3 goes on from the kind set before the opening (as a QR part
    // sets "ЗАРН"), wherever that name stands in the configured list: one
    // press always reaches the other name.
    function test_switchFromTheNameSet_data() {
        return [
            { tag: "ЗАРН set", set: "ЗАРН", next: "ИНОЕ" },
            { tag: "ИНОЕ set", set: "ИНОЕ", next: "ЗАРН" }
        ]
    }

    function test_switchFromTheNameSet(data) {
        for (var round = 0; round < 2; ++round) {
            fm.setPaymOtherTo(data.set)
            fnOpenForm(10)
            compare(fnItem("otherLabel").text, data.set + " (F3)")
            keyClick(Qt.Key_F3, Qt.ControlModifier)
            compare(fnItem("otherLabel").text, data.next + " (F3)", "round " + round)
            form.close()
            tryCompare(form, "visible", false)
        }
    }

    // The extra check parameter row: the configured texts in turn.
    function test_externalParam() {
        fnOpenForm(10)
        compare(form.prpExternalCheckParamsConfigured, true)
        compare(fnItem("rowExternalParam").visible, true)
        var before = fnItem("externalParamText").text
        fnClick(fnItem("btnSwitchExternalParam"))
        var after = fnItem("externalParamText").text
        compare(after, fm.getExternalCheckParam())
        verify(before !== after, "switched from " + before)
        while (fm.getExternalCheckParam() !== "")
            fm.switchExternalCheckParam()
    }

    // Parts paid earlier are shown locked with their notes (as plain text);
    // neither buttons nor keys change them; a QR part makes "ЗАРН" the other
    // kind.
    function test_lockedParts() {
        fnOpenForm(10)
        form.fnSetPosData("RRN: <b>123</b>", 4)
        form.fnSetRtpData("UID: <i>U1</i>", 6)
        var card = fnItem("cardField")
        var other = fnItem("otherField")
        compare(card.text, "4.00")
        compare(other.text, "6.00")
        compare(card.enabled, false)
        compare(other.enabled, false)
        var hidden = ["btnClearCard", "btnSetCard", "btnClearOther", "btnSetOther", "btnSwitchOther"]
        for (var i = 0; i < hidden.length; ++i)
            compare(fnItem(hidden[i]).visible, false, hidden[i])
        compare(fnItem("otherLabel").text, "ЗАРН (F3)")
        compare(form.isOtherNowZarn(), true)
        var warning = fnItem("warningText")
        compare(warning.visible, true)
        compare(warning.text, "RRN: <b>123</b> UID: <i>U1</i>")
        compare(warning.textFormat, Text.PlainText)
        compare(fnItem("otherLabel").textFormat, Text.PlainText)
        compare(fnItem("btnOk").enabled, true)

        fnType("5")
        keyClick(Qt.Key_F2)
        keyClick(Qt.Key_F3)
        keyClick(Qt.Key_F3, Qt.ControlModifier)
        compare(form.totalCard, 4)
        compare(form.totalOther, 6)
        compare(fm.getPaymOther(), "ЗАРН")
        compare(form.change, 0)
        compare(fnItem("btnOk").enabled, false)
        waitForRendering(tc)
        fnShot("locked")
    }

    // OK confirms once per opening, however often it is pressed.
    function test_okOnce() {
        fnOpenForm(10)
        keyClick(Qt.Key_F1)
        var ok = fnItem("btnOk")
        form.fnOk()
        form.fnOk()
        compare(okSpy.count, 1)
        compare(ok.enabled, false)
        compare(form.visible, false)
        fnOpenForm(10)
        compare(ok.enabled, false)
        keyClick(Qt.Key_F1)
        compare(ok.enabled, true)
        fnClick(ok)
        compare(okSpy.count, 2)
    }

    // The number pad types into the field clicked last.
    function test_numpad() {
        fnOpenForm(10)
        fnClick(fnFind(form, "numKey_4"))
        fnClick(fnFind(form, "numKey_point"))
        fnClick(fnFind(form, "numKey_5"))
        compare(fnItem("cashField").text, "4.5")
        compare(form.totalCash, 4.5)
        mouseClick(fnItem("cardField"))
        compare(fnItem("numpad").linkTextField, fnItem("cardField"))
        fnClick(fnFind(form, "numKey_5"))
        fnClick(fnFind(form, "numKey_point"))
        fnClick(fnFind(form, "numKey_5"))
        compare(form.totalCard, 5.5)
        compare(fnItem("btnOk").enabled, true)
        fnClick(fnFind(form, "numKey_C"))
        compare(form.totalCard, 0)
    }

    // The refund form: its title and OK, no change row, the other row only
    // when it is offered.
    function test_refundRows_data() {
        return [
            { tag: "sale", refund: false, other: true },
            { tag: "refund with other", refund: true, other: true },
            { tag: "refund without other", refund: true, other: false }
        ]
    }

    function test_refundRows(data) {
        form.refundMode = data.refund
        form.otherEnabled = data.other
        fnOpenForm(10, data.tag)
        compare(fnItem("title").text, data.refund ? "Сумма возврата денежных средств" : "Оплата чека")
        compare(fnItem("btnOk").text, data.refund ? "Возврат" : "Оплатить")
        compare(fnItem("rowChange").visible, !data.refund)
        compare(fnItem("rowOther").visible, data.other)
        keyClick(Qt.Key_F3)
        compare(form.totalOther, data.other ? 10 : 0)
    }
}
