import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"

// The application window when no module or model is published: it starts,
// asks for a cashier from an empty list, runs its panels on demo data, its
// keys and status bar work without a warning, and it still closes only
// through the close query.
FormTestCase {
    id: tc
    name: "MainWindowBare"

    property var app: null

    function fnTearDown() {
        if (app !== null) {
            app.closeAllowed = true
            app.close()
            app.destroy()
            app = null
            wait(0)
        }
    }

    function test_runs_without_names() {
        var component = Qt.createComponent("qrc:/content/Application.qml")
        compare(component.status, Component.Ready, component.errorString())
        app = component.createObject(null)
        tryCompare(app, "mInitialized", true)
        app.requestActivate()
        tryCompare(app, "active", true)
        var mw = app.prpMainWindow
        compare(app.appFontSize, 12)
        compare(mw.isPosTerminalInstalled, false)
        compare(mw.isZarnIntegrationInstalled, false)
        compare(mw.prpIsCustomerDisplayConfigured, false)
        compare(mw.prpCustomerDisplay.visible, false)
        compare(mw.prpCheck.demoMode, true)
        compare(mw.prpSalesGroupList.prpGrid.count, 10)
        compare(mw.prpSalesHotList.prpGrid.count, 10)
        compare(fnFind(mw, "btnPosTerminal").visible, false)
        compare(fnFind(mw, "btnZarn").visible, false)

        var list = fnFind(fnFind(mw, "selectCashier"), "listUsers")
        tryCompare(list, "opened", true)
        list.close()
        tryCompare(list, "visible", false)
        tryVerify(function() { return mw.activeFocus })

        // F3 and F4 without the authentication module and the pole display.
        wait(120)
        formTest.keyClickIn(app, Qt.Key_F3)
        verify(mw.activeFocus)
        wait(120)
        formTest.keyClickIn(app, Qt.Key_F4)
        tryCompare(list, "opened", true)
        list.close()
        tryCompare(list, "visible", false)
        // The plug-in openers tell that no cashier is logged in.
        mw.fnRunPluginAddGoods()
        tryCompare(mw.prpErrorForm, "opened", true)
        mw.prpErrorForm.close()

        var bar = app.prpStatusBar
        wait(1100)
        compare(fnFind(bar, "cashierName").text, "ЗАБЛОКИРОВАНО")
        compare(fnFind(bar, "shiftState").text, "?")
        compare(fnFind(bar, "scanerIcon").source.toString().indexOf("BarcodeScanner_OFF") >= 0, true)
        compare(fnFind(bar, "scaleIcon").source.toString().indexOf("Scale_OFF") >= 0, true)
        compare(fnFind(bar, "networkDot").color, Qt.color("red"))
        compare(fnFind(bar, "fiscalDot").color, Qt.color("red"))
        waitForRendering(app.contentItem)
        verify(formTest.saveScreen(app.contentItem, name + "-bare") !== "")

        app.close()
        tryCompare(app.prpCloseQuery, "opened", true)
        compare(app.visible, true)
    }
}
