import QtQuick
import QtQuick.Controls

import "forms"
import "components/Params.js" as Params

// Creates a cashier from the new-cashier form through the user model.
Item {
    id: root

    property string log_id: "QMGMT_NEW   "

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
        fmNew.open()
    }

    function fnSaveNewCashier() {
        var name = fmNew.name
        var roles = fmNew.roles
        var ok = modelUsers.addNewCashier(name, fmNew.password, roles)
        fmNew.password = ""
        if (!ok) {
            console.log(log_id, "Error create new cashier ", modelUsers.error)
            fnShowError("Ошибка создания кассира, операция не была выполнена: " + modelUsers.error)
            return
        }
        console.log(log_id, "fnSaveNewCashier ", name, roles)
        fnShowInfo("Успешно создан новый кассир '" + name + "'")
    }

    FmAddNewCashier {
        id: fmNew
        objectName: "fmNew"
        onDialogResultYes: root.fnSaveNewCashier()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
