import QtQuick
import QtQuick.Controls

import "../components"
import "../static_data"

// The stored pre-checks ("modelPredCheck") as a table: 1000 × 550, centred.
// Each opening reloads the table and gives it the key focus. Return or Enter
// on a row, a double or right click on a row, or "В чек" take the selected
// pre-check into the current check ("modelCheck") and close the form ("В чек"
// on an empty table takes nothing); Escape, "Отмена" and the cross close it.
// Without "modelPredCheck" a fixed demo table is shown and nothing can be
// taken into the check.
Popup {
    id: root

    property string log_id: "FM_PREDCHCK"
    readonly property bool prpHasModel: typeof modelPredCheck !== "undefined" && modelPredCheck !== null
    // The table shows the real pre-checks (not the demo table).
    property bool prpShowsModel: false

    // Takes the pre-check of row into the check. With no row picked (-1, or
    // an empty table) nothing is taken: the model would hand over a made-up
    // empty pre-check, which the check would keep and, once paid, store as a
    // new deleted pre-check.
    function fnToCheck(row) {
        console.log(root.log_id, "onBtnToCheck", row)
        if (row < 0 || row >= table.rows) {
            console.log(root.log_id, "no pre-check picked, nothing taken")
        } else if (root.prpShowsModel && typeof modelCheck !== "undefined" && modelCheck !== null) {
            var taken = modelCheck.setPredCheck(modelPredCheck.getItemByIndex(row))
            console.log(root.log_id, "setPredCheck:", taken)
        } else {
            console.log(root.log_id, "no pre-check or check model, nothing taken")
        }
        root.close()
    }

    function fnSelectedRow() {
        return table.rows > 0 ? table.selectedRow : -1
    }

    width: 1000
    height: 550
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    DummyTableDataModel {
        id: dummyModel
    }

    onVisibleChanged: {
        if (!visible)
            return
        console.log(root.log_id, "onVisibleChanged - assign model")
        table.forceActiveFocus()
        root.prpShowsModel = root.prpHasModel
        if (root.prpHasModel) {
            table.model = modelPredCheck
            console.log(root.log_id, "loadData")
            modelPredCheck.loadData()
        } else {
            table.model = dummyModel
        }
        table.selectedRow = 0
        table.scrollToBegin()
    }
    onOpened: table.forceActiveFocus()

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Предчеки"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        MyTableHeader {
            id: header
            objectName: "header"
            anchors.top: titleText.bottom
            anchors.topMargin: 10
            anchors.left: table.left
            anchors.right: table.right
            syncView: table
        }

        MyTableView {
            id: table
            objectName: "table"
            anchors.top: header.bottom
            anchors.bottom: buttons.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            anchors.bottomMargin: 10
            model: dummyModel
            prpModelReady: root.prpShowsModel
            onEditHandler: function(row) { root.fnToCheck(row) }
            onRightClicked: function(row) { root.fnToCheck(row) }
            onEscClicked: root.close()
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: btnToCheck
                onClicked: root.close()
            }
            SButton {
                id: btnToCheck
                objectName: "btnToCheck"
                text: "В чек"
                KeyNavigation.tab: table
                onClicked: root.fnToCheck(root.fnSelectedRow())
            }
        }
    }
}
