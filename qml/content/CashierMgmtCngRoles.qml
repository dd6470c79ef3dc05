import QtQuick
import QtQuick.Controls

import "forms"
import "components/Params.js" as Params

// Sets a cashier's roles: the user list, then the roles form.
Item {
    id: root

    property string log_id: "QMGMT_CNGROL"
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

    function fnEnterCashierChangeRoles() {
        root.idxOfUser = listUsers.currentIndex
        root.cashierName = listUsers.selectedText
        var roles = modelUsers.getRole(root.idxOfUser)
        console.log(log_id, "fnEnterCashierChangeRoles of cashier ", root.cashierName, " old role ", roles)
        fmRoles.name = root.cashierName
        fmRoles.roles = roles
        fmRoles.open()
    }

    function fnSetNewRoles() {
        if (!modelUsers.changeRolesOfCashier(root.idxOfUser, fmRoles.roles)) {
            console.log(log_id, "Error set new roles of ", root.cashierName, modelUsers.error)
            fnShowError("Ошибка установки ролей кассира, операция не была выполнена: " + modelUsers.error)
            return
        }
        console.log(log_id, "fnSetNewRoles success of ", root.cashierName)
        fnShowInfo("Новые роли установлены для кассира '" + root.cashierName + "'")
    }

    FmListBoxSelect {
        id: listUsers
        objectName: "listUsers"
        // The roles column is wide enough for two roles a line
        // ("АДМ,СТ.КАССИР,КАССИР" takes two) and wraps between roles.
        prpText1Width: 0.55
        prpValuesWrapAtCommas: true
        title: "Выберите кассира для настройки ролей"
        onDialogResultYes: root.fnEnterCashierChangeRoles()
    }

    FmRolesQuery {
        id: fmRoles
        objectName: "fmRoles"
        onDialogResultYes: root.fnSetNewRoles()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
