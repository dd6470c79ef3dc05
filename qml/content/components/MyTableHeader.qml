import QtQuick
import QtQuick.Controls

import "ColorsMain.js" as Colors

// The column header row over a MyTableView (set syncView to the table): the
// model's horizontal header texts, bold, in the application font size. A
// model without header texts leaves the cells empty.
HorizontalHeaderView {
    id: root

    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12

    clip: true
    interactive: false

    delegate: Rectangle {
        id: cell

        required property var display

        implicitWidth: 60
        implicitHeight: label.implicitHeight + 10
        color: Colors.checkBackColor
        border.width: 1
        border.color: Colors.btnBorderColor

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            text: cell.display === undefined || cell.display === null ? "" : String(cell.display)
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize
            font.bold: true
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
