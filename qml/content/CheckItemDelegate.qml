import QtQuick
import QtQuick.Layouts

import "components/Functions.js" as F

// One line of the check panel's list: a five-column grid with the position,
// the marking labels and the barcode; the goods name; price x quantity and
// the line sum; the VAT and the discount; the surcharge; a separator.
// Names and barcodes come from the data store and are shown as plain text.
//
// A click, a long press, a double click and a double click on the price each
// first make the line current in the list, then emit press(idx),
// pressAndHold(idx), doubleClick(idx) or doubleClickOnPrice(idx).
Item {
    id: root

    required property int index
    required property var model
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property int prpMarkType: fnNumber(model.marktype)
    readonly property real prpDiscount: fnNumber(model.discount)
    readonly property real prpSurcharge: fnNumber(model.surcharge)
    readonly property int prpTax: fnNumber(model.tax)

    signal press(int idx)
    signal pressAndHold(int idx)
    signal doubleClick(int idx)
    signal doubleClickOnPrice(int idx)

    function fnNumber(value) {
        var n = Number(value)
        return isFinite(n) ? n : 0
    }

    function fnText(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function fnMakeCurrent() {
        if (root.ListView.view)
            root.ListView.view.currentIndex = root.index
    }

    // A marking label: rejected codes in black, read ones green and bold,
    // missing ones red.
    function fnMarkColor(brak, readed) {
        return brak ? "black" : (readed ? "green" : "red")
    }

    width: ListView.view ? ListView.view.width : 300
    height: grid.implicitHeight

    MouseArea {
        anchors.fill: parent
        onClicked: {
            root.fnMakeCurrent()
            root.press(root.index)
        }
        onPressAndHold: {
            root.fnMakeCurrent()
            root.pressAndHold(root.index)
        }
        onDoubleClicked: {
            root.fnMakeCurrent()
            root.doubleClick(root.index)
        }
    }

    GridLayout {
        id: grid
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        columns: 5
        rowSpacing: 2
        columnSpacing: 6

        // Row 1: position, marking labels, barcode.
        Text {
            objectName: "position"
            Layout.row: 0
            Layout.column: 0
            text: String(root.index + 1)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
        }
        Text {
            objectName: "mark1"
            Layout.row: 0
            Layout.column: 1
            visible: root.prpMarkType !== 0
            text: root.model.markbrak1 ? "-БРАК1-" : "МАРК1"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            font.bold: root.model.markreaded1 === true
            color: root.fnMarkColor(root.model.markbrak1, root.model.markreaded1)
        }
        Text {
            objectName: "mark2"
            Layout.row: 0
            Layout.column: 2
            visible: root.prpMarkType >= 2
            text: root.model.markbrak2 ? "-БРАК2-" : "МАРК2"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            font.bold: root.model.markreaded2 === true
            color: root.fnMarkColor(root.model.markbrak2, root.model.markreaded2)
        }
        Text {
            objectName: "barcode"
            Layout.row: 0
            Layout.column: 3
            Layout.columnSpan: 2
            Layout.fillWidth: true
            text: root.fnText(root.model.barcode) + " "
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            font.italic: true
            color: "grey"
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideLeft
        }

        // Row 2: the goods name, red for goods on sale.
        Text {
            objectName: "name"
            Layout.row: 1
            Layout.column: 0
            Layout.columnSpan: 5
            Layout.fillWidth: true
            text: root.fnText(root.model.name)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            font.bold: true
            wrapMode: Text.WrapAnywhere
            color: root.model.issale === true ? "red" : "black"
        }

        // Row 3: price x quantity, line sum.
        Text {
            id: priceText
            objectName: "price"
            Layout.row: 2
            Layout.column: 0
            text: F.ftmt(root.model.price)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize

            MouseArea {
                objectName: "priceArea"
                anchors.fill: parent
                anchors.margins: -4
                onClicked: {
                    root.fnMakeCurrent()
                    root.press(root.index)
                }
                onPressAndHold: {
                    root.fnMakeCurrent()
                    root.pressAndHold(root.index)
                }
                onDoubleClicked: {
                    root.fnMakeCurrent()
                    root.doubleClickOnPrice(root.index)
                }
            }
        }
        Text {
            Layout.row: 2
            Layout.column: 1
            text: "x"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
        }
        Text {
            objectName: "quantity"
            Layout.row: 2
            Layout.column: 2
            text: String(root.fnNumber(root.model.quantity))
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
        }
        Text {
            objectName: "totalSum"
            Layout.row: 2
            Layout.column: 3
            Layout.columnSpan: 2
            Layout.fillWidth: true
            text: F.ftmt(root.model.totalSum)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            font.bold: true
            horizontalAlignment: Text.AlignRight
        }

        // Row 4: VAT, discount.
        Text {
            objectName: "tax"
            Layout.row: 3
            Layout.column: 0
            Layout.columnSpan: 2
            visible: root.prpTax !== 0
            text: visible && typeof modelCheck !== "undefined" && modelCheck !== null
                  ? modelCheck.taxIndexToText(root.prpTax) : ""
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
        }
        Text {
            objectName: "discountLabel"
            Layout.row: 3
            Layout.column: 2
            visible: root.prpDiscount !== 0
            text: "Скидка"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
        }
        Text {
            objectName: "discount"
            Layout.row: 3
            Layout.column: 3
            Layout.columnSpan: 2
            Layout.fillWidth: true
            visible: root.prpDiscount !== 0
            text: F.ftmt(-root.prpDiscount)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            horizontalAlignment: Text.AlignRight
        }

        // Row 5: surcharge.
        Text {
            objectName: "surchargeLabel"
            Layout.row: 4
            Layout.column: 2
            visible: root.prpSurcharge !== 0
            text: "Надбавка"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
        }
        Text {
            objectName: "surcharge"
            Layout.row: 4
            Layout.column: 3
            Layout.columnSpan: 2
            Layout.fillWidth: true
            visible: root.prpSurcharge !== 0
            text: F.ftmt(root.prpSurcharge)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            horizontalAlignment: Text.AlignRight
        }

        // Row 6: separator.
        Rectangle {
            Layout.row: 5
            Layout.column: 0
            Layout.columnSpan: 5
            Layout.fillWidth: true
            height: 1
            color: "lightgrey"
        }
    }
}
