import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The goods search form on the real goods search and check models: what a
// search finds reaches the check, and the check reaches the data store.
FormTestCase {
    id: tc
    name: "GoodsSearch"

    Item {
        id: mainArea
        objectName: "mainArea"
        anchors.fill: parent
        focus: true

        FmGoodsSearch {
            id: search
        }
    }

    SignalSpy {
        id: askQuantity
        target: typeof modelCheck !== "undefined" ? modelCheck : null
        signalName: "sgnAskQuantityOfGoods"
    }

    property var tableSelect: null
    property var fmError: null

    function initTestCase() {
        tableSelect = fnFind(search, "tableSelect")
        fmError = fnFind(search, "fmError")
    }

    function fnSetUp() {
        testSetup.resetCheck()
        verify(testSetup.logIn(2))
        askQuantity.clear()
    }

    function fnTearDown() {
        search.close()
        tableSelect.close()
        fmError.close()
        tryCompare(search, "visible", false)
        tryCompare(tableSelect, "visible", false)
        tryCompare(fmError, "visible", false)
    }

    function fnField(name) {
        return fnFind(search, name)
    }

    // The lines of the current check as "name x quantity @ price".
    function fnLines(check) {
        var lines = check.Lines === undefined ? [] : check.Lines
        var texts = []
        for (var i = 0; i < lines.length; ++i)
            texts.push(lines[i].Goods.Name + " x " + lines[i].Quantity + " @ " + lines[i].Price)
        return texts
    }

    // The display texts of column 0 of the table choice.
    function fnTableNames() {
        var model = tableSelect.model
        var names = []
        for (var row = 0; row < model.rowCount(); ++row)
            names.push(model.data(model.index(row, 0)))
        return names
    }

    // Waits until the table choice is open and shows its rows.
    function fnTableShown(rows) {
        tryCompare(tableSelect, "opened", true)
        tryCompare(fnFind(tableSelect, "table"), "rows", rows)
        tryCompare(fnFind(tableSelect, "table"), "activeFocus", true)
    }

    function fnOpenSearch(shot) {
        fnOpen(search, shot)
        tryCompare(fnField("barcodeField"), "activeFocus", true)
    }

    function test_formOnEveryShowing() {
        fnOpenSearch("empty")
        compare(fnFind(search, "title").text, "Поиск товара")
        compare(search.width, 800)
        compare(search.height, 550)
        compare(search.x + search.width / 2, tc.width / 2)
        compare(search.y + search.height / 2, tc.height / 2)
        verify(search.modal)
        compare(fnFind(search, "btnFind").text, "Найти")
        compare(fnFind(search, "btnCancel").text, "Отмена")
        fnType("481")
        fnField("priceField").text = "2.35"
        fnField("nameField").text = "Молоко"
        fnField("vendorCodeField").text = "A1"
        fnShot("filled")
        keyClick(Qt.Key_Escape)
        tryCompare(search, "visible", false)

        fnOpenSearch()
        compare(fnField("barcodeField").text, "")
        compare(fnField("priceField").text, "")
        compare(fnField("nameField").text, "")
        compare(fnField("vendorCodeField").text, "")
        // Escape closes the form from any field.
        fnField("vendorCodeField").forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(search, "visible", false)
        compare(testSetup.check(), {})
    }

    function test_numberPadFollowsTheFocusedField() {
        fnOpenSearch()
        var pad = fnFind(search, "numpad")
        compare(pad.linkTextField, fnField("barcodeField"))
        verify(pad.integerMode)
        verify(!fnFind(pad, "numKey_point").visible)
        mouseClick(fnFind(pad, "numKey_4"))
        mouseClick(fnFind(pad, "numKey_8"))
        compare(fnField("barcodeField").text, "48")

        fnField("priceField").forceActiveFocus()
        compare(pad.linkTextField, fnField("priceField"))
        verify(!pad.integerMode)
        mouseClick(fnFind(pad, "numKey_1"))
        mouseClick(fnFind(pad, "numKey_point"))
        mouseClick(fnFind(pad, "numKey_5"))
        compare(fnField("priceField").text, "1.5")
        fnShot("pad-on-price")

        fnField("vendorCodeField").forceActiveFocus()
        compare(pad.linkTextField, fnField("vendorCodeField"))
        verify(pad.integerMode)
    }

    function test_barcodeTakesDigitsOnly() {
        fnOpenSearch()
        fnType("48a10-0 1x")
        compare(fnField("barcodeField").text, "481001")
    }

    // The suite runs under a locale with a decimal comma.
    function test_priceUsesThePointInAnyLocale() {
        compare(Qt.locale().decimalPoint, ",")
        fnOpenSearch()
        fnField("priceField").forceActiveFocus()
        fnType("2,35")
        compare(fnField("priceField").text, "2.35")
        fnField("priceField").clear()
        fnType("2.359")
        compare(fnField("priceField").text, "2.35")
        // The price searched is the one typed: only one milk costs 2.35.
        keyClick(Qt.Key_Return)
        fnTableShown(1)
        compare(fnTableNames(), ["Молоко 3,2% 1 л"])
    }

    function test_formSearchOffersTheTable_data() {
        return [
            { tag: "one hit by barcode", barcode: "4810000010017", name: "", vendor: "",
              names: ["Молоко 3,2% 1 л"] },
            { tag: "name, any letter case", barcode: "", name: "мОЛОКО", vendor: "",
              names: ["Молоко 1,5% 0,9 л", "Молоко 3,2% 1 л"] },
            { tag: "vendor code", barcode: "", name: "", vendor: "00103", names: ["Картофель"] },
            { tag: "pattern characters match themselves", barcode: "", name: "(сменный) 2.5+", vendor: "",
              names: ["Фильтр для воды (сменный) 2.5+"] }
        ]
    }

    function test_formSearchOffersTheTable(data) {
        fnOpenSearch()
        fnField("barcodeField").text = data.barcode
        fnField("nameField").text = data.name
        fnField("vendorCodeField").text = data.vendor
        fnField("nameField").forceActiveFocus()
        keyClick(Qt.Key_Enter)
        fnTableShown(data.names.length)
        verify(!search.visible)
        compare(fnFind(tableSelect, "title").text, "Выбор товара")
        compare(tableSelect.parent, mainArea)
        compare(tableSelect.model, plgGoodsSearch.model)
        compare(fnTableNames(), data.names)
        verify(!fmError.opened)
        fnShot("table")
        // Nothing reaches the check before a choice.
        compare(testSetup.check(), {})
    }

    function test_chosenGoodsBecomeALine() {
        fnOpenSearch()
        fnField("nameField").text = "молоко"
        fnClick(fnFind(search, "btnFind"))
        fnTableShown(2)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(tableSelect, "visible", false)
        // The second row, handed on with quantity 0: piece goods get 1.
        compare(fnLines(testSetup.check()), ["Молоко 3,2% 1 л x 1 @ 2.35"])
        compare(fnLines(testSetup.storedCheck()), ["Молоко 3,2% 1 л x 1 @ 2.35"])
        compare(askQuantity.count, 0)
        // The key focus is back with the form's parent.
        verify(mainArea.activeFocus)
    }

    function test_weighedGoodsAskForTheQuantity() {
        fnOpenSearch()
        fnField("vendorCodeField").text = "00103"
        fnField("vendorCodeField").forceActiveFocus()
        keyClick(Qt.Key_Return)
        fnTableShown(1)
        fnClick(fnFind(tableSelect, "btnOk"))
        tryCompare(tableSelect, "visible", false)
        compare(askQuantity.count, 1)
        compare(askQuantity.signalArguments[0][1], "Картофель")
        compare(askQuantity.signalArguments[0][2], 1)
        compare(testSetup.check(), {})
    }

    function test_tableClosedWithoutOkAddsNothing_data() {
        return [ { tag: "Escape", how: "escape" }, { tag: "Отмена", how: "cancel" } ]
    }

    function test_tableClosedWithoutOkAddsNothing(data) {
        fnOpenSearch()
        fnType("4810000010017")
        keyClick(Qt.Key_Return)
        fnTableShown(1)
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            fnClick(fnFind(tableSelect, "btnCancel"))
        tryCompare(tableSelect, "visible", false)
        compare(testSetup.check(), {})
        verify(mainArea.activeFocus)
    }

    function test_nothingFoundShowsTheModulesText() {
        fnOpenSearch()
        fnType("999")
        keyClick(Qt.Key_Return)
        tryCompare(fmError, "opened", true)
        verify(!search.visible)
        verify(!tableSelect.opened)
        compare(fmError.errorText, "Товар не найден")
        compare(fmError.errorText, plgGoodsSearch.getLastError())
        fnShot("not-found")
    }

    function test_emptyFieldsStillAskTheModule() {
        // Four empty texts search the whole catalogue...
        fnOpenSearch()
        keyClick(Qt.Key_Return)
        tryCompare(tableSelect, "opened", true)
        verify(tableSelect.model.rowCount() > 40)
        tableSelect.close()
        tryCompare(tableSelect, "visible", false)
        // ...and whatever the module reports is shown.
        verify(testSetup.failNextStoreRequest("База занята"))
        // The data-store link logs the refusal as an error.
        formTest.allowWarning("База занята")
        fnOpenSearch()
        keyClick(Qt.Key_Return)
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "База занята")
        verify(!tableSelect.opened)
    }

    function test_searchBySalesGroup() {
        search.fnDoFindBySalesGroup(testSetup.sampleSalesGroupId("Хлеб и выпечка"))
        fnTableShown(4)
        compare(fnTableNames(), ["Батон нарезной 500 г", "Булочка с маком", "Пирог с яблоками",
                                 "Хлеб «Нарочанский» 800 г"])
        fnShot("sales-group")
        keyClick(Qt.Key_Return)
        tryCompare(tableSelect, "visible", false)
        compare(fnLines(testSetup.check()), ["Батон нарезной 500 г x 1 @ 1.19"])
        // The department comes from the sales group.
        compare(testSetup.check().Lines[0].Goods.Departament, 1)
    }

    function test_salesGroupWithoutGoods() {
        search.fnDoFindBySalesGroup("no-such-group")
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Товар не найден")
        verify(!tableSelect.opened)
    }

    function test_scanOfSeveralGoodsOffersTheTableLater() {
        // Two goods share this barcode.
        testSetup.scan("4810000010437")
        verify(!tableSelect.opened)
        fnTableShown(2)
        compare(fnTableNames(), ["Носки мужские р. 27", "Носки мужские р. 29"])
        compare(tableSelect.parent, mainArea)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(tableSelect, "visible", false)
        compare(fnLines(testSetup.check()), ["Носки мужские р. 29 x 1 @ 3.5"])
        verify(mainArea.activeFocus)
    }

    function test_goodsFromTheSearchNeedACashier() {
        verify(testSetup.logIn(0))
        var errors = Qt.createQmlObject("import QtTest; SignalSpy { signalName: 'sgnShowError' }", tc)
        errors.target = modelCheck
        fnOpenSearch()
        fnType("4810000010017")
        keyClick(Qt.Key_Return)
        fnTableShown(1)
        keyClick(Qt.Key_Return)
        tryCompare(tableSelect, "visible", false)
        compare(errors.count, 1)
        compare(testSetup.check(), {})
        errors.destroy()
    }
}
