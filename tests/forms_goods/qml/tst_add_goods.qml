import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content/forms"

// The add-goods form on the real add-goods module and check model: what it
// finds fills the fields, what it saves reaches the goods catalogue in the
// data store and, with "Сохранить чек+cправочн.", the check.
FormTestCase {
    id: tc
    name: "AddGoods"

    Item {
        id: mainArea
        objectName: "mainArea"
        anchors.fill: parent
        focus: true

        FmAddGoods {
            id: addGoods
        }
    }

    property var tableSelect: null
    property var fmError: null

    function initTestCase() {
        tableSelect = fnFind(addGoods, "tableSelect")
        fmError = fnFind(addGoods, "fmError")
    }

    function fnSetUp() {
        verify(testSetup.resetGoods())
        testSetup.resetCheck()
        verify(testSetup.logIn(6))
    }

    function fnTearDown() {
        addGoods.close()
        tableSelect.close()
        fmError.close()
        tryCompare(addGoods, "visible", false)
        tryCompare(tableSelect, "visible", false)
        tryCompare(fmError, "visible", false)
        // The next documents see the sample shop's catalogue.
        verify(testSetup.resetGoods())
    }

    function fnField(name) {
        return fnFind(addGoods, name)
    }

    function fnOpenForm(shot) {
        fnOpen(addGoods, shot)
        tryCompare(fnField("nameField"), "activeFocus", true)
    }

    // Fills the fields as the cashier would (the name set directly: the
    // test keyboard types ASCII only).
    function fnFill(name, price, barcode, rating) {
        fnField("nameField").text = name
        fnField("priceField").forceActiveFocus()
        fnType(price)
        fnField("barcodeField").forceActiveFocus()
        fnType(barcode)
        fnField("ratingField").forceActiveFocus()
        fnType(rating)
    }

    function fnLines(check) {
        var lines = check.Lines === undefined ? [] : check.Lines
        var texts = []
        for (var i = 0; i < lines.length; ++i)
            texts.push(lines[i].Goods.Name + " x " + lines[i].Quantity + " @ " + lines[i].Price)
        return texts
    }

    function fnBoxes() {
        return [fnField("fractionBox").checked, fnField("mark1Box").checked, fnField("mark2Box").checked]
    }

    function test_newItemForm() {
        fnOpenForm("new")
        compare(fnFind(addGoods, "title").text, "Добавление/редактирование товара")
        compare(addGoods.width, 800)
        compare(addGoods.height, 650)
        compare(addGoods.x + addGoods.width / 2, tc.width / 2)
        compare(addGoods.y + addGoods.height / 2, tc.height / 2)
        var source = fnFind(addGoods, "sourceText")
        compare(source.text, "НОВЫЙ")
        compare(String(source.color), String(Qt.color("lime")))
        compare(fnField("fractionBox").text, " Весовой")
        compare(fnField("mark1Box").text, " МАРК1")
        compare(fnField("mark2Box").text, " МАРК2")
        var texts = []
        var names = ["btnCancel", "btnFind", "btnClear", "btnSaveStorage", "btnSaveCheck"]
        for (var i = 0; i < names.length; ++i)
            texts.push(fnField(names[i]).text)
        compare(texts, ["Отмена", "Найти F7", "Очистить F8", "Сохранить в справочник", "Сохранить чек+cправочн."])
        // The "c" of "cправочн." is the Latin letter.
        compare(fnField("btnSaveCheck").text.charCodeAt(14), 0x63)
        verify(!fnField("btnSaveStorage").enabled)
        verify(!fnField("btnSaveCheck").enabled)
    }

    function test_saveButtonsRule_data() {
        return [
            { tag: "all given", name: "Мёд", price: "0.01", barcode: "123", enabled: true },
            { tag: "name too short", name: "Мё", price: "1", barcode: "123", enabled: false },
            { tag: "name of blanks", name: "  Мё  ", price: "1", barcode: "123", enabled: false },
            { tag: "barcode too short", name: "Мёд", price: "1", barcode: "12", enabled: false },
            { tag: "price 0", name: "Мёд", price: "0", barcode: "123", enabled: false },
            { tag: "price empty", name: "Мёд", price: "", barcode: "123", enabled: false },
            { tag: "price below a kopeck", name: "Мёд", price: "0.004", barcode: "123", enabled: false }
        ]
    }

    function test_saveButtonsRule(data) {
        fnOpenForm()
        fnFill(data.name, data.price, data.barcode, "")
        compare(fnField("btnSaveStorage").enabled, data.enabled)
        compare(fnField("btnSaveCheck").enabled, data.enabled)
    }

    // The suite runs under a locale with a decimal comma.
    function test_priceAndRatingEntry() {
        compare(Qt.locale().decimalPoint, ",")
        fnOpenForm()
        fnField("priceField").forceActiveFocus()
        fnType("12,345")
        compare(fnField("priceField").text, "12.34")
        compare(addGoods.price, 12.34)
        fnField("barcodeField").forceActiveFocus()
        fnType("48a1-0")
        compare(fnField("barcodeField").text, "4810")
        fnField("ratingField").forceActiveFocus()
        fnType("7.5")
        compare(fnField("ratingField").text, "75")
        compare(addGoods.rating, 75)
        // The pad follows the focused field; its point key only for the price.
        var pad = fnFind(addGoods, "numpad")
        compare(pad.linkTextField, fnField("ratingField"))
        verify(pad.integerMode)
        fnField("priceField").forceActiveFocus()
        compare(pad.linkTextField, fnField("priceField"))
        verify(!pad.integerMode)
        fnField("priceField").clear()
        mouseClick(fnFind(pad, "numKey_3"))
        mouseClick(fnFind(pad, "numKey_point"))
        mouseClick(fnFind(pad, "numKey_5"))
        compare(addGoods.price, 3.5)
        fnShot("typed")
    }

    function test_newItemIntoCheckAndCatalogue() {
        fnOpenForm()
        fnFill("Мёд гречишный 250 г", "3,5", "4810000099991", "7")
        // Return in a field stores into the check and the catalogue.
        keyClick(Qt.Key_Return)
        tryCompare(addGoods, "visible", false)
        verify(!fmError.opened)
        compare(fnLines(testSetup.check()), ["Мёд гречишный 250 г x 1 @ 3.5"])
        compare(fnLines(testSetup.storedCheck()), ["Мёд гречишный 250 г x 1 @ 3.5"])
        var stored = testSetup.storedGoods("4810000099991")
        compare(stored.length, 1)
        compare(stored[0].Name, "Мёд гречишный 250 г")
        compare(stored[0].Price, 3.5)
        compare(stored[0].RatingFlag, 7)
        compare(stored[0].FractionFlag, 0)
        compare(stored[0].MarkType, 0)
        // The line is the stored goods item.
        compare(testSetup.check().Lines[0].Goods.Id, stored[0].Id)
    }

    function test_catalogueOnlyLeavesTheCheckAlone() {
        fnOpenForm()
        fnFill("Мёд липовый", "4.2", "4810000099992", "")
        fnClick(fnField("btnSaveStorage"))
        tryCompare(addGoods, "visible", false)
        compare(testSetup.check(), {})
        var stored = testSetup.storedGoods("4810000099992")
        compare(stored.length, 1)
        compare(stored[0].RatingFlag, 0)
    }

    function test_weighedItemAsksForTheWeight() {
        var ask = Qt.createQmlObject("import QtTest; SignalSpy { signalName: 'sgnAskQuantityOfGoods' }", tc)
        ask.target = modelCheck
        fnOpenForm()
        fnFill("Сыр «Гауда» нарезка", "25", "4810000099993", "")
        fnClick(fnField("fractionBox"))
        fnClick(fnField("btnSaveCheck"))
        tryCompare(addGoods, "visible", false)
        compare(ask.count, 1)
        compare(testSetup.check(), {})
        compare(testSetup.storedGoods("4810000099993")[0].FractionFlag, 1)
        ask.destroy()
    }

    function test_foundItemIsChangedNotDuplicated() {
        var sample = testSetup.sampleGoods("4810000010321")
        fnOpenForm()
        fnField("barcodeField").forceActiveFocus()
        fnType("4810000010321")
        keyClick(Qt.Key_F7)
        tryCompare(fnField("nameField"), "text", sample.Name)
        fnShot("found")
        compare(addGoods.db_id, sample.Id)
        var source = fnFind(addGoods, "sourceText")
        compare(source.text, "Изменение справочника")
        compare(String(source.color), String(Qt.color("yellow")))
        compare(fnField("priceField").text, "2.69")
        // Rating 0 shows empty; mark type 2 ticks both boxes.
        compare(fnField("ratingField").text, "")
        compare(fnBoxes(), [false, true, true])
        verify(!fmError.opened)

        fnField("priceField").clear()
        fnField("priceField").forceActiveFocus()
        fnType("2.79")
        fnClick(fnField("btnSaveStorage"))
        tryCompare(addGoods, "visible", false)
        var stored = testSetup.storedGoods("4810000010321")
        compare(stored.length, 1)
        compare(stored[0].Id, sample.Id)
        compare(stored[0].Price, 2.79)
        // Both marking codes are needed from now on.
        compare(stored[0].MarkType, 3)
        // The other fields of the item stay as they were.
        compare(stored[0].SalesGroup, sample.SalesGroup)
        compare(stored[0].VATrate, sample.VATrate)
        compare(stored[0].VendorCode, sample.VendorCode)
    }

    function test_clearedItemIsSavedAsNew() {
        var sample = testSetup.sampleGoods("4810000010017")
        fnOpenForm()
        fnField("barcodeField").forceActiveFocus()
        fnType("4810000010017")
        fnClick(fnField("btnFind"))
        tryCompare(addGoods, "db_id", sample.Id)
        compare(fnField("ratingField").text, "10")
        fnField("ratingField").forceActiveFocus()
        keyClick(Qt.Key_F8)
        compare(addGoods.db_id, "")
        compare(fnFind(addGoods, "sourceText").text, "НОВЫЙ")
        compare(fnField("nameField").text, "")
        compare(fnField("priceField").text, "")
        compare(fnField("barcodeField").text, "")
        compare(fnField("ratingField").text, "")
        compare(fnBoxes(), [false, false, false])
        verify(fnField("nameField").activeFocus)

        fnFill("Молоко 3,2% 1 л", "2.35", "4810000010017", "")
        fnClick(fnField("btnSaveStorage"))
        tryCompare(addGoods, "visible", false)
        var stored = testSetup.storedGoods("4810000010017")
        compare(stored.length, 2)
        var ids = [stored[0].Id, stored[1].Id]
        verify(ids.indexOf(sample.Id) >= 0)
        verify(ids[0] !== ids[1])
    }

    function test_markTypeSaved_data() {
        return [
            { tag: "no box", mark1: false, mark2: false, markType: 0 },
            { tag: "МАРК1", mark1: true, mark2: false, markType: 1 },
            { tag: "МАРК2", mark1: false, mark2: true, markType: 3 },
            { tag: "both", mark1: true, mark2: true, markType: 3 }
        ]
    }

    function test_markTypeSaved(data) {
        fnOpenForm()
        fnFill("Товар с маркировкой", "9.99", "4810000099994", "1")
        if (data.mark1)
            fnClick(fnField("mark1Box"))
        if (data.mark2)
            fnClick(fnField("mark2Box"))
        fnClick(fnField("btnSaveStorage"))
        tryCompare(addGoods, "visible", false)
        compare(testSetup.storedGoods("4810000099994")[0].MarkType, data.markType)
    }

    function test_nothingFoundShowsTheModulesText() {
        fnOpenForm()
        fnField("barcodeField").forceActiveFocus()
        fnType("999")
        keyClick(Qt.Key_F7)
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Товар не найден")
        fnShot("not-found")
        // The form stays open behind the message and takes the keys back.
        verify(addGoods.visible)
        compare(addGoods.db_id, "")
        keyClick(Qt.Key_Space)
        tryCompare(fmError, "visible", false)
        tryCompare(fnField("barcodeField"), "activeFocus", true)
        fnType("1")
        compare(fnField("barcodeField").text, "9991")
    }

    function test_severalHitsAreChosenFromTheTable() {
        var sample = testSetup.sampleGoods("4810000010017")
        fnOpenForm()
        fnField("nameField").text = "молоко"
        keyClick(Qt.Key_F7)
        tryCompare(tableSelect, "opened", true)
        verify(!addGoods.visible)
        compare(fnFind(tableSelect, "title").text, "Выбор товара")
        compare(tableSelect.parent, mainArea)
        compare(tableSelect.model, plgAddGoods.model)
        verify(tableSelect.modal)
        tryCompare(fnFind(tableSelect, "table"), "rows", 2)
        tryCompare(fnFind(tableSelect, "table"), "activeFocus", true)
        fnShot("table")
        // Row 1 is "Молоко 3,2% 1 л" (the table is sorted by name).
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(addGoods, "opened", true)
        compare(addGoods.db_id, sample.Id)
        compare(fnField("nameField").text, sample.Name)
        compare(fnField("barcodeField").text, "4810000010017")
        verify(!addGoods.saveSate)
        // Saving changes the chosen item.
        fnClick(fnField("btnSaveCheck"))
        tryCompare(addGoods, "visible", false)
        compare(testSetup.storedGoods("4810000010017").length, 1)
        compare(fnLines(testSetup.check()), ["Молоко 3,2% 1 л x 1 @ 2.35"])
    }

    function test_tableClosedWithoutOkKeepsTheFields() {
        fnOpenForm()
        fnFill("молоко", "", "", "12")
        fnClick(fnField("mark1Box"))
        fnClick(fnField("btnFind"))
        tryCompare(tableSelect, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(addGoods, "opened", true)
        compare(fnField("nameField").text, "молоко")
        compare(fnField("ratingField").text, "12")
        compare(fnBoxes(), [false, true, false])
        compare(addGoods.db_id, "")
        // The next showing resets the form again.
        addGoods.close()
        tryCompare(addGoods, "visible", false)
        fnOpenForm()
        compare(fnField("nameField").text, "")
        compare(fnBoxes(), [false, false, false])
    }

    function test_keys() {
        var saves = testSetup.saveCount("Goods")
        fnOpenForm()
        fnFill("Мёд", "1", "12", "")
        // Not allowed yet: Return stores nothing.
        keyClick(Qt.Key_Return)
        verify(addGoods.visible)
        // A focused button takes Return itself.
        fnField("btnClear").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(fnField("nameField").text, "")
        verify(addGoods.visible)
        keyClick(Qt.Key_Escape)
        tryCompare(addGoods, "visible", false)
        compare(testSetup.saveCount("Goods"), saves)
    }

    function test_refusedStoreIsShown() {
        // A cashier who is not a senior cashier may neither sell nor store
        // from this form.
        verify(testSetup.logIn(2))
        formTest.allowWarning("storeGoods refused")
        fnOpenForm()
        fnFill("Мёд акациевый", "5", "4810000099995", "")
        fnClick(fnField("btnSaveCheck"))
        tryCompare(fmError, "opened", true)
        verify(!addGoods.visible)
        compare(fmError.errorText, "Пользователь не авторизован либо для проведения операции недостаточен уровень прав")
        compare(testSetup.storedGoods("4810000099995").length, 0)
        compare(testSetup.check(), {})
    }

    function test_failedSaveIsShown() {
        fnOpenForm()
        fnFill("Мёд цветочный", "5", "4810000099996", "")
        verify(testSetup.failNextStoreRequest("Запись запрещена"))
        formTest.allowWarning("Запись запрещена")
        fnClick(fnField("btnSaveStorage"))
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Запись запрещена")
        compare(testSetup.storedGoods("4810000099996").length, 0)
    }
}
