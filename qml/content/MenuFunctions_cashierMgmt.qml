import QtQuick
import QtQuick.Controls

import "forms"

// The administrator's cashier-management menu: rename, delete, create,
// another cashier's password, roles. Only an administrator gets the list.
Item {
    id: root

    property string log_id: "QMENU_CMGMT "

    anchors.fill: parent

    function run() {
        var isAdmin = plgAuth.isUserAdministrator()
        console.log(log_id, "menuCashiersMgmt - show, isadmin = ", isAdmin)
        if (!isAdmin) {
            fmError.errorText = "Необходим уровень прав - Администратор"
            fmError.open()
            return
        }
        menuList.open()
    }

    function fnRun(row) {
        console.log(log_id, "OK pressed, selected ", row)
        switch (row) {
        case 0: cashierRename.run(); break
        case 1: cashierDelete.run(); break
        case 2: cashierNew.run(); break
        case 3: cashierPassword.run(); break
        case 4: cashierRoles.run(); break
        }
    }

    ListModel {
        id: menuRows
        ListElement { fldText: "Переименование кассира"; fldValue: "" }
        ListElement { fldText: "Удаление кассира"; fldValue: "" }
        ListElement { fldText: "Создание нового кассира"; fldValue: "" }
        ListElement { fldText: "Смена пароля кассира"; fldValue: "" }
        ListElement { fldText: "Настройка ролей кассира"; fldValue: "" }
    }

    FmListBoxSelect {
        id: menuList
        objectName: "menuList"
        title: "Меню управления кассирами"
        model: menuRows
        onlyText1: true
        onDialogResultYes: root.fnRun(menuList.currentIndex)
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }

    CashierMgmtRename { id: cashierRename; objectName: "cashierRename" }
    CashierMgmtDelete { id: cashierDelete; objectName: "cashierDelete" }
    CashierMgmtNew { id: cashierNew; objectName: "cashierNew" }
    CashierMgmtCngPwd { id: cashierPassword; objectName: "cashierPassword" }
    CashierMgmtCngRoles { id: cashierRoles; objectName: "cashierRoles" }
}
