import QtQuick
import QtQuick.Controls

import "../components"

// The print options of a document being annulled: "Не печатать" and
// "Ярлык электронного чека" (an electronic-check label is never printed, so
// ticking or unticking it sets "Не печатать" the same way). 600 × 300,
// re-centred on every opening; both boxes start unticked and "Не печатать"
// has the focus. "Принять", or Return or Enter on a box, takes the answers
// into noprint and elCheck, closes the form and emits dialogResultYes().
Popup {
    id: root

    property string log_id: "FM_QUERY_EL "
    property bool noprint: false
    property bool elCheck: false

    signal dialogResultYes()

    function fnAccept() {
        root.noprint = boxNoPrint.checked
        root.elCheck = boxElCheck.checked
        console.log(root.log_id, "accepted, noprint:", root.noprint, "elCheck:", root.elCheck)
        // Closed first, so that what the answer starts (a terminal choice, the
        // annulment with its progress overlay) is not covered by this form.
        root.close()
        root.dialogResultYes()
    }

    width: 600
    height: 300
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onAboutToShow: {
        if (root.parent) {
            root.x = (root.parent.width - root.width) / 2
            root.y = (root.parent.height - root.height) / 2
        }
        boxNoPrint.checked = false
        boxElCheck.checked = false
    }
    onOpened: boxNoPrint.forceActiveFocus()

    component OptionBox: CheckBox {
        id: box
        font.pixelSize: 20
        palette.windowText: "white"
        Keys.onReturnPressed: function(event) {
            event.accepted = true
            root.fnAccept()
        }
        Keys.onEnterPressed: function(event) {
            event.accepted = true
            root.fnAccept()
        }
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Запрос"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Column {
            anchors.top: titleText.bottom
            anchors.topMargin: 30
            anchors.left: parent.left
            anchors.leftMargin: 60
            spacing: 20

            OptionBox {
                id: boxNoPrint
                objectName: "boxNoPrint"
                text: "Не печатать"
                KeyNavigation.down: boxElCheck
                KeyNavigation.tab: boxElCheck
            }
            OptionBox {
                id: boxElCheck
                objectName: "boxElCheck"
                text: "Ярлык электронного чека"
                KeyNavigation.up: boxNoPrint
                KeyNavigation.tab: btnAccept
                onToggled: boxNoPrint.checked = boxElCheck.checked
            }
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                KeyNavigation.tab: boxNoPrint
                onClicked: root.close()
            }
            SButton {
                id: btnAccept
                objectName: "btnAccept"
                text: "Принять"
                KeyNavigation.tab: btnCancel
                onClicked: root.fnAccept()
            }
        }
    }
}
