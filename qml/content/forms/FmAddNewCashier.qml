import QtQuick
import QtQuick.Controls

import "../components"

// The new-cashier form: name, password (masked; the scanner's wedge filter
// is locked while it has the focus) and the role boxes. Every opening sizes
// it to 80 % of its parent, centres it, empties name and password and puts
// the focus into the name; the role boxes keep what was ticked last time.
// "Сохранить" checks name and password (at least 3 characters each after
// trimming blanks), takes the boxes' bits as roles (none is required),
// emits dialogResultYes() and closes.
Popup {
    id: root

    // The answers, valid after dialogResultYes().
    property string name: ""
    property string password: ""
    property int roles: 0

    signal dialogResultYes()

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    function fnSave() {
        var newName = fieldName.text.trim()
        if (newName.length < 3) {
            fnShowError("Название (имя) кассира не может быть короче 3-х символов")
            return
        }
        var newPassword = fieldPassword.text.trim()
        if (newPassword.length < 3) {
            fnShowError("Пароль кассира не может быть короче 3-х символов")
            return
        }
        root.name = newName
        root.password = newPassword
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
        fieldName.clear()
        fieldPassword.clear()
        root.roles = 0
    }
    onOpened: fieldName.forceActiveFocus()
    // The password is not kept once the form has done its work.
    onClosed: {
        fieldPassword.clear()
        root.password = ""
    }

    ScannerLock {
        active: fieldPassword.activeFocus
    }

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
            text: "Создание нового кассира"
        }

        CrossButton {
            objectName: "btnCross"
            onClicked: root.close()
        }

        Column {
            id: fields
            anchors.top: titleText.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.leftMargin: 30
            width: parent.width * 0.5
            spacing: 10

            OText { text: "Название кассира" }
            TextField {
                id: fieldName
                objectName: "fieldName"
                width: parent.width
                height: 44
                font.pixelSize: 20
                selectByMouse: true
                background: ShadowFrame {}
                KeyNavigation.tab: fieldPassword
                Keys.onReturnPressed: function(event) {
                    event.accepted = true
                    fieldPassword.forceActiveFocus()
                }
                Keys.onEnterPressed: function(event) {
                    event.accepted = true
                    fieldPassword.forceActiveFocus()
                }
            }

            OText { text: "Пароль" }
            TextField {
                id: fieldPassword
                objectName: "fieldPassword"
                width: parent.width
                height: 44
                font.pixelSize: 20
                echoMode: TextInput.Password
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText
                background: ShadowFrame {}
                KeyNavigation.tab: rolesBoxes.firstBox
                Keys.onReturnPressed: function(event) {
                    event.accepted = true
                    rolesBoxes.firstBox.forceActiveFocus()
                }
                Keys.onEnterPressed: function(event) {
                    event.accepted = true
                    rolesBoxes.firstBox.forceActiveFocus()
                }
            }
        }

        OText {
            id: rolesTitle
            anchors.top: fields.top
            anchors.right: parent.right
            anchors.rightMargin: 30
            width: rolesBoxes.width
            text: "Роль кассира"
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
                KeyNavigation.tab: fieldName
                onClicked: root.close()
            }
        }
    }
}
