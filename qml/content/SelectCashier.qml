import QtQuick
import QtQuick.Controls

import "forms"

// The cashier selection: the list of the users who may work the cash box
// ("modelUsers", reloaded on every run), then the chosen user's password.
// The user is made current only by the authentication module's checked
// login (plgAuth.logInAppUser), which tests the password against the
// user's stored digest; a wrong password leaves the previous state (locked,
// or the previous cashier) as it was.
Item {
    id: root

    property string log_id: "QSELCT_CASH "
    property string cashierName: ""
    property int idxOfUser: -1
    // The chosen user (an opaque value of the user model), kept from the
    // choice to the password so that a reload in between cannot swap it.
    property var prpChosenUser: null

    anchors.fill: parent

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    function run() {
        if (typeof plgDisplay !== "undefined" && plgDisplay !== null)
            plgDisplay.showLock()
        console.log(log_id, "fnChangeUserBegin")
        if (typeof modelUsers === "undefined" || modelUsers === null) {
            listUsers.model = emptyModel
            listUsers.open()
            return
        }
        console.log(log_id, "fnChangeUser model assign: ")
        modelUsers.loadData()
        listUsers.model = modelUsers
        if (modelUsers.error === "") {
            listUsers.open()
        } else {
            console.log(log_id, "modelUsers error", modelUsers.error)
            fnShowError(modelUsers.error)
        }
    }

    function fnAskPassword() {
        root.idxOfUser = listUsers.currentIndex
        root.cashierName = listUsers.selectedText
        root.prpChosenUser = modelUsers.getUserByIndex(root.idxOfUser)
        queryPassword.text = "Введите пароль для кассира '" + root.cashierName + "'"
        queryPassword.open()
    }

    function fnLogIn() {
        console.log(log_id, "OK pressed")
        var user = root.prpChosenUser
        var password = queryPassword.value
        queryPassword.value = ""
        root.prpChosenUser = null
        if (user === null || !plgAuth.logInAppUser(user, password)) {
            console.log(log_id, "Error, wrong password, cashier: ", root.cashierName)
            fnShowError("Неверный пароль кассира")
            return
        }
        if (typeof plgDisplay !== "undefined" && plgDisplay !== null)
            plgDisplay.showSplash("")
    }

    ListModel {
        id: emptyModel
    }

    FmListBoxSelect {
        id: listUsers
        objectName: "listUsers"
        // The roles column is wide enough for two roles a line
        // ("АДМ,СТ.КАССИР,КАССИР" takes two) and wraps between roles.
        prpText1Width: 0.55
        prpValuesWrapAtCommas: true
        title: "Выбор кассира"
        coeffOfW: 0.7
        onDialogResultYes: root.fnAskPassword()
    }

    FmQuery {
        id: queryPassword
        objectName: "queryPassword"
        title: ""
        passwordMode: true
        onDialogResultYes: root.fnLogIn()
    }

    FmError {
        id: fmError
        objectName: "fmError"
    }
}
