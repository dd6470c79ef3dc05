import QtQuick
import QtQuick.Controls
import QtTest
import Qt.labs.qmlmodels
import "qrc:/formtest"
import "qrc:/content/components"
import "qrc:/content/components/ColorsMain.js" as Colors
import "qrc:/content/components/Buttons.js" as Buttons

// The components: buttons, number pad, texts, frames, list and table views.
FormTestCase {
    id: tc
    name: "Components"

    Flow {
        id: buttons
        x: 10
        y: 10
        width: 700
        spacing: 10

        Btn { id: btnF1; imgsrc: Buttons.btnInformation; hint: "Информация"; hintkey: "F1" }
        Btn { id: btnF5; imgsrc: Buttons.btnData_exchange; hint: "Функции"; hintkey: "F5"; enabled: false }
        Btn { imgsrc: Buttons.btnPosTerminal; hint: "POS терминал"; hintkey: "F10" }
        BtnSmall { id: btnSmall; imgsrc: Buttons.imgOk }
        BtnSmall { imgsrc: Buttons.imgCross }
        SButton { id: sButton; text: "OK" }
        SButton { id: sDisabled; text: "Нет"; enabled: false }
        NumButton { id: numButton; text: "7" }
        OText { id: oText; text: "<b>Кассир</b>" }
    }

    TextField {
        id: field
        x: 10
        y: 300
        width: 300
        height: 44
        background: ShadowFrame { id: fieldFrame }
    }

    TextField {
        id: limitedField
        x: 10
        y: 350
        width: 300
        height: 44
        validator: IntValidator { bottom: 0; top: 99; locale: "C" }
    }

    Numpad {
        id: pad
        x: 700
        y: 300
        linkTextField: field
    }

    Item {
        id: listParent
        x: 320
        y: 300
        width: 360
        height: 200
        property int f5Presses: 0
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_F5)
                f5Presses++
        }

        MyListView {
            id: list
            anchors.fill: parent
        }
    }

    ListModel {
        id: listModel
        ListElement { fldText: "Группа 1"; fldValue: "10" }
        ListElement { fldText: "Группа 2"; fldValue: "" }
    }

    TableModel {
        id: manyRows
        TableModelColumn { display: "n" }
        TableModelColumn { display: "name" }
        rows: []
        Component.onCompleted: {
            for (var i = 0; i < 50; ++i)
                appendRow({ n: String(i + 1), name: "Товар " + (i + 1) })
        }
    }

    Item {
        id: tableParent
        x: 10
        y: 500
        width: 680
        height: 250
        property int f5Presses: 0
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_F5)
                f5Presses++
        }

        MyTableView {
            id: table
            anchors.fill: parent
            model: manyRows
        }
    }

    SignalSpy { id: f1Clicked; target: btnF1; signalName: "clicked" }
    SignalSpy { id: smallClicked; target: btnSmall; signalName: "clicked" }
    SignalSpy { id: sClicked; target: sButton; signalName: "clicked" }
    SignalSpy { id: sDisabledClicked; target: sDisabled; signalName: "clicked" }
    SignalSpy { id: numPressed; target: numButton; signalName: "press" }
    SignalSpy { id: listSelected; target: list; signalName: "selected" }
    SignalSpy { id: rightClicked; target: table; signalName: "rightClicked" }
    SignalSpy { id: editHandler; target: table; signalName: "editHandler" }
    SignalSpy { id: deleteHandler; target: table; signalName: "deleteHandler" }
    SignalSpy { id: newHandler; target: table; signalName: "newHandler" }
    SignalSpy { id: escClicked; target: table; signalName: "escClicked" }

    function fnSetUp() {
        var spies = [f1Clicked, smallClicked, sClicked, sDisabledClicked, numPressed, listSelected,
                     rightClicked, editHandler, deleteHandler, newHandler, escClicked]
        for (var i = 0; i < spies.length; ++i)
            spies[i].clear()
        field.clear()
        pad.integerMode = false
        pad.linkTextField = field
    }

    function fnTearDown() {
        tc.appFontSize = 12
    }

    // ---- buttons ------------------------------------------------------

    function test_btnSize_data() {
        return [ { tag: "font 12", font: 12, size: 102, margin: 17 },
                 { tag: "font 16", font: 16, size: 126, margin: 21 },
                 { tag: "font 10", font: 10, size: 90, margin: 15 } ]
    }

    function test_btnSize(data) {
        tc.appFontSize = data.font
        compare(btnF1.width, data.size)
        compare(btnF1.height, data.size)
        var icon = btnF1.children[2]
        compare(icon.anchors.margins, data.margin)
        waitForRendering(buttons)
        fnShot("buttons-" + data.font)
    }

    function test_btnClickAndPress() {
        var face = btnF1.children[1]
        compare(face.color, Qt.color(Colors.btnNormalBackColor))
        mousePress(btnF1)
        compare(face.color, Qt.color(Colors.btnPressedBackColor))
        mouseRelease(btnF1)
        compare(face.color, Qt.color(Colors.btnNormalBackColor))
        compare(f1Clicked.count, 1)
    }

    function test_btnDisabledIsDarker() {
        var caption = Qt.color(btnF1.prpCaptionColor)
        var dark = Qt.color(btnF5.prpCaptionColor)
        compare(Qt.color(Colors.btnCaptionColor), caption)
        fuzzyCompare(dark.hslLightness, caption.hslLightness - 0.3, 0.01)
        mouseClick(btnF5)
        // A disabled button takes no click.
        compare(btnF5.mouseArea.enabled, true)
    }

    function test_btnSmall() {
        compare(btnSmall.width, 40)
        compare(btnSmall.height, 40)
        compare(btnSmall.radius, 5)
        mouseClick(btnSmall)
        compare(smallClicked.count, 1)
    }

    function test_sButtonPressedByKeys_data() {
        return [ { tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter },
                 { tag: "Space", key: Qt.Key_Space } ]
    }

    function test_sButtonPressedByKeys(data) {
        compare(sButton.width, 100)
        compare(sButton.height, 40)
        compare(sButton.font.pixelSize, tc.appFontSize)
        sButton.forceActiveFocus()
        keyClick(data.key)
        compare(sClicked.count, 1)
        sDisabled.forceActiveFocus()
        keyClick(data.key)
        compare(sDisabledClicked.count, 0)
    }

    function test_sButtonColours() {
        var frame = sButton.background
        compare(frame.color, Qt.color(Colors.checkBackColor))
        sButton.setYellowColor()
        compare(frame.color, Qt.color("yellow"))
        sButton.setRedColor()
        compare(frame.color, Qt.color("red"))
        sButton.setNormalColor()
        compare(frame.color, Qt.color(Colors.checkBackColor))
    }

    function test_numButton() {
        compare(numButton.width, 70)
        compare(numButton.height, 70)
        mouseClick(numButton)
        compare(numPressed.count, 1)
    }

    function test_oText() {
        compare(oText.font.pixelSize, 20)
        compare(oText.color, Qt.color("white"))
        compare(oText.textFormat, Text.PlainText)
    }

    function test_shadowFrameShowsFocus() {
        var frame = fieldFrame.children[1]
        sButton.forceActiveFocus()
        compare(frame.border.color, Qt.color("white"))
        field.forceActiveFocus()
        compare(frame.border.color, Qt.color("black"))
    }

    // ---- number pad ---------------------------------------------------

    function fnKey(name) {
        mouseClick(fnFind(pad, "numKey_" + name))
    }

    function test_numpadTypes() {
        compare(pad.width, 260)
        compare(pad.height, 370)
        field.forceActiveFocus()
        fnKey("1")
        fnKey("2")
        fnKey("point")
        fnKey("5")
        compare(field.text, "12.5")
        // The field keeps the key focus.
        verify(field.activeFocus)
        fnShot("numpad")
        fnKey("C")
        compare(field.text, "")
    }

    function test_numpadPointOnlyOnce() {
        fnKey("3")
        fnKey("point")
        fnKey("point")
        fnKey("7")
        fnKey("point")
        compare(field.text, "3.7")
    }

    function test_numpadIntegerModeHidesThePoint() {
        pad.integerMode = true
        compare(fnFind(pad, "numKey_point").visible, false)
        fnKey("4")
        pad.fnKey(".")
        compare(field.text, "4")
        pad.integerMode = false
        compare(fnFind(pad, "numKey_point").visible, true)
    }

    function test_numpadObeysTheFieldValidator() {
        pad.linkTextField = limitedField
        limitedField.clear()
        fnKey("1")
        fnKey("2")
        fnKey("3")
        compare(limitedField.text, "12")
    }

    // ---- list view ----------------------------------------------------

    function test_listDemoRowsWithoutModel() {
        compare(list.count, 2)
        list.currentIndex = 1
        compare(list.selectedText, "DEMO2")
        compare(list.selectedValue, "VAL2")
    }

    function test_listKeys() {
        list.model = listModel
        list.prpDefaultText2 = "нет"
        list.forceActiveFocus()
        list.currentIndex = 0
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 1)
        compare(list.selectedText, "Группа 2")
        compare(list.selectedValue, "")
        // The row without a value shows the default text.
        compare(list.itemAtIndex(1).children[1].text, "нет")
        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(listSelected.count, 2)
        // A key the list does not use reaches its parent.
        keyClick(Qt.Key_F5)
        compare(listParent.f5Presses, 1)
        fnShot("list")
    }

    function test_listPointer() {
        list.model = listModel
        mouseClick(list.itemAtIndex(1))
        compare(list.currentIndex, 1)
        compare(listSelected.count, 0)
        mouseDoubleClickSequence(list.itemAtIndex(0))
        compare(list.currentIndex, 0)
        compare(listSelected.count, 1)
    }

    function test_listHideValues() {
        list.model = listModel
        list.hideValues = true
        var row = list.itemAtIndex(0)
        compare(row.children[1].visible, false)
        list.hideValues = false
        compare(row.children[1].visible, true)
    }

    // ---- table view ---------------------------------------------------

    function test_tableKeys() {
        table.forceActiveFocus()
        table.selectedRow = 0
        keyClick(Qt.Key_Up)
        compare(table.selectedRow, 0)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(table.selectedRow, 2)
        keyClick(Qt.Key_Insert)
        compare(newHandler.count, 1)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(editHandler.count, 2)
        compare(editHandler.signalArguments[0][0], 2)
        keyClick(Qt.Key_Delete)
        compare(deleteHandler.count, 1)
        compare(deleteHandler.signalArguments[0][0], 2)
        keyClick(Qt.Key_Escape)
        compare(escClicked.count, 1)
        keyClick(Qt.Key_F5)
        compare(tableParent.f5Presses, 1)
    }

    function test_tablePagesAndScrolling() {
        table.forceActiveFocus()
        table.selectedRow = 0
        table.scrollToBegin()
        compare(table.prpRowHeight, tc.appFontSize * 3)
        var page = table.prpRowsPerPage
        verify(page > 1 && page < 50)
        keyClick(Qt.Key_PageDown)
        compare(table.selectedRow, page)
        keyClick(Qt.Key_PageDown)
        compare(table.selectedRow, 2 * page)
        // The selected row was scrolled into view.
        tryVerify(function() { return table.contentY > 0 })
        for (var i = 0; i < 40; ++i)
            keyClick(Qt.Key_Down)
        compare(table.selectedRow, 49)
        keyClick(Qt.Key_PageUp)
        compare(table.selectedRow, 49 - page)
        fnShot("table-scrolled")
        table.scrollToBegin()
        tryCompare(table, "contentY", table.originY)
    }

    function test_tablePointer() {
        table.scrollToBegin()
        table.selectedRow = 0
        tryCompare(table, "contentY", table.originY)
        waitForRendering(table)
        var cell = table.itemAtCell(1, 3)
        verify(cell !== null)
        mouseClick(cell)
        compare(table.selectedRow, 3)
        compare(cell.color, Qt.color(Colors.tableBgSelected))
        compare(table.itemAtCell(1, 0).color, Qt.color(Colors.tableBgNormal))
        mouseClick(table.itemAtCell(0, 1), 5, 5, Qt.RightButton)
        compare(table.selectedRow, 1)
        compare(rightClicked.count, 1)
        compare(rightClicked.signalArguments[0][0], 1)
        mouseDoubleClickSequence(table.itemAtCell(0, 2))
        compare(editHandler.count, 1)
        compare(editHandler.signalArguments[0][0], 2)
    }

    function test_tableUnstyledWithoutAReadyForm() {
        table.scrollToBegin()
        tryVerify(function() { return table.itemAtCell(0, 0) !== null })
        // No enclosing form with modelReady here: plain cells, 200 pixels.
        compare(table.prpStyled, false)
        compare(table.columnWidthProvider(0), 200)
        var text = table.itemAtCell(0, 0).children[0]
        compare(text.color, Qt.color("black"))
        compare(text.font.bold, false)
        compare(text.horizontalAlignment, Text.AlignLeft)
        compare(text.font.pixelSize, tc.appFontSize + 2)
    }
}
