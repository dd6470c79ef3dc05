import QtQuick
import QtQuick.Controls

import "forms"
import "components/Strings.js" as Str

// The functions menu (F5): the own-password change, the cashier
// management and the pre-checks. It opens only for a logged-in user.
//
// The two cashier forms are items of their own files, created on their
// first use with this menu as their parent (they fill the main area as the
// menu does) and kept from then on; each offers run().
Item {
    id: root

    property string log_id: "QMENU_FUNC  "
    // The files of the cashier forms, relative to this file.
    property string prpSelfPasswordSource: "ChangeSelfPassword.qml"
    property string prpCashierMgmtSource: "MenuFunctions_cashierMgmt.qml"
    property var prpSelfPasswordForm: null
    property var prpCashierMgmtForm: null
    readonly property alias prpMenu: menuList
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

    // The form of source, created on first use; null (and the error form)
    // when it cannot be created.
    function fnForm(source, existing) {
        if (existing !== null && existing !== undefined)
            return existing
        var component = Qt.createComponent(Qt.resolvedUrl(source))
        if (component.status !== Component.Ready) {
            console.log(root.log_id, "form not available:", source, component.errorString())
            fmError.errorText = "Операция недоступна: форма " + source + " не найдена"
            fmError.open()
            return null
        }
        var form = component.createObject(root)
        if (form === null) {
            console.log(root.log_id, "form not created:", source)
            fmError.errorText = "Операция недоступна: форма " + source + " не создана"
            fmError.open()
        }
        return form
    }

    function fnRunSelected(row) {
        console.log(root.log_id, "OK pressed, selected ", row)
        if (row === 0) {
            root.prpSelfPasswordForm = root.fnForm(root.prpSelfPasswordSource, root.prpSelfPasswordForm)
            if (root.prpSelfPasswordForm !== null)
                root.prpSelfPasswordForm.run()
        } else if (row === 1) {
            root.prpCashierMgmtForm = root.fnForm(root.prpCashierMgmtSource, root.prpCashierMgmtForm)
            if (root.prpCashierMgmtForm !== null)
                root.prpCashierMgmtForm.run()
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

    MenuFunctions_predcheck {
        id: predcheck
        objectName: "predcheck"
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
