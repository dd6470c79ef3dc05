import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The cashier-management menu and its five operations, on the real user
// model, checked against what the data store holds afterwards.
FormTestCase {
    id: tc
    name: "CashierMgmt"

    Item {
        id: mainArea
        anchors.fill: parent

        MenuFunctions_cashierMgmt {
            id: menu
        }
    }

    property var menuList: null
    property var rename: null
    property var remove: null
    property var create: null
    property var password: null
    property var roles: null

    function initTestCase() {
        menuList = fnFind(menu, "menuList")
        rename = fnFind(menu, "cashierRename")
        remove = fnFind(menu, "cashierDelete")
        create = fnFind(menu, "cashierNew")
        password = fnFind(menu, "cashierPassword")
        roles = fnFind(menu, "cashierRoles")
    }

    function fnSetUp() {
        verify(testSetup.resetUsers())
        verify(testSetup.loginAs("Администратор", "admin"))
    }

    function fnTearDown() {
        var owners = [menu, rename, remove, create, password, roles]
        var names = ["menuList", "listUsers", "queryName", "confirm", "confirmAgain", "fmNew", "queryPassword",
                     "fmRoles", "fmError"]
        for (var i = 0; i < owners.length; ++i) {
            for (var j = 0; j < names.length; ++j) {
                var form = fnFind(owners[i], names[j])
                if (form !== null && form.opened !== undefined) {
                    form.close()
                    tryCompare(form, "visible", false)
                }
            }
            if (owners[i].prpInfoForm !== undefined && owners[i].prpInfoForm !== null)
                owners[i].prpInfoForm.close()
        }
    }

    // Opens the menu and chooses the operation in `row`.
    function fnMenu(row) {
        menu.run()
        tryCompare(menuList, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(menuList, "visible", false)
    }

    // Chooses the user named `name` in an operation's user list.
    function fnChooseUser(operation, name) {
        var list = fnFind(operation, "listUsers")
        tryCompare(list, "opened", true)
        var view = fnFind(list, "list")
        for (var i = 0; i < view.count; ++i) {
            view.currentIndex = i
            if (list.selectedText === name) {
                keyClick(Qt.Key_Return)
                tryCompare(list, "visible", false)
                return
            }
        }
        fail("no user " + name + " in the list")
    }

    function fnAnswer(query, text) {
        tryCompare(query, "opened", true)
        var input = fnFind(query, "input")
        tryCompare(input, "activeFocus", true)
        input.selectAll()
        fnType(text)
        keyClick(Qt.Key_Return)
        tryCompare(query, "visible", false)
    }

    function fnYes(box) {
        tryCompare(box, "opened", true)
        tryCompare(fnFind(box, "btnYes"), "activeFocus", true)
        keyClick(Qt.Key_Return)
        tryCompare(box, "visible", false)
    }

    function fnInfoText(operation) {
        tryVerify(function() { return operation.prpInfoForm !== null && operation.prpInfoForm.opened })
        return fnFind(operation.prpInfoForm, "infoText").text
    }

    function fnErrorText(operation) {
        var error = fnFind(operation, "fmError")
        tryCompare(error, "opened", true)
        return error.errorText
    }

    // ---- the menu ------------------------------------------------------

    function test_menuNeedsAnAdministrator() {
        plgAuth.lock()
        verify(testSetup.loginAs("Петров Сергей", "2222"))
        menu.run()
        compare(fnErrorText(menu), "Необходим уровень прав - Администратор")
        verify(!menuList.opened)
    }

    function test_menuRows() {
        menu.run()
        tryCompare(menuList, "opened", true)
        fnShot("menu")
        compare(fnFind(menuList, "title").text, "Меню управления кассирами")
        var view = fnFind(menuList, "list")
        var rows = []
        for (var i = 0; i < view.count; ++i) {
            view.currentIndex = i
            rows.push(menuList.selectedText)
        }
        compare(rows, ["Переименование кассира", "Удаление кассира", "Создание нового кассира",
                       "Смена пароля кассира", "Настройка ролей кассира"])
    }

    // ---- rename ---------------------------------------------------------

    function test_rename() {
        fnMenu(0)
        compare(fnFind(fnFind(rename, "listUsers"), "title").text, "Выберите кассира для переименования")
        fnChooseUser(rename, "Иванова Анна")
        var query = fnFind(rename, "queryName")
        tryCompare(query, "opened", true)
        compare(fnFind(query, "text").text, "Введите новое название кассира [Иванова Анна]")
        compare(query.value, "Иванова Анна")
        compare(fnFind(query, "input").echoMode, TextInput.Normal)
        fnAnswer(query, "Ivanova A.")
        var confirm = fnFind(rename, "confirm")
        tryCompare(confirm, "opened", true)
        compare(fnFind(confirm, "title").text, "Подтверждение")
        compare(fnFind(confirm, "text").text, "Подтвердите переименование кассира [Иванова Анна] в [Ivanova A.]")
        fnShot("rename-confirm")
        fnYes(confirm)
        compare(fnInfoText(rename), "Переименование кассира произведено успешно:\n\nИванова Анна → → → Ivanova A.")
        compare(testSetup.storedUser("Ivanova A.").RoleFlag, 2)
        compare(testSetup.storedCount("Иванова Анна"), 0)
    }

    function test_renameToTheSameNameStillAsks() {
        var saves = testSetup.saveCount()
        fnMenu(0)
        fnChooseUser(rename, "Петров Сергей")
        var query = fnFind(rename, "queryName")
        tryCompare(query, "opened", true)
        keyClick(Qt.Key_Return)
        fnYes(fnFind(rename, "confirm"))
        compare(fnErrorText(rename),
                "Ошибка переименования кассира, операция не была выполнена: Введено прежнее имя пользователя")
        compare(testSetup.saveCount(), saves)
    }

    function test_renameAnsweredNo() {
        fnMenu(0)
        fnChooseUser(rename, "Петров Сергей")
        fnAnswer(fnFind(rename, "queryName"), "Petrov")
        var confirm = fnFind(rename, "confirm")
        tryCompare(confirm, "opened", true)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Return)
        tryCompare(confirm, "visible", false)
        compare(testSetup.storedCount("Petrov"), 0)
        compare(testSetup.storedUser("Петров Сергей").RoleFlag, 6)
    }

    // ---- delete ---------------------------------------------------------

    function test_delete() {
        fnMenu(1)
        fnChooseUser(remove, "Иванова Анна")
        var confirm = fnFind(remove, "confirm")
        tryCompare(confirm, "opened", true)
        compare(fnFind(confirm, "text").text, "Подтвердите удаление кассира 'Иванова Анна'")
        fnYes(confirm)
        var again = fnFind(remove, "confirmAgain")
        tryCompare(again, "opened", true)
        compare(fnFind(again, "title").text, "!Деструктивная операция!")
        compare(fnFind(again, "text").text,
                "ВЫ УВЕРЕНЫ, ЧТО НЕОБХОДИМО УДАЛИТЬ КАССИРА? ВОССТАНОВЛЕНИЕ ИНФОРМАЦИИ БУДЕТ НЕВОЗМОЖНО.")
        fnShot("delete-again")
        fnYes(again)
        compare(fnInfoText(remove), "Кассир 'Иванова Анна' был успешно удален")
        // The record stays, marked deleted.
        compare(testSetup.storedCount("Иванова Анна"), 1)
        compare(Object.keys(testSetup.storedUser("Иванова Анна")).length, 0)
    }

    function test_deleteNeedsBothAnswers() {
        fnMenu(1)
        fnChooseUser(remove, "Иванова Анна")
        fnYes(fnFind(remove, "confirm"))
        var again = fnFind(remove, "confirmAgain")
        tryCompare(again, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(again, "visible", false)
        compare(testSetup.storedUser("Иванова Анна").Name, "Иванова Анна")
    }

    function test_deleteSelfIsRefused() {
        fnMenu(1)
        fnChooseUser(remove, "Администратор")
        fnYes(fnFind(remove, "confirm"))
        fnYes(fnFind(remove, "confirmAgain"))
        compare(fnErrorText(remove),
                "Ошибка удаления кассира, операция не была выполнена: Невозможно администратору удалить самого себя")
        compare(testSetup.storedUser("Администратор").Name, "Администратор")
    }

    // ---- new cashier ------------------------------------------------------

    function test_newCashier() {
        fnMenu(2)
        var form = fnFind(create, "fmNew")
        tryCompare(form, "opened", true)
        compare(form.width, mainArea.width * 0.8)
        compare(form.height, mainArea.height * 0.8)
        compare(fnFind(form, "title").text, "Создание нового кассира")
        var name = fnFind(form, "fieldName")
        tryCompare(name, "activeFocus", true)
        fnType("Novikova")
        // Return moves from the name to the password, then to the first box.
        keyClick(Qt.Key_Return)
        var passwordField = fnFind(form, "fieldPassword")
        tryCompare(passwordField, "activeFocus", true)
        compare(passwordField.echoMode, TextInput.Password)
        compare(plgScaner.locked, true)
        fnType("9876")
        keyClick(Qt.Key_Return)
        var admin = fnFind(form, "boxAdmin")
        tryCompare(admin, "activeFocus", true)
        compare(plgScaner.locked, false)
        mouseClick(fnFind(form, "boxCashier"))
        mouseClick(fnFind(form, "boxSenior"))
        fnShot("new-cashier")
        fnFind(form, "boxSenior").forceActiveFocus()
        // Return on a role box saves.
        keyClick(Qt.Key_Return)
        tryCompare(form, "visible", false)
        compare(fnInfoText(create), "Успешно создан новый кассир 'Novikova'")
        var stored = testSetup.storedUser("Novikova")
        compare(stored.RoleFlag, 6)
        verify(testSetup.storedPasswordIs("Novikova", "9876"))
        // The boxes keep their ticks for the next new cashier.
        create.prpInfoForm.close()
        fnMenu(2)
        tryCompare(form, "opened", true)
        compare(fnFind(form, "fieldName").text, "")
        compare(fnFind(form, "fieldPassword").text, "")
        compare(form.roles, 0)
        verify(fnFind(form, "boxCashier").checked)
        verify(fnFind(form, "boxSenior").checked)
    }

    function test_newCashierChecks_data() {
        return [
            { tag: "short name", name: " ab ", password: "1234", error: "Название (имя) кассира не может быть короче 3-х символов" },
            { tag: "short password after trimming", name: "Novikova", password: "  ab  ",
              error: "Пароль кассира не может быть короче 3-х символов" }
        ]
    }

    function test_newCashierChecks(data) {
        var saves = testSetup.saveCount()
        fnMenu(2)
        var form = fnFind(create, "fmNew")
        tryCompare(form, "opened", true)
        fnFind(form, "fieldName").text = data.name
        fnFind(form, "fieldPassword").text = data.password
        fnClick(fnFind(form, "btnSave"))
        var error = fnFind(form, "fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, data.error)
        verify(form.opened)
        compare(testSetup.saveCount(), saves)
    }

    function test_newCashierWithoutRoles() {
        fnMenu(2)
        var form = fnFind(create, "fmNew")
        tryCompare(form, "opened", true)
        var boxes = ["boxAdmin", "boxCashier", "boxSenior"]
        for (var i = 0; i < boxes.length; ++i) {
            if (fnFind(form, boxes[i]).checked)
                mouseClick(fnFind(form, boxes[i]))
        }
        fnFind(form, "fieldName").text = "Stazhor"
        fnFind(form, "fieldPassword").text = "1234"
        fnClick(fnFind(form, "btnSave"))
        compare(fnInfoText(create), "Успешно создан новый кассир 'Stazhor'")
        // The store holds it without roles (it is not offered at log-in).
        compare(testSetup.storedUser("Stazhor").RoleFlag, 0)
    }

    function test_newCashierDuplicateName() {
        fnMenu(2)
        var form = fnFind(create, "fmNew")
        tryCompare(form, "opened", true)
        fnFind(form, "fieldName").text = "Петров Сергей"
        fnFind(form, "fieldPassword").text = "1234"
        fnClick(fnFind(form, "btnSave"))
        compare(fnErrorText(create), "Ошибка создания кассира, операция не была выполнена: "
                + "Кассир с таким же названием уже присутствует в справочнике")
        compare(testSetup.storedCount("Петров Сергей"), 1)
    }

    // ---- another cashier's password ---------------------------------------

    function test_anotherCashiersPassword() {
        fnMenu(3)
        compare(fnFind(fnFind(password, "listUsers"), "title").text, "Выберите кассира для изменения пароля")
        fnChooseUser(password, "Иванова Анна")
        var query = fnFind(password, "queryPassword")
        tryCompare(query, "opened", true)
        compare(fnFind(query, "text").text, "Введите новый пароль для кассира 'Иванова Анна'")
        compare(fnFind(query, "input").echoMode, TextInput.Password)
        fnAnswer(query, "7777")
        compare(fnInfoText(password), "Новый пароль для кассира 'Иванова Анна' был успешно установлен")
        verify(testSetup.storedPasswordIs("Иванова Анна", "7777"))
        compare(plgScaner.lockCalls(), [true, false])
    }

    function test_ownPasswordIsRefusedHere() {
        fnMenu(3)
        fnChooseUser(password, "Администратор")
        compare(fnErrorText(password),
                "Для смены собственного пароля воспользуйтесь функцией, которая для этого предназначена.")
        verify(!fnFind(password, "queryPassword").opened)
    }

    function test_anotherCashiersPasswordTooShort() {
        fnMenu(3)
        fnChooseUser(password, "Иванова Анна")
        fnAnswer(fnFind(password, "queryPassword"), "12")
        compare(fnErrorText(password), "Ошибка установки нового пароля кассира, операция не была выполнена: "
                + "Длина пароля не может быть менее 3-х символов")
        verify(testSetup.storedPasswordIs("Иванова Анна", "1111"))
    }

    // ---- roles ------------------------------------------------------------

    function test_roles() {
        fnMenu(4)
        fnChooseUser(roles, "Петров Сергей")
        var form = fnFind(roles, "fmRoles")
        tryCompare(form, "opened", true)
        compare(fnFind(form, "title").text, "Настройка ролей")
        compare(fnFind(form, "cashierName").text, "Петров Сергей")
        verify(!fnFind(form, "boxAdmin").checked)
        verify(fnFind(form, "boxCashier").checked)
        verify(fnFind(form, "boxSenior").checked)
        fnShot("roles")
        mouseClick(fnFind(form, "boxSenior"))
        mouseClick(fnFind(form, "boxAdmin"))
        fnClick(fnFind(form, "btnSave"))
        tryCompare(form, "visible", false)
        compare(fnInfoText(roles), "Новые роли установлены для кассира 'Петров Сергей'")
        compare(testSetup.storedUser("Петров Сергей").RoleFlag, 3)
    }

    function test_consultantBitSurvives() {
        fnMenu(4)
        // The administrator's list also holds the consultant.
        fnChooseUser(roles, "Сидорова Ольга")
        var form = fnFind(roles, "fmRoles")
        tryCompare(form, "opened", true)
        verify(!fnFind(form, "boxAdmin").checked)
        verify(!fnFind(form, "boxCashier").checked)
        verify(!fnFind(form, "boxSenior").checked)
        mouseClick(fnFind(form, "boxCashier"))
        fnClick(fnFind(form, "btnSave"))
        compare(fnInfoText(roles), "Новые роли установлены для кассира 'Сидорова Ольга'")
        compare(testSetup.storedUser("Сидорова Ольга").RoleFlag, 10)
    }

    function test_consultantAloneIsAccepted() {
        fnMenu(4)
        fnChooseUser(roles, "Сидорова Ольга")
        var form = fnFind(roles, "fmRoles")
        tryCompare(form, "opened", true)
        fnClick(fnFind(form, "btnSave"))
        compare(fnInfoText(roles), "Новые роли установлены для кассира 'Сидорова Ольга'")
        compare(testSetup.storedUser("Сидорова Ольга").RoleFlag, 8)
    }

    function test_noRoleIsRefused() {
        var saves = testSetup.saveCount()
        fnMenu(4)
        fnChooseUser(roles, "Иванова Анна")
        var form = fnFind(roles, "fmRoles")
        tryCompare(form, "opened", true)
        mouseClick(fnFind(form, "boxCashier"))
        fnClick(fnFind(form, "btnSave"))
        var error = fnFind(form, "fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, "Необходимо назначить одну или более ролей")
        verify(form.opened)
        compare(testSetup.saveCount(), saves)
    }

    function test_storeRefusal() {
        fnMenu(4)
        fnChooseUser(roles, "Иванова Анна")
        var form = fnFind(roles, "fmRoles")
        tryCompare(form, "opened", true)
        mouseClick(fnFind(form, "boxSenior"))
        verify(testSetup.failNextStoreRequest("Запись запрещена"))
        fnClick(fnFind(form, "btnSave"))
        compare(fnErrorText(roles), "Ошибка установки ролей кассира, операция не была выполнена: Запись запрещена")
        compare(testSetup.storedUser("Иванова Анна").RoleFlag, 2)
    }
}
