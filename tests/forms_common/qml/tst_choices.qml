import QtQuick
import QtQuick.Controls
import QtTest
import Qt.labs.qmlmodels
import "qrc:/formtest"
import "qrc:/content/forms"

// The choice forms: list choice, table choice, and the report form.
FormTestCase {
    id: tc
    name: "Choices"

    ListModel {
        id: users
        ListElement { fldText: "Администратор"; fldValue: "АДМ" }
        ListElement { fldText: "Иванова <b>Анна</b>"; fldValue: "КАССИР" }
        ListElement { fldText: "Петров Сергей"; fldValue: "СТ.КАССИР,КАССИР" }
    }

    ListModel {
        id: empty
    }

    // A table model that also offers the styling calls of the program's
    // table models.
    TableModel {
        id: goods
        TableModelColumn { display: "name" }
        TableModelColumn { display: "price" }
        rows: [
            { name: "Молоко 3,2% 1 л", price: "2.35" },
            { name: "Хлеб <i>Нарочанский</i>", price: "1.45" },
            { name: "Вода минеральная", price: "2.99" }
        ]
        function getColWidth(column) { return column === 0 ? 0.7 : 0.3 }
        function getColorOfColumn(column, row) { return column === 1 ? "red" : "black" }
        function getBoldOfColumn(column, row) { return column === 1 }
        function getAlignOfColumn(column) { return column === 1 ? Text.AlignRight : Text.AlignLeft }
    }

    Item {
        id: host
        anchors.fill: parent

        FmListBoxSelect {
            id: fmList
            title: "Выбор кассира"
        }

        FmTableSelect {
            id: fmTable
            title: "Выбор товара"
        }

        FmReport {
            id: fmReport
            title: "X-отчет (сменный отчет без гашения)"
        }
    }

    SignalSpy { id: listYes; target: fmList; signalName: "dialogResultYes" }
    SignalSpy { id: listBegin; target: fmList; signalName: "beginOpen" }
    SignalSpy { id: tableYes; target: fmTable; signalName: "dialogResultYes" }
    SignalSpy { id: tableNo; target: fmTable; signalName: "dialogResultNo" }

    function fnSetUp() {
        listYes.clear()
        listBegin.clear()
        tableYes.clear()
        tableNo.clear()
        fmList.model = users
        fmList.smallSize = false
        fmList.onlyText1 = false
        fmTable.model = goods
    }

    function fnTearDown() {
        fmList.close()
        fmTable.close()
        fmReport.close()
        tryCompare(fmList, "visible", false)
        tryCompare(fmTable, "visible", false)
        tryCompare(fmReport, "visible", false)
    }

    // ---- list choice --------------------------------------------------

    function test_listOpens() {
        fnOpen(fmList, "list")
        compare(listBegin.count, 1)
        compare(fmList.width, host.width * 0.5)
        compare(fmList.height, host.height * 0.6)
        compare(fnFind(fmList, "title").text, "Выбор кассира")
        compare(fmList.currentIndex, 0)
        compare(fmList.selectedText, "Администратор")
        compare(fmList.selectedValue, "АДМ")
        tryCompare(fnFind(fmList, "list"), "activeFocus", true)
    }

    function test_listSizes_data() {
        return [
            { tag: "small", small: true, w: 0, h: 0, width: 400, height: 400 },
            { tag: "shares of the parent", small: false, w: 0.7, h: 0.9, width: 1024 * 0.7, height: 768 * 0.9 }
        ]
    }

    function test_listSizes(data) {
        fmList.smallSize = data.small
        if (!data.small) {
            fmList.coeffOfW = data.w
            fmList.coeffOfH = data.h
        }
        fnOpen(fmList)
        compare(fmList.width, data.width)
        compare(fmList.height, data.height)
        fmList.coeffOfW = 0.5
        fmList.coeffOfH = 0.6
    }

    function test_listChoiceByKeys() {
        fnOpen(fmList)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(fmList.currentIndex, 2)
        compare(fmList.selectedText, "Петров Сергей")
        keyClick(Qt.Key_Up)
        compare(fmList.currentIndex, 1)
        keyClick(Qt.Key_Return)
        tryCompare(fmList, "visible", false)
        compare(listYes.count, 1)
        // Texts from the data store stay plain text.
        compare(fmList.selectedText, "Иванова <b>Анна</b>")
    }

    function test_listRowsArePlainText() {
        fnOpen(fmList)
        var view = fnFind(fmList, "list")
        var row = view.itemAtIndex(1)
        verify(row !== null)
        var texts = []
        for (var i = 0; i < row.children.length; ++i) {
            if (row.children[i].textFormat !== undefined)
                texts.push(row.children[i])
        }
        compare(texts.length, 2)
        for (var j = 0; j < texts.length; ++j)
            compare(texts[j].textFormat, Text.PlainText)
    }

    function test_listChoiceByButtonAndDoubleClick() {
        fnOpen(fmList)
        var view = fnFind(fmList, "list")
        mouseClick(view.itemAtIndex(2))
        compare(fmList.currentIndex, 2)
        fnClick(fnFind(fmList, "btnSelect"))
        tryCompare(fmList, "visible", false)
        compare(listYes.count, 1)
        fnOpen(fmList)
        // Row 0 is current again on every opening.
        compare(fmList.currentIndex, 0)
        mouseDoubleClickSequence(view.itemAtIndex(1))
        tryCompare(fmList, "visible", false)
        compare(listYes.count, 2)
        compare(fmList.currentIndex, 1)
    }

    function test_listClosedWithoutChoice_data() {
        return [
            { tag: "Escape", how: "escape" },
            { tag: "Отмена", how: "cancel" },
            { tag: "Enter on Отмена", how: "enterCancel" },
            { tag: "the cross", how: "cross" }
        ]
    }

    function test_listClosedWithoutChoice(data) {
        fnOpen(fmList)
        if (data.how === "escape") {
            keyClick(Qt.Key_Escape)
        } else if (data.how === "cancel") {
            fnClick(fnFind(fmList, "btnCancel"))
        } else if (data.how === "enterCancel") {
            fnFind(fmList, "btnCancel").forceActiveFocus()
            keyClick(Qt.Key_Enter)
        } else {
            mouseClick(fnFind(fmList, "btnCross"))
        }
        tryCompare(fmList, "visible", false)
        compare(listYes.count, 0)
    }

    function test_listOnlyText1() {
        fmList.onlyText1 = true
        fnOpen(fmList, "list-text-only")
        var row = fnFind(fmList, "list").itemAtIndex(0)
        // The left text takes the whole row.
        verify(row.children[0].width >= row.width - 8)
    }

    function test_emptyListChoosesNothing() {
        fmList.model = empty
        fnOpen(fmList, "list-empty")
        compare(fmList.currentIndex, -1)
        verify(!fnFind(fmList, "btnSelect").enabled)
        keyClick(Qt.Key_Return)
        wait(20)
        verify(fmList.opened)
        compare(listYes.count, 0)
    }

    // ---- table choice -------------------------------------------------

    function test_tableOpens() {
        fnOpen(fmTable, "table")
        compare(fmTable.width, host.width * 0.8)
        compare(fmTable.height, host.height * 0.8)
        compare(fmTable.okPressed, false)
        compare(fmTable.selectedRow, 0)
        var table = fnFind(fmTable, "table")
        tryCompare(table, "activeFocus", true)
        compare(table.rows, 3)
        // The model's styling: widths as shares, the second column red, bold
        // and right-aligned.
        compare(table.columnWidthProvider(0), (table.width - table.prpScrollBarWidth) * 0.7)
        var cell = table.itemAtCell(1, 0)
        verify(cell !== null)
        compare(cell.children[0].color, Qt.color("red"))
        compare(cell.children[0].font.bold, true)
        compare(cell.children[0].horizontalAlignment, Text.AlignRight)
        compare(cell.children[0].textFormat, Text.PlainText)
    }

    function test_tableChoice_data() {
        return [
            { tag: "OK", how: "ok" },
            { tag: "Return", how: "return" },
            { tag: "Enter", how: "enter" },
            { tag: "double click", how: "double" }
        ]
    }

    function test_tableChoice(data) {
        fnOpen(fmTable)
        var table = fnFind(fmTable, "table")
        tryCompare(table, "activeFocus", true)
        keyClick(Qt.Key_Down)
        compare(fmTable.selectedRow, 1)
        if (data.how === "ok")
            fnClick(fnFind(fmTable, "btnOk"))
        else if (data.how === "return")
            keyClick(Qt.Key_Return)
        else if (data.how === "enter")
            keyClick(Qt.Key_Enter)
        else
            mouseDoubleClickSequence(table.itemAtCell(0, 2))
        tryCompare(fmTable, "visible", false)
        compare(tableYes.count, 1)
        compare(tableNo.count, 0)
        compare(fmTable.okPressed, true)
        compare(fmTable.selectedRow, data.how === "double" ? 2 : 1)
    }

    function test_tableClosedWithoutOk_data() {
        return [
            { tag: "Escape", how: "escape" },
            { tag: "Отмена", how: "cancel" },
            { tag: "the cross", how: "cross" },
            { tag: "press outside", how: "outside" }
        ]
    }

    function test_tableClosedWithoutOk(data) {
        fnOpen(fmTable)
        tryCompare(fnFind(fmTable, "table"), "activeFocus", true)
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "cancel")
            fnClick(fnFind(fmTable, "btnCancel"))
        else if (data.how === "cross")
            mouseClick(fnFind(fmTable, "btnCross"))
        else
            mouseClick(tc, 3, 3)
        tryCompare(fmTable, "visible", false)
        compare(tableNo.count, 1)
        compare(tableYes.count, 0)
    }

    function test_tableResetsOnEveryOpening() {
        fnOpen(fmTable)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(fmTable, "visible", false)
        compare(fmTable.okPressed, true)
        fnOpen(fmTable)
        compare(fmTable.okPressed, false)
        compare(fmTable.selectedRow, 0)
    }

    function test_tableWithoutModelShowsDemoRows() {
        fmTable.model = null
        fnOpen(fmTable, "table-demo")
        var table = fnFind(fmTable, "table")
        compare(table.rows, 3)
        compare(table.columns, 4)
        // Unstyled: 200-pixel columns; nothing to choose.
        compare(table.columnWidthProvider(0), 200)
        verify(!fnFind(fmTable, "btnOk").enabled)
        keyClick(Qt.Key_Return)
        tryCompare(fmTable, "visible", true)
    }

    // ---- report -------------------------------------------------------

    function test_reportLayout() {
        fmReport.text = "ИТОГО:      12.50\n<b>не разметка</b>"
        fnOpen(fmReport, "report")
        compare(fmReport.width, host.width * 0.9)
        compare(fmReport.height, host.height * 0.9)
        var text = fnFind(fmReport, "reportText")
        compare(text.textFormat, Text.PlainText)
        compare(text.text, "ИТОГО:      12.50\n<b>не разметка</b>")
        compare(text.font.family, "Courier")
        compare(text.font.bold, true)
        compare(text.font.pixelSize, tc.appFontSize + 5)
        compare(text.x, 20)
        compare(fnFind(fmReport, "title").text, "X-отчет (сменный отчет без гашения)")
    }

    function test_reportCallerMayChooseRichText() {
        fmReport.textFormat = Text.RichText
        fmReport.text = "<b>жирный</b>"
        fnOpen(fmReport)
        compare(fnFind(fmReport, "reportText").textFormat, Text.RichText)
        fmReport.textFormat = Text.PlainText
    }

    function test_reportClosesOnAnyKey_data() {
        return [ { tag: "letter", key: Qt.Key_A }, { tag: "Down", key: Qt.Key_Down },
                 { tag: "Return", key: Qt.Key_Return }, { tag: "Escape", key: Qt.Key_Escape } ]
    }

    function test_reportClosesOnAnyKey(data) {
        fmReport.text = "text"
        fnOpen(fmReport)
        keyClick(data.key)
        tryCompare(fmReport, "visible", false)
    }
}
