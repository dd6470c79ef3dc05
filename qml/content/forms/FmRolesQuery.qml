import QtQuick
import QtQuick.Controls

import "../components"

// The roles form of one cashier: the name and the role boxes, ticked from
// roles on every opening. "Сохранить" takes the boxes' value as roles
// (refused when it is 0), emits dialogResultYes() and closes. Bits without
// a box (the consultant bit) stay as they were.
Popup {
    id: root

    property string name: ""
    property int roles: 0

    signal dialogResultYes()

    function fnSave() {
        if (rolesBoxes.roles === 0) {
            fmError.errorText = "Необходимо назначить одну или более ролей"
            fmError.open()
            return
        }
        root.roles = rolesBoxes.roles
        root.dialogResultYes()
        root.close()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    background: PopupFrame {}

    onAboutToShow: {
        if (root.parent) {
            root.width = root.parent.width * 0.8
            root.height = root.parent.height * 0.8
            root.x = (root.parent.width - root.width) / 2
            root.y = (root.parent.height - root.height) / 2
        }
        rolesBoxes.roles = root.roles
        rolesBoxes.initCheckedByRoles()
    }
    onOpened: rolesBoxes.firstBox.forceActiveFocus()

    FmError {
        id: fmError
        objectName: "fmError"
    }

    contentItem: Item {
        OText {
            id: titleText
            objectName: "title"
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Настройка ролей"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Column {
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 30
            width: parent.width * 0.45
            spacing: 10

            OText { text: "Название кассира" }
            OText {
                objectName: "cashierName"
                width: parent.width
                text: root.name
                font.bold: true
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }

        OText {
            id: rolesTitle
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 30
            width: rolesBoxes.width
            text: "Роли кассира"
        }

        RolesCheckboxes {
            id: rolesBoxes
            objectName: "rolesBoxes"
            anchors.top: rolesTitle.bottom
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 30
            onEnterPressed: root.fnSave()
        }

        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40

            SButton {
                id: btnSave
                objectName: "btnSave"
                text: "Сохранить"
                width: 140
                KeyNavigation.tab: btnCancel
                onClicked: root.fnSave()
            }
            SButton {
                id: btnCancel
                objectName: "btnCancel"
                text: "Отмена"
                width: 140
                onClicked: root.close()
            }
        }
    }
}
