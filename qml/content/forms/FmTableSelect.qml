import QtQuick
import QtQuick.Controls

import "../components"
import "../static_data"

// A choice of a table row: 80 % of its parent, centred on the window, a
// header row over the table (MyTableView). "OK", Return or Enter in the
// table, or a double click on a row set okPressed and close it; when it
// hides it emits dialogResultYes() after "OK" and dialogResultNo() otherwise
// (Escape, "Отмена", the cross, a press outside). Without a model it shows a
// fixed demo table.
Popup {
    id: root

    property string title: "Выберите элемент"
    property alias selectedRow: table.selectedRow
    property var model: null
    property bool okPressed: false
    property bool modelReady: true
    readonly property string prpLogId: typeof log_id !== "undefined" ? log_id : ""
    readonly property bool prpHasModel: model !== null && model !== undefined
    readonly property bool prpCanChoose: prpHasModel && table.rows > 0

    signal dialogResultYes()
    signal dialogResultNo()

    function fnOk() {
        if (!root.prpCanChoose)
            return
        root.okPressed = true
        root.close()
    }

    width: parent ? parent.width * 0.8 : 800
    height: parent ? parent.height * 0.8 : 600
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
        root.okPressed = false
        table.selectedRow = 0
    }
    onOpened: {
        table.scrollToBegin()
        table.forceActiveFocus()
    }
    onAboutToHide: {
        console.log(root.prpLogId, "onAboutToHide okPressed:", root.okPressed)
        if (root.okPressed)
            root.dialogResultYes()
        else
            root.dialogResultNo()
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 50
            text: root.title
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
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
            model: root.prpHasModel ? root.model : dummyModel
            prpModelReady: root.modelReady && root.prpHasModel
            onEditHandler: function(row) {
                table.selectedRow = row
                root.fnOk()
            }
            onEscClicked: root.close()
        }

        Row {
            id: buttons
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnOk
                objectName: "btnOk"
                text: "OK"
                enabled: root.prpCanChoose
                KeyNavigation.tab: btnCancel
                onClicked: root.fnOk()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: table
                onClicked: root.close()
            }
        }
    }
}
