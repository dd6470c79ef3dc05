import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"

// Every menu and operation form loads with the program's names published,
// shows and goes away without a single QML warning, and leaves a picture of
// itself.
FormTestCase {
    id: tc
    name: "LoadMenus"

    Item {
        id: host
        anchors.fill: parent
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
    }

    function fnCreate(file) {
        var component = Qt.createComponent("qrc:/content/" + file)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(host)
        verify(object !== null, "created " + file)
        return object
    }

    function test_forms_data() {
        return [
            { tag: "FmMoneyorder-deposit", file: "forms/FmMoneyorder.qml", flags: { isDeposit: true } },
            { tag: "FmMoneyorder-withdrawal", file: "forms/FmMoneyorder.qml", flags: { cashIn: 245.7 } },
            { tag: "FmMoneyorder-issuing", file: "forms/FmMoneyorder.qml", flags: { issuing: true, cashIn: 80 } },
            { tag: "FmMoneyorder-price", file: "forms/FmMoneyorder.qml", flags: { changePrice: true, sum: 3.45 } },
            { tag: "FmQueryElCheckOption", file: "forms/FmQueryElCheckOption.qml", flags: {} },
            { tag: "FmPredcheck", file: "forms/FmPredcheck.qml", flags: {} }
        ]
    }

    function test_forms(data) {
        var form = fnCreate(data.file)
        for (var key in data.flags)
            form[key] = data.flags[key]
        fnOpen(form, data.tag)
        form.close()
        tryCompare(form, "visible", false)
        form.destroy()
        wait(0)
    }

    function test_menus_data() {
        return [
            { tag: "MenuFunctions", file: "MenuFunctions.qml" },
            { tag: "MenuReports", file: "MenuReports.qml" }
        ]
    }

    function test_menus(data) {
        var menu = fnCreate(data.file)
        compare(menu.width, host.width)
        compare(menu.height, host.height)
        menu.run()
        tryCompare(menu.prpMenu, "opened", true)
        waitForRendering(host)
        fnShot(data.tag)
        menu.prpMenu.close()
        tryCompare(menu.prpMenu, "visible", false)
        menu.destroy()
        wait(0)
    }

    function test_predcheckEntry() {
        var entry = fnCreate("MenuFunctions_predcheck.qml")
        entry.run()
        tryCompare(entry.prpForm, "opened", true)
        waitForRendering(host)
        fnShot("MenuFunctions_predcheck")
        entry.prpForm.close()
        tryCompare(entry.prpForm, "visible", false)
        entry.destroy()
        wait(0)
    }
}
