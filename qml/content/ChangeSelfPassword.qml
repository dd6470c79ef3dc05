import QtQuick
import QtQuick.Controls

import "forms"
import "components/Params.js" as Params

// The logged-in cashier's own password change: the current password, the new
// one, the new one again. The new digest is set by the authentication module
// and stored through the user model; when it cannot be stored the user is
// put back as it was (plgAuth.restoreAppUser), so the old password keeps
// working.
Item {
    id: root

    property string log_id: "QCHAN_PWD   "
    property string cashierName: ""
    property string prpNewPassword: ""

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

    // Forgets every password typed in this run.
    function fnForget() {
        root.prpNewPassword = ""
        queryCurrent.value = ""
        queryNew.value = ""
        queryRepeat.value = ""
    }

    function run() {
        fnForget()
        root.cashierName = plgAuth.getCashierName()
        queryCurrent.text = "Введите текущий пароль кассира '" + root.cashierName
        queryCurrent.open()
    }

    function fnCheckCurrent() {
        console.log(log_id, "OK pressed 1")
        var password = queryCurrent.value
        queryCurrent.value = ""
        if (!plgAuth.checkCurrentPassword(password)) {
            console.log(log_id, "Error, wrong password")
            fnShowError("Указан неверный пароль текущего кассира")
            return
        }
        console.log(log_id, "OK, correct old password")
        queryNew.text = "Введите новый пароль кассира " + root.cashierName
        queryNew.open()
    }

    function fnTakeNew() {
        console.log(log_id, "OK pressed 2")
        root.prpNewPassword = queryNew.value
        queryNew.value = ""
        queryRepeat.text = "Повторите новый пароль кассира '" + root.cashierName
        queryRepeat.open()
    }

    function fnStore() {
        console.log(log_id, "OK pressed 3")
        var repeated = queryRepeat.value
        var newPassword = root.prpNewPassword
        fnForget()
        if (repeated !== newPassword) {
            console.log(log_id, "Error change password of cashier - two different passwords entered")
            fnShowError("Ошибка: введенные пароли различаются")
            return
        }
        var savedUser = plgAuth.getAppUser()
        var error = plgAuth.setNewPassword(newPassword)
        if (error !== "") {
            console.log(log_id, "Error check new password of cashier ", error)
            fnShowError(error)
            return
        }
        if (!modelUsers.updateUser(plgAuth.getAppUser())) {
            console.log(log_id, "Error change password of cashier ", root.cashierName)
            fnShowError("Ошибка смены пароля, операция не была выполнена: " + modelUsers.error)
            plgAuth.restoreAppUser(savedUser)
            return
        }
        fnShowInfo("Новый пароль был установлен")
        console.log(log_id, "Set new password - complete.")
    }

    FmQuery {
        id: queryCurrent
        objectName: "queryCurrent"
        title: ""
        passwordMode: true
        onDialogResultYes: root.fnCheckCurrent()
    }

    FmQuery {
        id: queryNew
        objectName: "queryNew"
        title: ""
        passwordMode: true
        onDialogResultYes: root.fnTakeNew()
    }

    FmQuery {
        id: queryRepeat
        objectName: "queryRepeat"
        title: ""
        passwordMode: true
        onDialogResultYes: root.fnStore()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
