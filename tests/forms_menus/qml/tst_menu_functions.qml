import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// The functions menu: opened only for a logged-in user, its three rows,
// and the forms they open (the cashier forms on the real user model and
// authentication module, the pre-checks on the real pre-check model).
FormTestCase {
    id: tc
    name: "MenuFunctions"

    MenuFunctions {
        id: menu
    }

    function fnSetUp() {
        verify(testSetup.login("Иванова Анна"), "cashier logged in")
        modelCheck.reset()
    }

    function fnTearDown() {
        var names = ["menuList", "fmError"]
        for (var i = 0; i < names.length; ++i) {
            var form = findChild(menu, names[i])
            if (form !== null && form.visible)
                form.close()
        }
        var predcheck = menu.prpPredcheck.prpForm
        if (predcheck.visible)
            predcheck.close()
        tryCompare(predcheck, "visible", false)
    }

    function fnChoose(row) {
        menu.run()
        var list = menu.prpMenu
        tryCompare(list, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        compare(list.currentIndex, row)
        keyClick(Qt.Key_Return)
        tryCompare(list, "visible", false)
    }

    function test_notAuthed() {
        testSetup.lock()
        menu.run()
        var error = findChild(menu, "fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, Str.errNoCashier)
        compare(menu.prpMenu.visible, false)
    }

    function test_rows() {
        menu.run()
        var list = menu.prpMenu
        tryCompare(list, "opened", true)
        compare(list.title, "Меню операций")
        compare(list.model.count, 3)
        compare(list.model.get(0).fldText, "Смена собственного пароля кассира")
        compare(list.model.get(1).fldText, "Управление кассирами (АДМ)")
        compare(list.model.get(2).fldText, "Предчеки")
        compare(list.currentIndex, 0)
        tryCompare(findChild(list, "list"), "activeFocus", true)
        fnShot("menu")
    }

    function test_predchecks() {
        fnChoose(2)
        var form = menu.prpPredcheck.prpForm
        tryCompare(form, "opened", true)
        tryCompare(findChild(form, "table"), "rows", 4)
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(modelCheck.takenPredChecks().length, 1)
    }

    function test_ownPassword() {
        fnChoose(0)
        var form = menu.prpSelfPassword
        var query = fnFind(form, "queryCurrent")
        tryCompare(query, "opened", true)
        compare(query.text, "Введите текущий пароль кассира 'Иванова Анна")
        fnShot("own-password")
        query.close()
        tryCompare(query, "visible", false)
    }

    function test_cashierManagement_data() {
        return [
            { tag: "cashier", user: "Иванова Анна", admin: false },
            { tag: "administrator", user: "Администратор", admin: true }
        ]
    }

    function test_cashierManagement(data) {
        verify(testSetup.login(data.user))
        fnChoose(1)
        var form = menu.prpCashierMgmt
        var list = fnFind(form, "menuList")
        var error = fnFind(form, "fmError")
        if (data.admin) {
            tryCompare(list, "opened", true)
            compare(list.title, "Меню управления кассирами")
            list.close()
            tryCompare(list, "visible", false)
        } else {
            tryCompare(error, "opened", true)
            compare(error.errorText, "Необходим уровень прав - Администратор")
            error.close()
            tryCompare(error, "visible", false)
        }
    }
}
