import QtQuick
import QtQuick.Controls

import "forms"
import "components/Params.js" as Params

// Sets another cashier's password: the user list, then the new password
// (masked). The logged-in user is sent to the own-password change instead.
Item {
    id: root

    property string log_id: "QMGMT_CNGPWD"
    property string cashierName: ""
    property int idxOfUser: -1

    // The information form last shown (null once it has gone).
    property var prpInfoForm: null

    anchors.fill: parent

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // The success message, created on demand with the operation's parent
    // item as its parent; it goes away by itself once closed.
    function fnShowInfo(text) {
        var info = Qt.createComponent(Params.formInfo).createObject(root.parent !== null ? root.parent : root)
        info.text = text
        root.prpInfoForm = info
    }

    function run() {
        console.log(log_id, "run")
        listUsers.model = modelUsers
        listUsers.open()
    }

    function fnEnterCashierNewPassword() {
        root.idxOfUser = listUsers.currentIndex
        root.cashierName = listUsers.selectedText
        if (root.cashierName === plgAuth.getCashierName()) {
            console.log(log_id, "Error change name - self")
            fnShowError("Для смены собственного пароля воспользуйтесь функцией, которая для этого предназначена.")
            return
        }
        console.log(log_id, "fnEnterCashierNewPassword of cashier ", root.cashierName)
        queryPassword.text = "Введите новый пароль для кассира '" + root.cashierName + "'"
        queryPassword.value = ""
        queryPassword.open()
    }

    function fnSetNewPassword() {
        var password = queryPassword.value
        queryPassword.value = ""
        if (!modelUsers.changePasswordOfCashier(root.idxOfUser, password)) {
            console.log(log_id, "Error set new password of ", root.cashierName, modelUsers.error)
            fnShowError("Ошибка установки нового пароля кассира, операция не была выполнена: " + modelUsers.error)
            return
        }
        console.log(log_id, "fnSetNewPassword success of ", root.cashierName)
        fnShowInfo("Новый пароль для кассира '" + root.cashierName + "' был успешно установлен")
    }

    FmListBoxSelect {
        id: listUsers
        objectName: "listUsers"
        // The roles column is wide enough for two roles a line
        // ("АДМ,СТ.КАССИР,КАССИР" takes two) and wraps between roles.
        prpText1Width: 0.55
        prpValuesWrapAtCommas: true
        title: "Выберите кассира для изменения пароля"
        onDialogResultYes: root.fnEnterCashierNewPassword()
    }

    FmQuery {
        id: queryPassword
        objectName: "queryPassword"
        title: "Запрос"
        passwordMode: true
        onDialogResultYes: root.fnSetNewPassword()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
