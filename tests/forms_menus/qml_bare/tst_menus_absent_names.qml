import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// With no module or model published the menus load without a warning,
// refuse to open for want of a logged-in cashier, and the pre-check form
// shows its demo table and takes nothing.
FormTestCase {
    id: tc
    name: "MenusAbsentNames"

    MenuFunctions {
        id: functions
    }

    MenuReports {
        id: reports
    }

    function test_menusAskForACashier_data() {
        return [ { tag: "functions", menu: "functions" }, { tag: "cash operations", menu: "reports" } ]
    }

    function test_menusAskForACashier(data) {
        var menu = data.menu === "functions" ? functions : reports
        menu.run()
        var error = findChild(menu, "fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(menu.prpMenu.visible, false)
        error.close()
        tryCompare(error, "visible", false)
    }

    function test_noTerminal() {
        compare(reports.isPosTerminalInstalled, false)
    }

    function test_predcheckDemoTable() {
        var form = functions.prpPredcheck.prpForm
        functions.prpPredcheck.run()
        tryCompare(form, "opened", true)
        var table = findChild(form, "table")
        tryCompare(table, "rows", 3)
        compare(table.prpStyled, false)
        waitForRendering(table)
        fnShot("predcheck-demo")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
    }
}
