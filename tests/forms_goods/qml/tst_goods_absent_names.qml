import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"

// The goods forms and panels loaded without any of the program's names (no
// modules, no models): no QML warning, the panels show their demo tiles and
// the forms' buttons do nothing harmful.
FormTestCase {
    id: tc
    name: "GoodsAbsentNames"

    Item {
        id: host
        anchors.fill: parent
    }

    function initTestCase() {
        testSetup.withdrawModules()
        verify(typeof plgGoodsSearch === "undefined")
        verify(typeof plgAddGoods === "undefined")
        verify(typeof modelCheck === "undefined")
    }

    function cleanupTestCase() {
        testSetup.restoreModules()
    }

    function fnCreate(file) {
        var component = Qt.createComponent("qrc:/content/" + file)
        compare(component.status, Component.Ready, component.errorString())
        var object = component.createObject(host)
        verify(object !== null, file)
        return object
    }

    function test_goodsSearch() {
        var form = fnCreate("forms/FmGoodsSearch.qml")
        fnOpen(form, "FmGoodsSearch")
        fnType("123")
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        verify(!fnFind(form, "fmError").opened)
        verify(!fnFind(form, "tableSelect").opened)
        form.fnDoFindBySalesGroup("1")
        form.destroy()
        wait(0)
    }

    function test_addGoods() {
        var form = fnCreate("forms/FmAddGoods.qml")
        fnOpen(form, "FmAddGoods")
        fnFind(form, "nameField").text = "Товар"
        fnFind(form, "barcodeField").text = "4810000099998"
        fnFind(form, "priceField").text = "1.00"
        verify(fnFind(form, "btnSaveCheck").enabled)
        keyClick(Qt.Key_F7)
        keyClick(Qt.Key_Return)
        verify(!fnFind(form, "fmError").opened)
        form.close()
        tryCompare(form, "visible", false)
        form.destroy()
        wait(0)
    }

    function test_panels_data() {
        return [
            { tag: "SalesGroupList", file: "SalesGroupList.qml", first: "Группа товаров 1" },
            { tag: "SalesHotList", file: "SalesHotList.qml", first: "Товар №1 в упаковке (без расфасовки)" }
        ]
    }

    function test_panels(data) {
        var panel = fnCreate(data.file)
        panel.width = 450
        panel.height = 600
        // The main window hands over whether the list model exists.
        panel.init(typeof modelSalesGroupList !== "undefined")
        compare(panel.prpGrid.count, 10)
        waitForRendering(host)
        compare(fnFind(panel.prpGrid.itemAtIndex(0), "tileText").text, data.first)
        fnShot(data.tag)
        panel.destroy()
        wait(0)
    }
}
