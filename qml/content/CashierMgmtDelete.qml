import QtQuick
import QtQuick.Controls

import "forms"
import "components/Params.js" as Params

// Deletes a cashier (marks the record deleted): the user list, then two
// confirmations, then the user model's delete.
Item {
    id: root

    property string log_id: "QMGMT_DELET "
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

    function fnConfirm() {
        root.idxOfUser = listUsers.currentIndex
        root.cashierName = listUsers.selectedText
        confirm.text = "Подтвердите удаление кассира '" + root.cashierName + "'"
        confirm.open()
    }

    function fnDoDelete() {
        if (!modelUsers.deleteCashier(root.idxOfUser)) {
            fnShowError("Ошибка удаления кассира, операция не была выполнена: " + modelUsers.error)
            return
        }
        console.log(log_id, "fnDoDelete ", root.cashierName)
        fnShowInfo("Кассир '" + root.cashierName + "' был успешно удален")
    }

    FmListBoxSelect {
        id: listUsers
        objectName: "listUsers"
        // The roles column is wide enough for two roles a line
        // ("АДМ,СТ.КАССИР,КАССИР" takes two) and wraps between roles.
        prpText1Width: 0.55
        prpValuesWrapAtCommas: true
        title: "Выберите кассира для удаления"
        onDialogResultYes: root.fnConfirm()
    }

    FmMessageBoxYN {
        id: confirm
        objectName: "confirm"
        title: "Подтверждение"
        onDialogResultYes: confirmAgain.open()
    }

    FmMessageBoxYN {
        id: confirmAgain
        objectName: "confirmAgain"
        title: "!Деструктивная операция!"
        text: "ВЫ УВЕРЕНЫ, ЧТО НЕОБХОДИМО УДАЛИТЬ КАССИРА? ВОССТАНОВЛЕНИЕ ИНФОРМАЦИИ БУДЕТ НЕВОЗМОЖНО."
        onDialogResultYes: root.fnDoDelete()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
