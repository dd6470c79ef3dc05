import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The quantity form on its own: its OK rule, the +1/-1 and Delete keys, the
// number pad, and weighing on the real Massa-K driver against the scales
// stand-in ("plgScales").
FormTestCase {
    id: tc
    name: "CountQuery"

    Item {
        id: mainArea
        anchors.fill: parent

        FmGoodsCountQuery {
            id: count
            onDialogResultYes: tc.prpResults.push(count.qnt)
        }
    }

    property var prpResults: []
    property var field: null
    property var btnOk: null
    property var btnWeigh: null

    function initTestCase() {
        field = fnFind(count, "countField")
        btnOk = fnFind(count, "btnOk")
        btnWeigh = fnFind(count, "btnWeigh")
    }

    function fnSetUp() {
        testSetup.useScales()
        tc.prpResults = []
    }

    function fnTearDown() {
        if (count.visible)
            count.close()
        tryCompare(count, "visible", false)
    }

    // Opens the form for a line (given quantity) of goods with that flag.
    function fnOpenFor(fractionFlag, quantity) {
        count.name = "Сыр «Гауда» 45%"
        count.barcode = "4810000010413"
        count.price = "21.50"
        count.fractionFlag = fractionFlag
        count.qnt = quantity
        count.oldqnt = quantity
        count.open()
        tryCompare(count, "opened", true)
        tryCompare(field, "activeFocus", true)
    }

    function test_okRule_data() {
        return [
            { tag: "empty", flag: 1, typed: "", text: "", ok: false },
            { tag: "0 is accepted", flag: 1, typed: "0", text: "0", ok: true },
            { tag: "1000", flag: 0, typed: "1000", text: "1000", ok: true },
            { tag: "above 1000", flag: 0, typed: "1001", text: "1001", ok: false },
            { tag: "piece goods take no point", flag: 0, typed: "1.5", text: "15", ok: true },
            { tag: "3 decimals at most", flag: 1, typed: "1.2345", text: "1.234", ok: true },
            { tag: "comma becomes a point", flag: 1, typed: "0,75", text: "0.75", ok: true }
        ]
    }

    function test_okRule(data) {
        fnOpenFor(data.flag, 0)
        fnType(data.typed)
        compare(field.text, data.text)
        compare(btnOk.enabled, data.ok)
        compare(count.qnt, data.text === "" ? 0 : Number(data.text))
        // The pad has its point key for goods sold by weight only.
        compare(fnFind(count, "numKey_point").visible, data.flag === 1)
        keyClick(Qt.Key_Return)
        compare(tc.prpResults.length, data.ok ? 1 : 0)
    }

    function test_plusAndMinus() {
        fnOpenFor(0, 3)
        fnShot("line")
        compare(field.text, "", "the field starts empty")
        keyClick(Qt.Key_Plus)
        compare(field.text, "1")
        keyClick(Qt.Key_Plus)
        fnClick(fnFind(count, "btnPlus"))
        compare(count.qnt, 3)
        keyClick(Qt.Key_Minus)
        compare(field.text, "2")
        keyClick(Qt.Key_Minus)
        keyClick(Qt.Key_Minus)
        compare(count.qnt, 1, "not below 1")
        field.text = "1000"
        keyClick(Qt.Key_Plus)
        compare(count.qnt, 1000, "not above 1000")
    }

    function test_deleteAnswersMinusOne_data() {
        return [ { tag: "Delete key", key: true }, { tag: "Удалить", key: false } ]
    }

    function test_deleteAnswersMinusOne(data) {
        fnOpenFor(0, 2)
        verify(fnFind(count, "btnDelete").visible)
        if (data.key)
            keyClick(Qt.Key_Delete)
        else
            fnClick(fnFind(count, "btnDelete"))
        tryCompare(count, "visible", false)
        compare(tc.prpResults, [-1])
    }

    function test_deleteHiddenForNewGoods() {
        fnOpenFor(0, 0)
        verify(!fnFind(count, "btnDelete").visible)
        fnType("12")
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Delete)
        compare(field.text, "1", "Delete edits the field")
        verify(count.opened)
    }

    function test_weigh_data() {
        return [
            { tag: "stable weight", grams: 1234, stable: true, text: "1.234", qnt: 1.234, ok: true, color: "#dddddd" },
            { tag: "not ready", grams: 1234, stable: false, text: "-1", qnt: -1, ok: false, color: "#ff0000" }
        ]
    }

    function test_weigh(data) {
        verify(testSetup.answerWeight(data.grams, data.stable))
        fnOpenFor(1, 0)
        verify(btnWeigh.visible)
        fnType("5")
        var requests = testSetup.scalesRequests()
        keyClick(Qt.Key_F7)
        compare(field.text, "", "cleared while weighing")
        compare(btnWeigh.background.color, Qt.color("yellow"))
        fnShot("weighing")
        // A second press while the weight is awaited asks nothing more.
        fnClick(btnWeigh)
        tryCompare(field, "text", data.text, 5000)
        compare(testSetup.scalesRequests(), requests + 1)
        compare(count.qnt, data.qnt)
        compare(btnOk.enabled, data.ok)
        compare(btnWeigh.background.color, Qt.color(data.color))
        fnShot(data.stable ? "weighed" : "not-ready")
    }

    // An answer that comes while the form is closed is not taken.
    function test_weightAfterClosing() {
        verify(testSetup.answerWeight(2000, true))
        fnOpenFor(1, 0)
        keyClick(Qt.Key_F7)
        count.close()
        tryCompare(count, "visible", false)
        wait(600)
        fnOpenFor(1, 0)
        compare(field.text, "")
        compare(btnWeigh.background.color, Qt.color("#dddddd"))
    }

    function test_weighHidden_data() {
        return [
            { tag: "piece goods", flag: 0, scales: "real" },
            { tag: "no scales", flag: 1, scales: "none" },
            { tag: "scales not initialised", flag: 1, scales: "idle" }
        ]
    }

    function test_weighHidden(data) {
        if (data.scales === "none")
            testSetup.withdrawScales()
        else if (data.scales === "idle")
            testSetup.useUninitialisedScales()
        fnOpenFor(data.flag, 0)
        verify(!btnWeigh.visible)
        var requests = testSetup.scalesRequests()
        keyClick(Qt.Key_F7)
        wait(50)
        compare(testSetup.scalesRequests(), requests)
    }
}
