import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The own password change of the logged-in cashier, stored through the real
// user model.
FormTestCase {
    id: tc
    name: "ChangeSelfPassword"

    Item {
        id: mainArea
        anchors.fill: parent

        ChangeSelfPassword {
            id: change
        }
    }

    property var queryCurrent: null
    property var queryNew: null
    property var queryRepeat: null
    property var fmError: null

    function initTestCase() {
        queryCurrent = fnFind(change, "queryCurrent")
        queryNew = fnFind(change, "queryNew")
        queryRepeat = fnFind(change, "queryRepeat")
        fmError = fnFind(change, "fmError")
    }

    function fnSetUp() {
        verify(testSetup.resetUsers())
        verify(testSetup.loginAs("Иванова Анна", "1111"))
    }

    function fnTearDown() {
        var forms = [queryCurrent, queryNew, queryRepeat, fmError]
        for (var i = 0; i < forms.length; ++i)
            forms[i].close()
        for (var j = 0; j < forms.length; ++j)
            tryCompare(forms[j], "visible", false)
        fnCloseInfo()
    }

    // The information form created by the operation, while it exists.
    function fnInfo() {
        return change.prpInfoForm
    }

    function fnCloseInfo() {
        var info = fnInfo()
        if (info !== null)
            info.close()
        tryVerify(function() { return fnInfo() === null })
    }

    function fnAnswer(query, text) {
        tryCompare(query, "opened", true)
        tryCompare(fnFind(query, "input"), "activeFocus", true)
        fnType(text)
        keyClick(Qt.Key_Return)
    }

    function test_passwordChanged() {
        change.run()
        tryCompare(queryCurrent, "opened", true)
        compare(fnFind(queryCurrent, "text").text, "Введите текущий пароль кассира 'Иванова Анна")
        fnShot("current")
        fnAnswer(queryCurrent, "1111")
        tryCompare(queryNew, "opened", true)
        compare(fnFind(queryNew, "text").text, "Введите новый пароль кассира Иванова Анна")
        fnAnswer(queryNew, "5555")
        tryCompare(queryRepeat, "opened", true)
        compare(fnFind(queryRepeat, "text").text, "Повторите новый пароль кассира 'Иванова Анна")
        fnAnswer(queryRepeat, "5555")
        tryVerify(function() { return fnInfo() !== null && fnInfo().opened })
        compare(fnFind(fnInfo(), "infoText").text, "Новый пароль был установлен")
        fnShot("done")
        verify(testSetup.storedPasswordIs("Иванова Анна", "5555"))
        verify(plgAuth.checkCurrentPassword("5555"))
        // Every masked query locked the wedge while it had the focus.
        compare(plgScaner.lockCalls(), [true, false, true, false, true, false])
    }

    function test_wrongCurrentPassword() {
        change.run()
        fnAnswer(queryCurrent, "0000")
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Указан неверный пароль текущего кассира")
        verify(!queryNew.opened)
        verify(testSetup.storedPasswordIs("Иванова Анна", "1111"))
    }

    function test_refusedNewPasswords_data() {
        return [
            { tag: "two different passwords", first: "5555", second: "5556",
              error: "Ошибка: введенные пароли различаются" },
            { tag: "too short", first: "ab", second: "ab",
              error: "Длина пароля не может быть менее 3-х символов" }
        ]
    }

    function test_refusedNewPasswords(data) {
        var saves = testSetup.saveCount()
        change.run()
        fnAnswer(queryCurrent, "1111")
        fnAnswer(queryNew, data.first)
        fnAnswer(queryRepeat, data.second)
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, data.error)
        compare(testSetup.saveCount(), saves)
        verify(testSetup.storedPasswordIs("Иванова Анна", "1111"))
        verify(plgAuth.checkCurrentPassword("1111"))
    }

    function test_unsavedPasswordRestoresTheUser() {
        change.run()
        fnAnswer(queryCurrent, "1111")
        fnAnswer(queryNew, "5555")
        verify(testSetup.failNextStoreRequest("Хранилище недоступно"))
        fnAnswer(queryRepeat, "5555")
        tryCompare(fmError, "opened", true)
        compare(fmError.errorText, "Ошибка смены пароля, операция не была выполнена: Хранилище недоступно")
        // The old password is still the one of the user, in memory and stored.
        verify(plgAuth.checkCurrentPassword("1111"))
        verify(!plgAuth.checkCurrentPassword("5555"))
        compare(plgAuth.getCashierName(), "Иванова Анна")
        verify(testSetup.storedPasswordIs("Иванова Анна", "1111"))
    }
}
