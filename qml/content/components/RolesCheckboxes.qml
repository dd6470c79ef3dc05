import QtQuick
import QtQuick.Controls

import "ColorsMain.js" as Colors

// The role boxes of the cashier forms: "Администратор" (bit 0x01), "Кассир"
// (0x02) and "Старший кассир" (0x04) on a framed panel. roles holds the
// whole bit set: a click sets or clears that box's bit and leaves every
// other bit (the consultant bit 0x08 among them) as it was.
// initCheckedByRoles() ticks the boxes from roles. Return or Enter on a box
// emits enterPressed().
Rectangle {
    id: root

    property int roles: 0
    readonly property string prpLogId: typeof log_id !== "undefined" ? log_id : ""
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property alias firstBox: boxAdmin

    signal enterPressed()

    function fnSetBit(mask, state) {
        var result = state ? (root.roles | mask) : (root.roles & ~mask)
        console.log(root.prpLogId, "fnSetBit ", mask, state, result)
        root.roles = result
    }

    function initCheckedByRoles() {
        boxAdmin.checked = (root.roles & 0x01) !== 0
        boxCashier.checked = (root.roles & 0x02) !== 0
        boxSenior.checked = (root.roles & 0x04) !== 0
    }

    width: 300
    height: column.implicitHeight + 20
    radius: 4
    color: "transparent"
    border.width: 2
    border.color: Colors.btnBorderColor

    Keys.onReturnPressed: function(event) {
        event.accepted = true
        root.enterPressed()
    }
    Keys.onEnterPressed: function(event) {
        event.accepted = true
        root.enterPressed()
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        CheckBox {
            id: boxAdmin
            objectName: "boxAdmin"
            text: "Администратор"
            font.pixelSize: root.prpFontSize + 2
            onClicked: root.fnSetBit(0x01, checked)
            KeyNavigation.tab: boxCashier
            contentItem: Text {
                text: boxAdmin.text
                font: boxAdmin.font
                color: "white"
                leftPadding: boxAdmin.indicator.width + boxAdmin.spacing
                verticalAlignment: Text.AlignVCenter
            }
        }
        CheckBox {
            id: boxCashier
            objectName: "boxCashier"
            text: "Кассир"
            font.pixelSize: root.prpFontSize + 2
            onClicked: root.fnSetBit(0x02, checked)
            KeyNavigation.tab: boxSenior
            contentItem: Text {
                text: boxCashier.text
                font: boxCashier.font
                color: "white"
                leftPadding: boxCashier.indicator.width + boxCashier.spacing
                verticalAlignment: Text.AlignVCenter
            }
        }
        CheckBox {
            id: boxSenior
            objectName: "boxSenior"
            text: "Старший кассир"
            font.pixelSize: root.prpFontSize + 2
            onClicked: root.fnSetBit(0x04, checked)
            contentItem: Text {
                text: boxSenior.text
                font: boxSenior.font
                color: "white"
                leftPadding: boxSenior.indicator.width + boxSenior.spacing
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
