import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"
import "qrc:/content/components/Strings.js" as Str

// The functions menu: opened only for a logged-in user, its three rows,
// and the forms they open.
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

    // The cashier forms are created on their first use and kept.
    function test_cashierForms_data() {
        return [
            { tag: "own password", row: 0, source: "prpSelfPasswordSource", form: "prpSelfPasswordForm" },
            { tag: "cashier management", row: 1, source: "prpCashierMgmtSource", form: "prpCashierMgmtForm" }
        ]
    }

    function test_cashierForms(data) {
        var real = menu[data.source]
        menu[data.source] = Qt.resolvedUrl("StubCashierForm.qml")
        menu[data.form] = null
        fnChoose(data.row)
        var form = menu[data.form]
        verify(form !== null, "form created")
        compare(form.runs, 1)
        compare(form.parent, menu)
        fnChoose(data.row)
        compare(menu[data.form], form)
        compare(form.runs, 2)
        compare(form.created, 1)
        form.destroy()
        menu[data.form] = null
        menu[data.source] = real
    }

    // Until the cashier forms are part of the bundle the rows say so
    // instead of failing.
    function test_cashierFormMissing() {
        var component = Qt.createComponent("qrc:/content/ChangeSelfPassword.qml")
        if (component.status === Component.Ready)
            skip("the own-password form is in the bundle")
        fnChoose(0)
        var error = findChild(menu, "fmError")
        tryCompare(error, "opened", true)
        verify(error.errorText.indexOf("ChangeSelfPassword.qml") >= 0, error.errorText)
        compare(menu.prpSelfPasswordForm, null)
    }
}
