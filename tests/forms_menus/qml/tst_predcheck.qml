import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The pre-check entry and its table on the real pre-check model
// (ModelPredCheck on the data store with the sample shop's four
// pre-checks), taking a row into the check by keys and by the pointer.
FormTestCase {
    id: tc
    name: "Predcheck"

    MenuFunctions_predcheck {
        id: entry
    }

    readonly property var form: entry.prpForm

    function fnSetUp() {
        modelCheck.reset()
    }

    function fnTearDown() {
        form.close()
        tryCompare(form, "visible", false)
    }

    function fnTable() { return findChild(form, "table") }

    function fnRun() {
        entry.run()
        tryCompare(form, "opened", true)
        tryCompare(fnTable(), "activeFocus", true)
        tryCompare(fnTable(), "rows", 4)
        waitForRendering(fnTable())
    }

    // The centre of a row of the table.
    function fnRowY(row) {
        var table = fnTable()
        return row * (table.prpRowHeight + table.rowSpacing) + table.prpRowHeight / 2
    }

    function fnVerifyTaken(row) {
        var taken = modelCheck.takenPredChecks()
        compare(taken.length, 1)
        compare(taken[0].Barcode, testSetup.predCheckBarcode(row))
        verify(taken[0].Lines > 0, "the pre-check's lines are handed over")
    }

    function test_opening() {
        var finds = testSetup.storeRequestCount("find", "PredCheck")
        fnRun()
        compare(testSetup.storeRequestCount("find", "PredCheck"), finds + 1)
        compare(form.width, 1000)
        compare(form.height, 550)
        compare(form.x, (tc.width - 1000) / 2)
        compare(form.y, (tc.height - 550) / 2)
        compare(findChild(form, "title").text, "Предчеки")
        compare(findChild(form, "btnToCheck").text, "В чек")
        compare(findChild(form, "btnCancel").text, "Отмена")
        compare(fnTable().columns, 6)
        compare(fnTable().selectedRow, 0)
        // The table is laid out by the model's column shares.
        verify(fnTable().prpStyled, "columns styled by the model")
        fnShot("table")
        // Each opening reloads.
        form.close()
        tryCompare(form, "visible", false)
        fnRun()
        compare(testSetup.storeRequestCount("find", "PredCheck"), finds + 2)
    }

    function test_takeByKeys_data() {
        return [
            { tag: "Return on the first row", downs: 0, key: Qt.Key_Return },
            { tag: "Enter on the third row", downs: 2, key: Qt.Key_Enter },
            { tag: "Down past the end", downs: 6, key: Qt.Key_Return }
        ]
    }

    function test_takeByKeys(data) {
        fnRun()
        for (var i = 0; i < data.downs; ++i)
            keyClick(Qt.Key_Down)
        var row = Math.min(data.downs, 3)
        compare(fnTable().selectedRow, row)
        keyClick(data.key)
        tryCompare(form, "visible", false)
        fnVerifyTaken(row)
    }

    function test_takeByPointer_data() {
        return [
            { tag: "double click", row: 2, how: "double" },
            { tag: "right click", row: 3, how: "right" },
            { tag: "В чек", row: 1, how: "button" }
        ]
    }

    function test_takeByPointer(data) {
        fnRun()
        var table = fnTable()
        if (data.how === "double") {
            mouseDoubleClickSequence(table, 40, fnRowY(data.row))
        } else if (data.how === "right") {
            mouseClick(table, 40, fnRowY(data.row), Qt.RightButton)
        } else {
            mouseClick(table, 40, fnRowY(data.row))
            compare(table.selectedRow, data.row)
            fnClick(findChild(form, "btnToCheck"))
        }
        tryCompare(form, "visible", false)
        fnVerifyTaken(data.row)
    }

    // The check model refused the pre-check: the form closes all the same
    // (the check model says why).
    function test_refusedByTheCheck() {
        modelCheck.takeAnswer = false
        fnRun()
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        fnVerifyTaken(0)
    }

    function test_closedWithoutTaking_data() {
        return [ { tag: "Escape", how: "escape" }, { tag: "Отмена", how: "cancel" }, { tag: "cross", how: "cross" } ]
    }

    function test_closedWithoutTaking(data) {
        fnRun()
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "cancel")
            fnClick(findChild(form, "btnCancel"))
        else
            mouseClick(findChild(form, "btnCross"))
        tryCompare(form, "visible", false)
        compare(modelCheck.takenPredChecks().length, 0)
    }

    // No row to pick (the table is empty, here because the load failed):
    // "В чек" takes nothing into the check, the form just closes.
    function test_nothingToPick() {
        verify(testSetup.failNextStoreRequest("База занята"))
        // The data-store link logs the refusal.
        formTest.allowWarning("База занята")
        entry.run()
        tryCompare(form, "opened", true)
        tryCompare(fnTable(), "activeFocus", true)
        tryCompare(fnTable(), "rows", 0)
        fnClick(findChild(form, "btnToCheck"))
        tryCompare(form, "visible", false)
        compare(modelCheck.takenPredChecks().length, 0)
    }

    // The selection starts at the first row on every opening.
    function test_selectionResets() {
        fnRun()
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(fnTable().selectedRow, 2)
        keyClick(Qt.Key_Escape)
        tryCompare(form, "visible", false)
        fnRun()
        compare(fnTable().selectedRow, 0)
    }
}
