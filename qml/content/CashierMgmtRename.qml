import QtQuick
import QtQuick.Controls

import "forms"
import "components/Params.js" as Params

// Renames a cashier: the user list, the new name (pre-filled with the old
// one), a confirmation, then the user model's rename.
Item {
    id: root

    property string log_id: "QMGMT_RENAM "
    property string oldCashierName: ""
    property string newCashierName: ""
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

    function fnEnterCashierNewName() {
        root.idxOfUser = listUsers.currentIndex
        root.oldCashierName = listUsers.selectedText
        console.log(log_id, "fnEnterCashierNewName of cashier ", root.oldCashierName)
        queryName.text = "Введите новое название кассира [" + root.oldCashierName + "]"
        queryName.value = root.oldCashierName
        queryName.open()
    }

    function fnConfirm() {
        root.newCashierName = queryName.value
        console.log(log_id, "OK pressed, new entered name ", root.newCashierName)
        confirm.text = "Подтвердите переименование кассира [" + root.oldCashierName + "] в [" + root.newCashierName + "]"
        confirm.open()
    }

    function fnDoRename() {
        var txt = root.oldCashierName + " → → → " + root.newCashierName
        console.log(log_id, "fnDoRename ", txt)
        if (!modelUsers.renameCashier(root.idxOfUser, root.newCashierName)) {
            fnShowError("Ошибка переименования кассира, операция не была выполнена: " + modelUsers.error)
            return
        }
        fnShowInfo("Переименование кассира произведено успешно:\n\n" + txt)
    }

    FmListBoxSelect {
        id: listUsers
        objectName: "listUsers"
        // The roles column is wide enough for two roles a line
        // ("АДМ,СТ.КАССИР,КАССИР" takes two) and wraps between roles.
        prpText1Width: 0.55
        prpValuesWrapAtCommas: true
        title: "Выберите кассира для переименования"
        onDialogResultYes: root.fnEnterCashierNewName()
    }

    FmQuery {
        id: queryName
        objectName: "queryName"
        title: "Запрос"
        onDialogResultYes: root.fnConfirm()
    }

    FmMessageBoxYN {
        id: confirm
        objectName: "confirm"
        title: "Подтверждение"
        onDialogResultYes: root.fnDoRename()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
