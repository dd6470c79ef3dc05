import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"

// The discount forms loaded without the discount module (and without the
// check model): no QML warning; the catalogue form shows its fixed demo
// table and applies nothing.
FormTestCase {
    id: tc
    name: "DiscountAbsentNames"

    Item {
        id: host
        anchors.fill: parent
    }

    function fnSetUp() {
        testSetup.restoreModules()
        verify(testSetup.resetCheck())
    }

    function cleanupTestCase() {
        testSetup.restoreModules()
    }

    function fnCreate(file) {
        var component = Qt.createComponent("qrc:/content/forms/" + file)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(host)
        verify(object !== null, file)
        return object
    }

    function test_catalogueForm_data() {
        return [
            { tag: "no discount module", withdraw: "discount" },
            { tag: "no discount module, no check model", withdraw: "both" }
        ]
    }

    function test_catalogueForm(data) {
        // An open check, which the form must not touch without the module.
        verify(testSetup.addGoods("4810000010017", 1))
        if (data.withdraw === "discount")
            testSetup.withdrawDiscount()
        else
            testSetup.withdrawModules()
        var form = fnCreate("FmDiscount.qml")
        fnOpen(form, data.withdraw)
        var table = fnFind(form, "table")
        verify(!form.modelReady)
        verify(!form.prpCheckIsOpen)
        compare(table.rows, 3)
        verify(!fnFind(form, "btnToCheck").enabled)
        tryCompare(table, "activeFocus", true)
        keyClick(Qt.Key_Return)
        verify(form.visible)
        compare(testSetup.check().TotalSum, 2.35)
        form.close()
        tryCompare(form, "visible", false)
        form.destroy()
        wait(0)
    }

    function test_sumForm() {
        testSetup.withdrawModules()
        var form = fnCreate("FmDiscountSum.qml")
        fnOpen(form, "sum")
        verify(!form.prpCheckIsOpen)
        fnType("1")
        verify(!fnFind(form, "btnToCheck").enabled)
        form.close()
        tryCompare(form, "visible", false)
        form.destroy()
        wait(0)
    }
}
