import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The cashier selection on the real user model and authentication module.
FormTestCase {
    id: tc
    name: "SelectCashier"

    Item {
        id: mainArea
        anchors.fill: parent

        SelectCashier {
            id: select
        }
    }

    property var listUsers: null
    property var queryPassword: null
    property var fmError: null

    function initTestCase() {
        listUsers = fnFind(select, "listUsers")
        queryPassword = fnFind(select, "queryPassword")
        fmError = fnFind(select, "fmError")
    }

    function fnSetUp() {
        testSetup.useRealUsers()
        verify(testSetup.resetUsers())
    }

    function fnTearDown() {
        listUsers.close()
        queryPassword.close()
        fmError.close()
        tryCompare(listUsers, "visible", false)
        tryCompare(queryPassword, "visible", false)
        tryCompare(fmError, "visible", false)
    }

    // Runs the selection and chooses the user in row `row`.
    function fnChoose(row) {
        select.run()
        tryCompare(listUsers, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(queryPassword, "opened", true)
        tryCompare(fnFind(queryPassword, "input"), "activeFocus", true)
    }

    function test_listShowsTheCashBoxUsers() {
        select.run()
        tryCompare(listUsers, "opened", true)
        fnShot("list")
        compare(fnFind(listUsers, "title").text, "Выбор кассира")
        compare(listUsers.width, mainArea.width * 0.7)
        // Administrator, cashier, senior cashier, the manager with every
        // role; neither the consultant nor the deleted cashier.
        var view = fnFind(listUsers, "list")
        compare(view.count, 4)
        var names = []
        for (var i = 0; i < view.count; ++i) {
            view.currentIndex = i
            names.push(listUsers.selectedText + "|" + listUsers.selectedValue)
        }
        compare(names, ["Администратор|АДМ", "Иванова Анна|КАССИР", "Петров Сергей|СТ.КАССИР,КАССИР",
                       "Смирнова Елена|АДМ,СТ.КАССИР,КАССИР"])
        // A roles caption too long for its column wraps between roles.
        for (var row = 0; row < view.count; ++row) {
            view.currentIndex = row
            var value = fnFind(view.itemAtIndex(row), "valueText")
            verify(fnWrapsOnlyAtCommas(value, listUsers.selectedValue), listUsers.selectedText)
        }
        compare(plgDisplay.calls(), ["showLock"])
    }

    function test_loginWithThePassword() {
        fnChoose(1)
        fnShot("password")
        compare(fnFind(queryPassword, "title").text, "")
        compare(fnFind(queryPassword, "text").text, "Введите пароль для кассира 'Иванова Анна'")
        compare(fnFind(queryPassword, "input").echoMode, TextInput.Password)
        fnType("1111")
        keyClick(Qt.Key_Return)
        tryCompare(queryPassword, "visible", false)
        verify(!fmError.opened)
        compare(plgAuth.getCashierName(), "Иванова Анна")
        verify(plgAuth.isAppUserAuthed())
        verify(plgAuth.isUserCashier())
        verify(!plgAuth.isUserSeniorCashier())
        compare(plgDisplay.calls(), ["showLock", "showSplash:"])
        // The wedge filter was locked only while the password was typed.
        compare(plgScaner.lockCalls(), [true, false])
        // The typed password is not kept by the form.
        compare(queryPassword.value, "")
    }

    function test_wrongPasswordKeepsThePreviousCashier() {
        verify(testSetup.loginAs("Петров Сергей", "2222"))
        fnChoose(0)
        fnType("1111")
        keyClick(Qt.Key_Return)
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Неверный пароль кассира")
        fnShot("wrong-password")
        compare(plgAuth.getCashierName(), "Петров Сергей")
        verify(plgAuth.isUserSeniorCashier())
        compare(plgDisplay.calls(), ["showLock"])
    }

    function test_wrongPasswordStaysLocked() {
        fnChoose(2)
        fnType("1111")
        keyClick(Qt.Key_Return)
        tryCompare(fmError, "opened", true)
        verify(!plgAuth.isAppUserAuthed())
        compare(plgAuth.getCashierName(), "")
    }

    function test_cancelChangesNothing_data() {
        return [ { tag: "list closed", at: "list" }, { tag: "password cancelled", at: "password" } ]
    }

    function test_cancelChangesNothing(data) {
        if (data.at === "list") {
            select.run()
            tryCompare(listUsers, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(listUsers, "visible", false)
            verify(!queryPassword.opened)
        } else {
            fnChoose(0)
            fnType("admin")
            fnClick(fnFind(queryPassword, "btnCancel"))
            tryCompare(queryPassword, "visible", false)
        }
        verify(!plgAuth.isAppUserAuthed())
        verify(!fmError.opened)
    }

    function test_unreadableUserListShowsTheError() {
        testSetup.useUnreachableUsers()
        select.run()
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Нет связи с хранилищем данных")
        verify(!listUsers.opened)
    }

    function test_withoutUserModelTheListIsEmpty() {
        testSetup.withdrawUsers()
        verify(typeof modelUsers === "undefined")
        select.run()
        tryCompare(listUsers, "opened", true)
        compare(fnFind(listUsers, "list").count, 0)
        verify(!fnFind(listUsers, "btnSelect").enabled)
        testSetup.useRealUsers()
    }
}
