import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// Pre-checks picked in the functions menu go into the real check model
// ("modelCheck"): the check opens, takes the lines and is stored; a template
// taken twice is refused the second time; the shift closing then asks about
// the open check.
FormTestCase {
    id: tc
    name: "PredcheckIntoCheck"

    MenuFunctions {
        id: functions
    }

    MenuReports {
        id: reports
    }

    readonly property var form: functions.prpPredcheck.prpForm

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
    }

    function fnTearDown() {
        if (form.visible)
            form.close()
        var names = ["menuList", "ynOpenCheck", "ynCashIn", "fmError"]
        for (var i = 0; i < names.length; ++i) {
            var popup = findChild(reports, names[i])
            if (popup.visible)
                popup.close()
        }
    }

    // The row of the pre-check table with that barcode (the first one).
    function fnRowOf(barcode) {
        for (var row = 0; row < 4; ++row) {
            if (testSetup.predCheckBarcode(row) === barcode)
                return row
        }
        fail("no pre-check " + barcode)
    }

    // Picks the pre-check with that barcode through the functions menu.
    function fnTake(barcode) {
        functions.run()
        tryCompare(functions.prpMenu, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(form, "opened", true)
        tryCompare(findChild(form, "table"), "rows", 4)
        var row = fnRowOf(barcode)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
    }

    // The open check as stored now.
    function fnStoredOpenCheck() {
        var checks = testSetup.storedDocuments("Check")
        var found = null
        for (var i = 0; i < checks.length; ++i) {
            if (checks[i].StatusFlag === 0 && checks[i].Id === testSetup.currentCheck().Id)
                found = checks[i]
        }
        verify(found !== null, "the open check is stored")
        return found
    }

    function test_aTemplate() {
        verify(!modelCheck.getCheckIsOpen())
        fnTake("9900000000024")
        verify(modelCheck.getCheckIsOpen(), "a check was opened")
        compare(modelCheck.getLinesCount(), 2)
        var stored = fnStoredOpenCheck()
        compare(stored.Lines.length, 2)
        compare(stored.TotalSum, 4.44)
        compare(stored.PredChecks.length, 1)
        compare(stored.PredChecks[0].Barcode, "9900000000024")
    }

    function test_bTemplateTwiceRefused() {
        fnTake("9900000000024")
        compare(modelCheck.getLinesCount(), 2)
        compare(fnStoredOpenCheck().TotalSum, 4.44)
    }

    function test_cSecondPreCheck() {
        fnTake("9900000000017")
        var stored = fnStoredOpenCheck()
        compare(stored.PredChecks.length, 2)
        fuzzyCompare(stored.TotalSum, 4.44 + 8.34, 0.001)
        // A pre-check picked in the form stays in the store until its check
        // is closed.
        var predChecks = testSetup.storedPredChecks()
        var kept = false
        for (var i = 0; i < predChecks.length; ++i) {
            if (predChecks[i].Barcode === "9900000000017" && predChecks[i].Deleted === false)
                kept = true
        }
        verify(kept, "the pre-check is still stored")
    }

    function test_dCloseShiftAsksAboutTheOpenCheck() {
        verify(testSetup.openShift())
        var closings = testSetup.posRequests("closeshift").length
        reports.run()
        tryCompare(reports.prpMenu, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        var question = findChild(reports, "ynOpenCheck")
        tryCompare(question, "opened", true)
        compare(question.text, "Имеется не закрытый чек. Вы уверены, что хотите закрыть смену?")
        fnShot("open-check-question")
        fnClick(findChild(question, "btnNo"))
        tryCompare(question, "visible", false)
        compare(testSetup.posRequests("closeshift").length, closings)
        verify(testSetup.shiftOpened())
    }
}
