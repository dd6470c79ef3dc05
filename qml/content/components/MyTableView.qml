import QtQuick
import QtQuick.Controls

import "ColorsMain.js" as Colors

// A table with one selected row (selectedRow), worked by keys and pointer:
// Up/Down move the selection, PageUp/PageDown move it by a page, Insert asks
// for a new row, Return/Enter or a double click edit the selected row,
// Delete deletes it, Escape gives escClicked(). A right click also emits
// rightClicked(row).
//
// When the enclosing form's modelReady is true and the model offers them,
// each cell's colour, boldness and alignment and each column's share of the
// width come from the model's getColorOfColumn(column, row),
// getBoldOfColumn(column, row), getAlignOfColumn(column) and
// getColWidth(column); otherwise cells are black, normal, left-aligned and
// columns 200 pixels wide. Cell texts are plain text.
TableView {
    id: root

    property int selectedRow: 0
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property int prpRowHeight: prpFontSize * 3
    property bool prpModelReady: typeof modelReady !== "undefined" ? modelReady === true : false
    readonly property bool prpStyled: prpModelReady && model !== null && model !== undefined
                                      && typeof model.getColorOfColumn === "function"
                                      && typeof model.getColWidth === "function"
    // Room kept at the right for the vertical scroll bar.
    readonly property int prpScrollBarWidth: 12
    // Whole rows visible at once: the step of PageUp and PageDown.
    readonly property int prpRowsPerPage: Math.max(1, Math.floor(height / (prpRowHeight + rowSpacing)))

    signal rightClicked(int row)
    signal editHandler(int row)
    signal deleteHandler(int row)
    signal newHandler()
    signal escClicked()

    function scrollToBegin() {
        // Also replaces a scroll to a row that is still pending.
        if (rows > 0 && columns > 0)
            positionViewAtCell(0, 0, TableView.AlignLeft | TableView.AlignTop)
        contentY = originY
        contentX = originX
    }

    // Selects row (clamped to the rows) and scrolls it into view.
    function fnSelectRow(row) {
        if (rows <= 0)
            return
        selectedRow = Math.max(0, Math.min(rows - 1, row))
        positionViewAtRow(selectedRow, TableView.Contain)
    }

    clip: true
    focus: true
    boundsBehavior: Flickable.StopAtBounds
    columnSpacing: 1
    rowSpacing: 1

    rowHeightProvider: function(row) { return root.prpRowHeight }
    columnWidthProvider: function(column) {
        if (root.prpStyled)
            return Math.max(1, root.model.getColWidth(column) * (root.width - root.prpScrollBarWidth))
        return 200
    }
    onWidthChanged: forceLayout()
    onPrpStyledChanged: forceLayout()

    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AlwaysOn
    }
    ScrollBar.horizontal: ScrollBar {}

    delegate: Rectangle {
        id: cell

        required property int row
        required property int column
        required property var display

        implicitHeight: root.prpRowHeight
        color: row === root.selectedRow ? Colors.tableBgSelected : Colors.tableBgNormal

        Text {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            text: cell.display === undefined || cell.display === null ? "" : String(cell.display)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize + 2
            font.bold: root.prpStyled ? root.model.getBoldOfColumn(cell.column, cell.row) === true : false
            color: root.prpStyled ? root.model.getColorOfColumn(cell.column, cell.row) : "black"
            horizontalAlignment: root.prpStyled ? root.model.getAlignOfColumn(cell.column) : Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: function(mouse) {
                root.selectedRow = cell.row
                root.forceActiveFocus()
                if (mouse.button === Qt.RightButton)
                    root.rightClicked(cell.row)
            }
            onDoubleClicked: function(mouse) {
                if (mouse.button !== Qt.LeftButton)
                    return
                root.selectedRow = cell.row
                root.editHandler(cell.row)
            }
        }
    }

    Keys.onPressed: function(event) {
        switch (event.key) {
        case Qt.Key_Up:
            fnSelectRow(selectedRow - 1)
            break
        case Qt.Key_Down:
            fnSelectRow(selectedRow + 1)
            break
        case Qt.Key_PageUp:
            fnSelectRow(selectedRow - prpRowsPerPage)
            break
        case Qt.Key_PageDown:
            fnSelectRow(selectedRow + prpRowsPerPage)
            break
        case Qt.Key_Insert:
            newHandler()
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (rows > 0)
                editHandler(selectedRow)
            break
        case Qt.Key_Delete:
            if (rows > 0)
                deleteHandler(selectedRow)
            break
        case Qt.Key_Escape:
            escClicked()
            break
        default:
            // Keys the table does not use go on to its parent.
            return
        }
        event.accepted = true
    }
}
