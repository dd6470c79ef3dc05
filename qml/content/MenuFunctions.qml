import QtQuick
import QtQuick.Controls

import "forms"
import "components/Strings.js" as Str

// The functions menu (F5): the own-password change, the cashier
// management and the pre-checks. It opens only for a logged-in user.
Item {
    id: root

    property string log_id: "QMENU_FUNC  "
    readonly property alias prpMenu: menuList
    readonly property alias prpSelfPassword: selfPassword
    readonly property alias prpCashierMgmt: cashierMgmt
    readonly property alias prpPredcheck: predcheck

    function fnIsAuthed() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    function run() {
        console.log(root.log_id, "mainMenu - show")
        if (!root.fnIsAuthed()) {
            console.log(root.log_id, "Cashier is not authed")
            fmError.errorText = Str.errNoCashier
            fmError.open()
            return
        }
        menuList.open()
    }

    function fnRunSelected(row) {
        console.log(root.log_id, "OK pressed, selected ", row)
        if (row === 0) {
            selfPassword.run()
        } else if (row === 1) {
            cashierMgmt.run()
        } else if (row === 2) {
            console.log(root.log_id, "MenuFunctions_predcheck - show")
            predcheck.run()
        }
    }

    anchors.fill: parent

    ListModel {
        id: menuModel
        ListElement { fldText: "Смена собственного пароля кассира"; fldValue: "" }
        ListElement { fldText: "Управление кассирами (АДМ)"; fldValue: "" }
        ListElement { fldText: "Предчеки"; fldValue: "" }
    }

    FmListBoxSelect {
        id: menuList
        objectName: "menuList"
        title: "Меню операций"
        model: menuModel
        onlyText1: true
        hideValues: true
        onDialogResultYes: root.fnRunSelected(menuList.currentIndex)
    }

    ChangeSelfPassword {
        id: selfPassword
        objectName: "selfPassword"
    }

    MenuFunctions_cashierMgmt {
        id: cashierMgmt
        objectName: "cashierMgmt"
    }

    MenuFunctions_predcheck {
        id: predcheck
        objectName: "predcheck"
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
