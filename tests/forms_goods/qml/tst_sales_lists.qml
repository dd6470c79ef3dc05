import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/forms"

// The sales-group and quick-sale panels on the real list models, wired as
// the main window wires them: a group tile searches the goods of that group,
// a goods tile hands the goods to the real check model.
FormTestCase {
    id: tc
    name: "SalesLists"

    Item {
        id: mainArea
        objectName: "mainArea"
        anchors.fill: parent
        focus: true

        SalesGroupList {
            id: groups
            x: 10
            y: 10
            width: 400
            height: 500
            title: "Группы продаж"
            onGroupClicked: function(groupId) { search.fnDoFindBySalesGroup(groupId) }
        }

        SalesHotList {
            id: hot
            x: 420
            y: 10
            width: 450
            height: 740
            title: "Не забудьте предложить"
            onGoodsClicked: function(idx) { modelSalesHotList.goodsClicked(idx) }
        }

        FmGoodsSearch {
            id: search
        }
    }

    SignalSpy {
        id: groupSpy
        target: groups
        signalName: "groupClicked"
    }

    SignalSpy {
        id: goodsSpy
        target: hot
        signalName: "goodsClicked"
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
        groups.enabled = true
        hot.enabled = true
        hot.width = 450
        groups.init(true)
        hot.init(true)
        groupSpy.clear()
        goodsSpy.clear()
    }

    function fnTearDown() {
        tableSelect.close()
        fmError.close()
        tryCompare(tableSelect, "visible", false)
        tryCompare(fmError, "visible", false)
    }

    function fnLines(check) {
        var lines = check.Lines === undefined ? [] : check.Lines
        var texts = []
        for (var i = 0; i < lines.length; ++i)
            texts.push(lines[i].Goods.Name + " x " + lines[i].Quantity + " @ " + lines[i].Price)
        return texts
    }

    // The tiles of a panel's grid, in model order.
    function fnTiles(panel, prefix) {
        var grid = panel.prpGrid
        var tiles = []
        for (var i = 0; i < grid.count; ++i) {
            grid.positionViewAtIndex(i, GridView.Contain)
            var tile = fnFind(grid, prefix + i)
            verify(tile !== null, prefix + i)
            tiles.push(tile)
        }
        grid.positionViewAtBeginning()
        return tiles
    }

    function fnTexts(panel, prefix, child) {
        var tiles = fnTiles(panel, prefix)
        var texts = []
        for (var i = 0; i < tiles.length; ++i)
            texts.push(fnFind(tiles[i], child).text)
        return texts
    }

    function fnTileOf(panel, prefix, text) {
        var tiles = fnTiles(panel, prefix)
        for (var i = 0; i < tiles.length; ++i) {
            if (fnFind(tiles[i], "tileText").text === text) {
                panel.prpGrid.positionViewAtIndex(i, GridView.Contain)
                return tiles[i]
            }
        }
        return null
    }

    function test_groupPanel() {
        waitForRendering(tc)
        fnShot("panels")
        compare(fnFind(groups, "title").text, "Группы продаж")
        var names = fnTexts(groups, "groupTile_", "tileText")
        // Every group that is not deleted.
        compare(names.slice().sort(), ["Бакалея", "Молочные продукты", "Напитки", "Овощи и фрукты", "Промтовары",
                                      "Табак и алкоголь", "Услуги", "Хлеб и выпечка"])
        var tile = fnTiles(groups, "groupTile_")[0]
        compare(tile.width, (400 - 40) / 2)
        compare(tile.height, 80)
        compare(fnFind(tile, "tileText").maximumLineCount, 1)
        compare(groups.radius, 10)
        compare(groups.border.width, 2)
    }

    function test_groupTileSearchesItsGoods() {
        var tile = fnTileOf(groups, "groupTile_", "Хлеб и выпечка")
        mouseClick(tile)
        compare(groupSpy.count, 1)
        compare(groupSpy.signalArguments[0][0], testSetup.sampleSalesGroupId("Хлеб и выпечка"))
        compare(groups.prpGrid.currentIndex, tile.index)
        tryCompare(tableSelect, "opened", true)
        tryCompare(fnFind(tableSelect, "table"), "rows", 4)
        tryCompare(fnFind(tableSelect, "table"), "activeFocus", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(tableSelect, "visible", false)
        compare(fnLines(testSetup.check()), ["Булочка с маком x 1 @ 0.69"])
        compare(fnLines(testSetup.storedCheck()), ["Булочка с маком x 1 @ 0.69"])
    }

    function test_groupDemoData() {
        groups.init(false)
        var names = fnTexts(groups, "groupTile_", "tileText")
        compare(names.length, 10)
        compare(names[0], "Группа товаров 1")
        compare(names[9], "Группа товаров 10")
        fnShot("group-demo")
        mouseClick(fnTiles(groups, "groupTile_")[2])
        compare(groupSpy.signalArguments[0][0], "3")
        // The data store has no such group.
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Товар не найден")
    }

    function test_hotPanel() {
        var names = fnTexts(hot, "goodsTile_", "tileText")
        // The goods with a positive rating.
        compare(names.slice().sort(), ["Батон нарезной 500 г", "Вода минеральная «Родник» 0,5 л",
                                      "Вода питьевая 1,5 л", "Картофель", "Кефир 2,5% 1 л",
                                      "Масло сливочное 82,5% 180 г", "Молоко 1,5% 0,9 л", "Молоко 3,2% 1 л",
                                      "Пакет-майка", "Сахар 1 кг", "Хлеб «Нарочанский» 800 г",
                                      "Яблоки «Антоновка»"])
        var tile = fnTileOf(hot, "goodsTile_", "Пакет-майка")
        compare(fnFind(tile, "tilePrice").text, "0.15")
        verify(fnFind(tile, "tilePrice").font.bold)
        compare(fnFind(tile, "tileText").maximumLineCount, 2)
        compare(fnFind(hot, "title").text, "Не забудьте предложить")
        compare(fnFind(hot, "title").maximumLineCount, 2)
    }

    function test_hotTileAddsToTheCheck() {
        var tile = fnTileOf(hot, "goodsTile_", "Молоко 3,2% 1 л")
        mouseClick(tile)
        compare(goodsSpy.count, 1)
        compare(goodsSpy.signalArguments[0][0], tile.index)
        compare(hot.prpGrid.currentIndex, tile.index)
        compare(fnLines(testSetup.check()), ["Молоко 3,2% 1 л x 1 @ 2.35"])
        compare(fnLines(testSetup.storedCheck()), ["Молоко 3,2% 1 л x 1 @ 2.35"])
    }

    // The list is reloaded on every change of the check; the grid keeps its
    // tiles over a reload instead of building them again.
    function test_hotTilesKeptOverReload() {
        var tile = fnTileOf(hot, "goodsTile_", "Молоко 3,2% 1 л")
        var idx = tile.index
        var reloads = Qt.createQmlObject("import QtTest; SignalSpy { signalName: 'modelReset' }", tc)
        reloads.target = modelSalesHotList
        // The reload is queued: it comes after this change has been handled.
        modelSalesHotList.sltRefresh()
        compare(reloads.count, 0)
        tryCompare(reloads, "count", 1)
        reloads.target = null
        reloads.destroy()
        compare(hot.prpGrid.count, 12)
        verify(fnFind(hot.prpGrid, "goodsTile_" + idx) === tile, "the tile kept")
        compare(fnFind(tile, "tileText").text, "Молоко 3,2% 1 л")
    }

    function test_hotTileOfWeighedGoodsAsksTheWeight() {
        var ask = Qt.createQmlObject("import QtTest; SignalSpy { signalName: 'sgnAskQuantityOfGoods' }", tc)
        ask.target = modelCheck
        mouseClick(fnTileOf(hot, "goodsTile_", "Картофель"))
        compare(ask.count, 1)
        compare(ask.signalArguments[0][1], "Картофель")
        compare(testSetup.check(), {})
        ask.destroy()
    }

    function test_hotColumns_data() {
        return [
            { tag: "449 pixels", width: 449, columns: 2 },
            { tag: "450 pixels", width: 450, columns: 3 },
            { tag: "too narrow for one", width: 120, columns: 1 },
            { tag: "wide", width: 900, columns: 6 }
        ]
    }

    function test_hotColumns(data) {
        hot.width = data.width
        compare(hot.prpColumns, data.columns)
        var tile = fnTiles(hot, "goodsTile_")[0]
        compare(tile.width, (data.width - 40) / data.columns)
        compare(tile.height, 100)
        fnShot("columns-" + data.width)
    }

    function test_hotDemoData() {
        hot.init(false)
        var tiles = fnTiles(hot, "goodsTile_")
        compare(tiles.length, 10)
        compare(fnFind(tiles[0], "tileText").text, "Товар №1 в упаковке (без расфасовки)")
        compare(fnFind(tiles[0], "tilePrice").text, "2.23")
        compare(fnFind(tiles[9], "tilePrice").text, "11.23")
        fnShot("hot-demo")
    }

    // Names from the data store are never read as markup.
    function test_namesArePlainText() {
        var goods = { "Id": "test-markup-goods", "Deleted": false, "Name": "<b>Акция</b> & <i>1+1</i>",
                      "Barcode": "4810000099997", "Price": 1.5, "RatingFlag": 999, "FractionFlag": 0,
                      "MarkType": 0 }
        var group = { "Id": "test-markup-group", "Deleted": false, "Name": "<font color='red'>Акции</font>",
                      "Departament": 1 }
        verify(testSetup.storeRecord("Goods", goods))
        verify(testSetup.storeRecord("SalesGroup", group))
        hot.init(true)
        groups.init(true)
        var goodsTile = fnFind(fnTileOf(hot, "goodsTile_", goods.Name), "tileText")
        var groupTile = fnFind(fnTileOf(groups, "groupTile_", group.Name), "tileText")
        verify(goodsTile !== null)
        verify(groupTile !== null)
        compare(goodsTile.textFormat, Text.PlainText)
        compare(groupTile.textFormat, Text.PlainText)
        // Shown with its tags: wider than the same text read as markup.
        var markup = Qt.createQmlObject("import QtQuick; Text { textFormat: Text.RichText }", tc)
        markup.font = groupTile.font
        markup.text = group.Name
        verify(groupTile.implicitWidth > markup.implicitWidth)
        markup.destroy()
        wait(0)
        fnShot("plain-names")
        verify(testSetup.deleteRecord("SalesGroup", group))
        verify(testSetup.resetGoods())
    }

    function test_disabledPanels() {
        var enabledTitle = String(fnFind(groups, "title").color)
        var enabledName = String(fnFind(fnTiles(hot, "goodsTile_")[0], "tileText").color)
        groups.enabled = false
        hot.enabled = false
        verify(String(fnFind(groups, "title").color) !== enabledTitle)
        verify(String(fnFind(fnTiles(groups, "groupTile_")[0], "tileText").color) !== enabledTitle)
        verify(String(fnFind(fnTiles(hot, "goodsTile_")[0], "tileText").color) !== enabledName)
        fnShot("disabled")
        mouseClick(fnTiles(hot, "goodsTile_")[0])
        mouseClick(fnTiles(groups, "groupTile_")[0])
        compare(goodsSpy.count, 0)
        compare(groupSpy.count, 0)
        compare(testSetup.check(), {})
    }
}
