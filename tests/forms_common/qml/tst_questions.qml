import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The question forms: yes/no, text query (password mode, scans) and number
// query.
FormTestCase {
    id: tc
    name: "Questions"

    Item {
        id: host
        anchors.fill: parent

        FmMessageBoxYN {
            id: fmYesNo
            title: "Подтверждение"
            text: "Удалить указанный товар из чека?"
        }

        FmQuery {
            id: fmQuery
            title: "Запрос"
            text: "Введите пароль для кассира 'Иванова Анна'"
        }

        FmQueryNumber {
            id: fmNumber
        }
    }

    SignalSpy { id: ynResult; target: fmYesNo; signalName: "dialogResult" }
    SignalSpy { id: ynYes; target: fmYesNo; signalName: "dialogResultYes" }
    SignalSpy { id: queryResult; target: fmQuery; signalName: "dialogResult" }
    SignalSpy { id: queryYes; target: fmQuery; signalName: "dialogResultYes" }
    SignalSpy { id: numberYes; target: fmNumber; signalName: "dialogResultYes" }

    function fnSetUp() {
        ynResult.clear()
        ynYes.clear()
        queryResult.clear()
        queryYes.clear()
        numberYes.clear()
        plgScaner.clearLockCalls()
    }

    function fnTearDown() {
        fmYesNo.close()
        fmQuery.close()
        fmNumber.close()
        tryCompare(fmQuery, "visible", false)
        fmQuery.passwordMode = false
        fmQuery.scanEnabled = false
        fmNumber.minNumber = 1
        fmNumber.maxNumber = 999999
    }

    // ---- yes/no -------------------------------------------------------

    function test_yesNoLayout() {
        fnOpen(fmYesNo, "yes-no")
        compare(fmYesNo.width, 715)
        compare(fmYesNo.height, 286)
        compare(fmYesNo.x, (host.width - 715) / 2)
        compare(fnFind(fmYesNo, "title").text, "Подтверждение")
        compare(fnFind(fmYesNo, "text").textFormat, Text.PlainText)
        // "Да" has the focus.
        tryCompare(fnFind(fmYesNo, "btnYes"), "activeFocus", true)
    }

    function test_yesNoAnswers_data() {
        return [
            { tag: "Enter on Да", how: "enterYes", result: true },
            { tag: "Return on Да", how: "returnYes", result: true },
            { tag: "Enter on Нет answers no", how: "enterNo", result: false },
            { tag: "Return on Нет answers no", how: "returnNo", result: false },
            { tag: "click Да", how: "clickYes", result: true },
            { tag: "click Нет", how: "clickNo", result: false },
            { tag: "the cross", how: "cross", result: false }
        ]
    }

    function test_yesNoAnswers(data) {
        fnOpen(fmYesNo)
        var yes = fnFind(fmYesNo, "btnYes")
        var no = fnFind(fmYesNo, "btnNo")
        tryCompare(yes, "activeFocus", true)
        if (data.how === "enterYes") {
            keyClick(Qt.Key_Enter)
        } else if (data.how === "returnYes") {
            keyClick(Qt.Key_Return)
        } else if (data.how === "enterNo" || data.how === "returnNo") {
            keyClick(Qt.Key_Tab)
            tryCompare(no, "activeFocus", true)
            keyClick(data.how === "enterNo" ? Qt.Key_Enter : Qt.Key_Return)
        } else if (data.how === "clickYes") {
            fnClick(yes)
        } else if (data.how === "clickNo") {
            fnClick(no)
        } else {
            mouseClick(fnFind(fmYesNo, "btnCross"))
        }
        tryCompare(fmYesNo, "visible", false)
        compare(ynResult.count, 1)
        compare(ynResult.signalArguments[0][0], data.result)
        compare(ynYes.count, data.result ? 1 : 0)
    }

    function test_yesNoArrowKeysMoveBetweenButtons() {
        fnOpen(fmYesNo)
        keyClick(Qt.Key_Right)
        tryCompare(fnFind(fmYesNo, "btnNo"), "activeFocus", true)
        keyClick(Qt.Key_Left)
        tryCompare(fnFind(fmYesNo, "btnYes"), "activeFocus", true)
    }

    function test_yesNoClosedWithoutAnswer_data() {
        return [ { tag: "Escape", how: "escape" }, { tag: "press outside", how: "outside" } ]
    }

    function test_yesNoClosedWithoutAnswer(data) {
        fnOpen(fmYesNo)
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(tc, 5, 5)
        tryCompare(fmYesNo, "visible", false)
        compare(ynResult.count, 0)
        compare(ynYes.count, 0)
    }

    // ---- text query ---------------------------------------------------

    function test_queryOkByEnter() {
        fmQuery.value = "Старое имя"
        fnOpen(fmQuery, "query")
        var input = fnFind(fmQuery, "input")
        tryCompare(input, "activeFocus", true)
        // A plain query keeps its pre-filled value.
        compare(fmQuery.value, "Старое имя")
        compare(fnFind(fmQuery, "text").textFormat, Text.PlainText)
        input.selectAll()
        fnType("Novoe")
        keyClick(Qt.Key_Enter)
        tryCompare(fmQuery, "visible", false)
        compare(queryResult.count, 1)
        compare(queryResult.signalArguments[0][0], true)
        compare(queryYes.count, 1)
        compare(fmQuery.value, "Novoe")
    }

    function test_queryCancelled_data() {
        return [
            { tag: "Отмена", how: "cancel", result: true },
            { tag: "Enter on Отмена", how: "enterCancel", result: true },
            { tag: "the cross", how: "cross", result: true },
            { tag: "Escape", how: "escape", result: false }
        ]
    }

    function test_queryCancelled(data) {
        fnOpen(fmQuery)
        fnType("abc")
        if (data.how === "cancel") {
            fnClick(fnFind(fmQuery, "btnCancel"))
        } else if (data.how === "enterCancel") {
            fnFind(fmQuery, "btnCancel").forceActiveFocus()
            keyClick(Qt.Key_Enter)
        } else if (data.how === "cross") {
            mouseClick(fnFind(fmQuery, "btnCross"))
        } else {
            keyClick(Qt.Key_Escape)
        }
        tryCompare(fmQuery, "visible", false)
        compare(queryYes.count, 0)
        compare(queryResult.count, data.result ? 1 : 0)
        if (data.result)
            compare(queryResult.signalArguments[0][0], false)
        // No answer is left behind.
        compare(fmQuery.value, "")
    }

    function test_passwordModeMasksAndEmpties() {
        fmQuery.passwordMode = true
        fmQuery.value = "left over"
        fnOpen(fmQuery)
        var input = fnFind(fmQuery, "input")
        compare(input.echoMode, TextInput.Password)
        compare(fmQuery.value, "")
        fnType("1111")
        fnShot("password")
        keyClick(Qt.Key_Return)
        tryCompare(fmQuery, "visible", false)
        compare(fmQuery.value, "1111")
        // Emptied again on the next opening.
        fnOpen(fmQuery)
        compare(fmQuery.value, "")
    }

    function test_passwordFieldLocksTheScannerWedge() {
        fmQuery.passwordMode = true
        fnOpen(fmQuery)
        var input = fnFind(fmQuery, "input")
        tryCompare(input, "activeFocus", true)
        compare(plgScaner.locked, true)
        // Focus away from the field (to "OK") unlocks, back locks again.
        keyClick(Qt.Key_Tab)
        tryCompare(fnFind(fmQuery, "btnOk"), "activeFocus", true)
        compare(plgScaner.locked, false)
        input.forceActiveFocus()
        compare(plgScaner.locked, true)
        keyClick(Qt.Key_Escape)
        tryCompare(fmQuery, "visible", false)
        compare(plgScaner.locked, false)
        compare(plgScaner.lockCalls(), [true, false, true, false])
    }

    function test_plainQueryNeverLocksTheScanner() {
        fnOpen(fmQuery)
        tryCompare(fnFind(fmQuery, "input"), "activeFocus", true)
        keyClick(Qt.Key_Escape)
        tryCompare(fmQuery, "visible", false)
        compare(plgScaner.lockCalls(), [])
    }

    function test_scanFillsAndConfirms() {
        fmQuery.scanEnabled = true
        fnOpen(fmQuery)
        plgScaner.sendRtP("https://pay.example.by/rtpraschet?x=1")
        tryCompare(fmQuery, "visible", false)
        compare(queryYes.count, 1)
        compare(fmQuery.value, "https://pay.example.by/rtpraschet?x=1")
    }

    function test_scanIgnored_data() {
        return [ { tag: "scanning not enabled", enabled: false, open: true },
                 { tag: "query closed", enabled: true, open: false } ]
    }

    function test_scanIgnored(data) {
        fmQuery.value = ""
        fmQuery.scanEnabled = data.enabled
        if (data.open)
            fnOpen(fmQuery)
        plgScaner.sendRtP("https://pay.example.by/rtpraschet?x=1")
        wait(50)
        compare(queryYes.count, 0)
        compare(queryResult.count, 0)
        compare(fmQuery.value, "")
        compare(fmQuery.opened, data.open)
    }

    // ---- number query -------------------------------------------------

    function test_numberQueryLayout() {
        fnOpen(fmNumber, "number")
        compare(fmNumber.width, 800)
        compare(fmNumber.height, 600)
        compare(fmNumber.x, (host.width - 800) / 2)
        compare(fmNumber.y, (host.height - 600) / 2)
        compare(fnFind(fmNumber, "text").text, "Номер?")
        compare(fnFind(fmNumber, "title").text, "Запрос")
        tryCompare(fnFind(fmNumber, "input"), "activeFocus", true)
        // Integer mode: no point key.
        compare(fnFind(fmNumber, "numKey_point").visible, false)
    }

    function test_numberLimits_data() {
        return [
            { tag: "default minimum refuses 0", min: 1, max: 999999, typed: "0", ok: false },
            { tag: "default minimum takes 1", min: 1, max: 999999, typed: "1", ok: true },
            { tag: "minimum 0 takes 0", min: 0, max: 999999, typed: "0", ok: true },
            { tag: "minimum 0, empty is 0", min: 0, max: 999999, typed: "", ok: true },
            { tag: "empty is refused", min: 1, max: 999999, typed: "", ok: false },
            { tag: "largest number", min: 1, max: 999999, typed: "999999", ok: true },
            { tag: "above the maximum", min: 1, max: 100, typed: "101", ok: false },
            { tag: "at the maximum", min: 1, max: 100, typed: "100", ok: true }
        ]
    }

    function test_numberLimits(data) {
        fmNumber.minNumber = data.min
        fmNumber.maxNumber = data.max
        fnOpen(fmNumber)
        compare(fmNumber.number, 0)
        fnType(data.typed)
        compare(fnFind(fmNumber, "btnOk").enabled, data.ok)
        keyClick(Qt.Key_Return)
        if (data.ok) {
            tryCompare(fmNumber, "visible", false)
            compare(numberYes.count, 1)
            compare(fmNumber.number, data.typed === "" ? 0 : parseInt(data.typed))
        } else {
            // Enter does nothing while "Принять" is disabled.
            wait(20)
            verify(fmNumber.opened)
            compare(numberYes.count, 0)
        }
    }

    function test_numberInputTakesSixDigitsOnly() {
        fnOpen(fmNumber)
        fnType("12a3-4.567")
        compare(fnFind(fmNumber, "input").text, "123456")
        compare(fmNumber.number, 123456)
    }

    function test_numberPadAndReset() {
        fnOpen(fmNumber)
        mouseClick(fnFind(fmNumber, "numKey_4"))
        mouseClick(fnFind(fmNumber, "numKey_2"))
        compare(fmNumber.number, 42)
        // The pad never takes the focus from the input.
        verify(fnFind(fmNumber, "input").activeFocus)
        fnClick(fnFind(fmNumber, "btnOk"))
        tryCompare(fmNumber, "visible", false)
        compare(numberYes.count, 1)
        // Every opening starts again from nothing.
        fnOpen(fmNumber)
        compare(fmNumber.number, 0)
        compare(fnFind(fmNumber, "input").text, "")
    }

    function test_numberCancel() {
        fnOpen(fmNumber)
        fnType("5")
        fnClick(fnFind(fmNumber, "btnCancel"))
        tryCompare(fmNumber, "visible", false)
        compare(numberYes.count, 0)
    }
}
