import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import "qrc:/formtest"

// The application window as the program loads it, on the whole module set:
// the function-key buttons per logged-in user and installed module, the key
// path, the close query, the geometry memory, the panels and the status
// bar. Every test opens a window of its own. Pictures go to
// build/screens/tst_forms_main/.
FormTestCase {
    id: tc
    name: "MainWindow"

    property var app: null
    property var mw: null

    readonly property var kButtons: ["btnInformation", "btnOff", "btnLock", "btnSwitchUser", "btnFunctions",
        "btnReports", "btnFindGoods", "btnAddGoods", "btnDiscount", "btnPosTerminal", "btnService", "btnZarn"]

    SignalSpy {
        id: setUserSpy
        target: plgAuth
        signalName: "sgnSetUser"
    }

    function fnForm(name) {
        var form = fnFind(mw, name)
        verify(form !== null, "form " + name)
        return form
    }

    // Opens a new application window and waits for its first-show sequence;
    // the cashier selection that opens half a second later is closed
    // unless keepCashierList is set.
    function fnCreate(keepCashierList) {
        var component = Qt.createComponent("qrc:/content/Application.qml")
        compare(component.status, Component.Ready, component.errorString())
        app = component.createObject(null)
        verify(app !== null)
        tryCompare(app, "mInitialized", true)
        mw = app.prpMainWindow
        app.requestActivate()
        tryCompare(app, "active", true)
        var list = fnFind(fnForm("selectCashier"), "listUsers")
        tryCompare(list, "opened", true)
        if (!keepCashierList) {
            list.close()
            tryCompare(list, "visible", false)
        }
        tryVerify(function() { return mw.activeFocus || keepCashierList })
    }

    function fnSetUp() {
        plgAuth.lock()
        setUserSpy.clear()
        plgDisplay.clearCalls()
    }

    function fnTearDown() {
        if (app !== null) {
            app.closeAllowed = true
            app.close()
            app.destroy()
            app = null
            mw = null
            wait(0)
        }
        if (modelCheck.getCheckIsOpen()) {
            // Clearing a check takes a senior cashier and an open shift.
            verify(testSetup.login("Петров Сергей", "2222"))
            if (fm.getShiftStateText().indexOf("открыта") !== 0)
                verify(fm.openShift())
            modelCheck.resetCheck()
            verify(!modelCheck.getCheckIsOpen())
        }
        fm.lastError = ""
        var names = ["plgPosTerminal", "plgZarn", "plgScales", "plgScaner", "soInformation", "plgDisplay"]
        for (var i = 0; i < names.length; ++i)
            testSetup.restore(names[i])
        plgAuth.lock()
    }

    function fnKey(key, modifiers) {
        wait(120) // the check panel takes keys closer than 100 ms as a scanner burst
        formTest.keyClickIn(app, key, modifiers === undefined ? Qt.NoModifier : modifiers)
    }

    function fnAppShot(shot) {
        waitForRendering(app.contentItem)
        verify(formTest.saveScreen(app.contentItem, name + "-" + shot) !== "", "picture " + shot)
    }

    // The visible items of the window's overlay: every open popup (with its
    // dimmer when it is modal).
    function fnOpenPopups() {
        var count = 0
        var items = mw.Overlay.overlay.children
        for (var i = 0; i < items.length; ++i) {
            if (items[i].visible)
                count++
        }
        return count
    }

    // The window's keys reach the main area: its active focus item is the
    // main area or an item in it (whose unused keys go on to the main area).
    function fnKeysReachMainArea() {
        for (var item = app.activeFocusItem; item !== null; item = item.parent) {
            if (item === mw)
                return true
        }
        return false
    }

    function test_buttons_per_user_data() {
        // enabled: the buttons F5 to F12 (F1 to F4 always work)
        return [
            { tag: "nobody", user: "", password: "", cashier: false, senior: false },
            { tag: "cashier", user: "Иванова Анна", password: "1111", cashier: true, senior: false },
            { tag: "senior cashier", user: "Петров Сергей", password: "2222", cashier: true, senior: true },
            { tag: "administrator", user: "Администратор", password: "admin", cashier: false, senior: false },
        ]
    }

    function test_buttons_per_user(data) {
        fnCreate(false)
        if (data.user !== "")
            verify(testSetup.login(data.user, data.password))
        for (var i = 0; i < kButtons.length; ++i) {
            var button = fnForm(kButtons[i])
            var expected = i < 4 ? true : (kButtons[i] === "btnAddGoods" ? data.senior : data.cashier)
            compare(button.enabled, expected, kButtons[i])
            compare(button.hintkey, "F" + (i + 1))
        }
        compare(fnForm("salesGroupList").enabled, data.cashier)
        compare(fnForm("salesHotList").enabled, data.cashier)
        compare(fnForm("check").prpPaymentEnabled, data.cashier)
        fnAppShot(data.tag)
    }

    function test_optional_modules_data() {
        return [
            { tag: "all installed", withdraw: [], terminal: true, zarn: true, scales: true, scanner: true },
            { tag: "no bank terminal, no QR payment", withdraw: ["plgPosTerminal", "plgZarn"],
              terminal: false, zarn: false, scales: true, scanner: true },
            { tag: "no scales, scanner, display", withdraw: ["plgScales", "plgScaner", "plgDisplay"],
              terminal: true, zarn: true, scales: false, scanner: false },
        ]
    }

    function test_optional_modules(data) {
        for (var i = 0; i < data.withdraw.length; ++i)
            testSetup.withdraw(data.withdraw[i])
        fnCreate(false)
        verify(testSetup.login("Петров Сергей", "2222"))
        compare(fnForm("btnPosTerminal").visible, data.terminal)
        compare(fnForm("btnZarn").visible, data.zarn)
        compare(mw.isPosTerminalInstalled, data.terminal)
        compare(mw.isZarnIntegrationInstalled, data.zarn)
        var bar = app.prpStatusBar
        wait(1100) // one poll of the status bar
        compare(fnFind(bar, "scaleIcon").source.toString().indexOf(data.scales ? "Scale_ON" : "Scale_OFF") >= 0, true)
        compare(fnFind(bar, "scanerIcon").source.toString()
                .indexOf(data.scanner ? "BarcodeScanner_ON" : "BarcodeScanner_OFF") >= 0, true)
        // F3 works without the pole display too.
        fnKey(Qt.Key_F3)
        verify(!plgAuth.isAppUserAuthed())
        fnAppShot(data.tag)
    }

    function test_function_keys_data() {
        return [
            { tag: "F5 functions menu", key: Qt.Key_F5, form: "menuFunctions", menu: true },
            { tag: "F6 cash operations menu", key: Qt.Key_F6, form: "menuReports", menu: true },
            { tag: "F7 goods search", key: Qt.Key_F7, form: "fmGoodsSearch", menu: false },
            { tag: "F8 add goods", key: Qt.Key_F8, form: "fmAddGoods", menu: false },
            { tag: "F9 discount catalogue", key: Qt.Key_F9, form: "fmDiscount", menu: false },
            { tag: "F10 bank terminal menu", key: Qt.Key_F10, form: "menuPosTerminal", menu: true },
            { tag: "F2 close query", key: Qt.Key_F2, form: "", menu: false },
        ]
    }

    function test_function_keys(data) {
        fnCreate(false)
        verify(testSetup.login("Петров Сергей", "2222"))
        fnKey(data.key)
        var form = data.form === "" ? app.prpCloseQuery : fnForm(data.form)
        if (data.menu)
            form = form.prpMenu
        tryCompare(form, "opened", true)
        compare(app.visible, true)
        fnAppShot(data.tag)
        form.close()
        tryCompare(form, "visible", false)
        // The keys are the main area's again.
        tryVerify(function() { return mw.activeFocus }, 1000, "main area has the key focus")
        fnKey(Qt.Key_F2)
        tryCompare(app.prpCloseQuery, "opened", true)
        app.prpCloseQuery.close()
    }

    // F11 and the cash-operations menu's refund reach the check panel, whose
    // free-entry form and refund (or its not-logged-in error) open.
    function test_check_panel_actions_data() {
        return [
            { tag: "F11 free entry", refund: false, user: "Иванова Анна", password: "1111" },
            { tag: "refund without a cashier", refund: true, user: "", password: "" },
        ]
    }

    function test_check_panel_actions(data) {
        fnCreate(false)
        if (data.user !== "")
            verify(testSetup.login(data.user, data.password))
        var before = fnOpenPopups()
        if (data.refund)
            fnForm("menuReports").refundCall()
        else
            fnKey(Qt.Key_F11)
        tryVerify(function() { return fnOpenPopups() > before })
        fnAppShot(data.tag)
    }

    function test_f1_about() {
        fnCreate(false)
        var before = fnOpenPopups()
        fnKey(Qt.Key_F1)
        tryVerify(function() { return fnOpenPopups() > before })
        fnAppShot("about")
        // A click anywhere closes it (and it destroys itself).
        mouseClick(app.contentItem, app.width / 2, app.height / 2)
        tryVerify(function() { return fnOpenPopups() === before })
    }

    function test_f9_follows_last_discount_form() {
        fnCreate(false)
        verify(testSetup.login("Иванова Анна", "1111"))
        var catalogue = fnForm("fmDiscount")
        var sum = fnForm("fmDiscountSum")
        fnKey(Qt.Key_F9)
        tryCompare(catalogue, "opened", true)
        // The catalogue's switch opens the sum form, which F9 then opens.
        catalogue.fnSwitch()
        tryCompare(sum, "opened", true)
        compare(mw.prpLastModeDiscountSum, true)
        sum.close()
        tryCompare(sum, "visible", false)
        fnKey(Qt.Key_F9)
        tryCompare(sum, "opened", true)
        compare(catalogue.visible, false)
        sum.fnSwitch()
        tryCompare(catalogue, "opened", true)
        compare(mw.prpLastModeDiscountSum, false)
        catalogue.close()
    }

    function test_no_cashier_f5_does_nothing() {
        fnCreate(false)
        var before = fnOpenPopups()
        fnKey(Qt.Key_F5)
        fnKey(Qt.Key_F7)
        wait(200)
        compare(fnForm("menuFunctions").prpMenu.visible, false)
        compare(fnForm("fmGoodsSearch").visible, false)
        compare(fnOpenPopups(), before)
        // The openers still test the cashier themselves.
        mw.fnRunPluginGoodsSearch()
        tryCompare(mw.prpErrorForm, "opened", true)
        compare(mw.prpErrorForm.errorText,
                "Кассир не был аутентифицирован.\nПожалуйста, выберите кассира и войдите в систему со своим паролем.")
        compare(fnForm("fmGoodsSearch").visible, false)
    }

    function test_f3_and_f4_lock() {
        fnCreate(false)
        verify(testSetup.login("Иванова Анна", "1111"))
        plgDisplay.clearCalls()
        setUserSpy.clear()
        fnKey(Qt.Key_F3)
        compare(plgAuth.isAppUserAuthed(), false)
        compare(setUserSpy.count, 1)
        compare(setUserSpy.signalArguments[0][0], "")
        compare(plgDisplay.calls(), ["showLock"])
        verify(mw.activeFocus)
        compare(fnForm("btnFunctions").enabled, false)

        verify(testSetup.login("Иванова Анна", "1111"))
        var list = fnFind(fnForm("selectCashier"), "listUsers")
        fnKey(Qt.Key_F4)
        // Locked first, then asked for a cashier.
        compare(plgAuth.isAppUserAuthed(), false)
        tryCompare(list, "opened", true)
        fnAppShot("switch-user")
        list.close()
    }

    function test_f12_has_no_key() {
        fnCreate(false)
        verify(testSetup.login("Иванова Анна", "1111"))
        var menu = fnForm("menuZarn").prpMenu
        fnKey(Qt.Key_F12)
        wait(200)
        compare(menu.visible, false)
        mouseClick(fnForm("btnZarn"))
        tryCompare(menu, "opened", true)
        fnAppShot("qr-menu")
        menu.close()
    }

    // A receipt report of the bank terminal or the QR payment, opened while
    // a payment runs, keeps the key focus until it closes, whatever the
    // payment does after it: the key that closes it (any key does) reaches
    // nothing behind it, and once the last report has closed the keys are
    // the main area's again.
    function test_payment_report_keeps_focus_data() {
        // parts: the keys that fill the payment form (F2 card, F3 other)
        // after the cash and card parts given; reports: the menus whose
        // reports open, the last one on top
        return [
            { tag: "QR, Space", cash: "", card: "", parts: [Qt.Key_F3], lists: ["zarnSaleList"],
              reports: ["menuZarn"], key: Qt.Key_Space },
            { tag: "QR, Escape", cash: "", card: "", parts: [Qt.Key_F3], lists: ["zarnSaleList"],
              reports: ["menuZarn"], key: Qt.Key_Escape },
            { tag: "QR, F1", cash: "", card: "", parts: [Qt.Key_F3], lists: ["zarnSaleList"],
              reports: ["menuZarn"], key: Qt.Key_F1 },
            { tag: "card, F1", cash: "", card: "", parts: [Qt.Key_F2], lists: ["posSaleList"],
              reports: ["menuPosTerminal"], key: Qt.Key_F1 },
            { tag: "cash, card and QR, F2", cash: "1", card: "1", parts: [Qt.Key_F3],
              lists: ["posSaleList", "zarnSaleList"], reports: ["menuPosTerminal", "menuZarn"], key: Qt.Key_F2 },
        ]
    }

    function test_payment_report_keeps_focus(data) {
        // Logged by the QR module at every payment after the first.
        formTest.allowWarning("Library Already initialized and loaded")
        fnCreate(false)
        verify(testSetup.login("Петров Сергей", "2222"))
        if (fm.getShiftStateText().indexOf("открыта") !== 0)
            verify(fm.openShift())
        fm.setPaymOtherTo("ЗАРН")
        plgGoodsSearch.find("4810000010017", "", "", "", true)
        tryVerify(function() { return testSetup.checkLines() === 1 })
        tryVerify(function() { return mw.activeFocus })

        var check = fnForm("check")
        var form = fnFind(check, "fmPayment")
        fnKey(Qt.Key_Return, Qt.ControlModifier)
        tryCompare(form, "opened", true)
        // Typed digits and the Return after them would be a scan.
        fnFind(form, "cashField").text = data.cash
        fnFind(form, "cardField").text = data.card
        for (var p = 0; p < data.parts.length; ++p)
            formTest.keyClickIn(app, data.parts[p])
        verify(fnFind(form, "btnOk").enabled, "the parts balance")
        formTest.keyClickIn(app, Qt.Key_Return, Qt.ControlModifier)
        for (var l = 0; l < data.lists.length; ++l) {
            var list = fnFind(check, data.lists[l])
            tryVerify(function() { return list.opened }, 10000, data.lists[l] + " opened")
            formTest.keyClickIn(app, Qt.Key_Return)
        }
        // The payment has ended: registered, its tooltip shown.
        tryCompare(fnFind(check, "tooltip"), "opened", true, 10000)
        compare(modelCheck.getCheckIsOpen(), false)

        var reports = []
        for (var r = 0; r < data.reports.length; ++r) {
            reports.push(fnFind(fnForm(data.reports[r]), "fmReport"))
            tryCompare(reports[r], "opened", true)
        }
        compare(reports[reports.length - 1].title, data.reports[reports.length - 1] === "menuZarn"
                ? "ЗАРН - результат операции" : "Банковский POS терминал")
        fnAppShot(data.tag)
        var popups = fnOpenPopups()
        for (r = reports.length - 1; r >= 0; --r) {
            tryVerify(function() { return reports[r].activeFocus }, 1000, "the report has the key focus")
            verify(!mw.activeFocus, "the main area has no key focus")
            fnKey(data.key)
            tryCompare(reports[r], "visible", false)
            wait(200)
            // Nothing opened behind it, by that key or any other.
            compare(fnOpenPopups(), popups - (reports.length - r) * 2)
            compare(form.visible, false)
        }
        tryVerify(function() { return fnKeysReachMainArea() }, 1000, "the main area has the keys again")
        fnKey(Qt.Key_F1)
        tryVerify(function() { return fnOpenPopups() > popups - reports.length * 2 })
    }

    function test_key_burst_ignored() {
        fnCreate(false)
        verify(testSetup.login("Иванова Анна", "1111"))
        var search = fnForm("fmGoodsSearch")
        wait(120)
        formTest.keyClickIn(app, Qt.Key_A)
        formTest.keyClickIn(app, Qt.Key_F7)
        wait(200)
        compare(search.visible, false)
        fnKey(Qt.Key_F7)
        tryCompare(search, "opened", true)
        search.close()
    }

    function test_ctrl_enter_pays() {
        fnCreate(false)
        verify(testSetup.login("Иванова Анна", "1111"))
        var before = fnOpenPopups()
        // No check open: nothing to pay.
        fnKey(Qt.Key_Return, Qt.ControlModifier)
        wait(200)
        compare(fnOpenPopups(), before)

        plgGoodsSearch.find("4810000010017", "", "", "", true)
        tryVerify(function() { return testSetup.checkLines() === 1 })
        tryVerify(function() { return mw.activeFocus })
        fnKey(Qt.Key_Return)
        fnKey(Qt.Key_Enter)
        wait(200)
        compare(fnOpenPopups(), before)
        // Ctrl and Enter pressed at once (the Ctrl press is no key of its own).
        fnKey(Qt.Key_Return, Qt.ControlModifier)
        tryVerify(function() { return fnOpenPopups() > before })
        fnAppShot("pay")
    }

    function test_close_query() {
        fnCreate(false)
        var query = app.prpCloseQuery
        app.close()
        tryCompare(query, "opened", true)
        compare(app.visible, true)
        compare(query.title, "Запрос завершения работы")
        compare(query.text, "Завершить работу с приложением ?")
        fnAppShot("query")
        mouseClick(fnFind(query, "btnNo"))
        tryCompare(query, "visible", false)
        compare(app.visible, true)
        compare(app.closeAllowed, false)
        // Asked again on every attempt.
        mouseClick(fnForm("btnOff"))
        tryCompare(query, "opened", true)
        mouseClick(fnFind(query, "btnYes"))
        tryCompare(app, "visible", false)
        compare(app.closeAllowed, true)
    }

    function test_geometry_kept() {
        fnCreate(false)
        app.x = 37
        app.y = 21
        app.width = 1111
        app.height = 701
        app.destroy()
        app = null
        wait(50)
        fnCreate(false)
        compare([app.x, app.y, app.width, app.height], [37, 21, 1111, 701])
        compare(app.visibility === Window.FullScreen, false)
        app.width = 1024
        app.height = 768
    }

    function test_full_screen() {
        testSetup.useFullScreenInformation()
        fnCreate(false)
        compare(app.mFullscreen, true)
        tryCompare(app, "visibility", Window.FullScreen)
        compare(app.width, app.screen.width)
        compare(app.height, app.screen.height)
        compare(app.appFontSize, 14)
        // No data store behind this information object: the network dot is red.
        tryCompare(fnFind(app.prpStatusBar, "networkDot"), "color", Qt.color("red"))
        fnAppShot("full-screen")
        app.showNormal()
        app.width = 1024
        app.height = 768
    }

    function test_group_panel_width_data() {
        return [
            { tag: "1024", width: 1024, panel: 1024 * 0.3 },
            { tag: "1299", width: 1299, panel: 1299 * 0.3 },
            { tag: "1300", width: 1300, panel: 400 },
            { tag: "1600", width: 1600, panel: 400 },
        ]
    }

    function test_group_panel_width(data) {
        fnCreate(false)
        app.width = data.width
        tryCompare(mw, "width", data.width)
        compare(fnForm("salesGroupList").width, data.panel)
        var hot = fnForm("salesHotList")
        var check = fnForm("check")
        verify(hot.x > fnForm("salesGroupList").x + data.panel)
        verify(hot.x + hot.width <= check.x)
        fnAppShot(data.tag)
        app.width = 1024
    }

    function test_status_bar() {
        fnCreate(false)
        var bar = app.prpStatusBar
        compare(fnFind(bar, "cashierName").text, "ЗАБЛОКИРОВАНО")
        compare(fnFind(bar, "cashierRoles").text, "")
        tryCompare(fnFind(bar, "networkDot"), "color", Qt.color("mediumseagreen"))
        tryCompare(fnFind(bar, "fiscalDot"), "color", Qt.color("mediumseagreen"))

        setUserSpy.clear()
        verify(testSetup.login("Петров Сергей", "2222"))
        compare(setUserSpy.count, 1)
        compare(fnFind(bar, "cashierName").text, "Петров Сергей")
        compare(fnFind(bar, "cashierRoles").text, "[" + setUserSpy.signalArguments[0][1] + "]")
        verify(setUserSpy.signalArguments[0][1] !== "")

        fm.slotStateChanged()
        compare(fnFind(bar, "shiftState").text, fm.getShiftStateText())
        verify(fm.getShiftStateText() !== "")

        fm.lastError = "Нет связи"
        tryCompare(fnFind(bar, "fiscalDot"), "color", Qt.color("red"), 1500)
        fm.lastError = ""
        tryCompare(fnFind(bar, "fiscalDot"), "color", Qt.color("mediumseagreen"), 1500)

        // A fiscal error is shown as it came, as plain text.
        fm.sgnShowFiscalError("<b>Ошибка</b> ФР")
        var error = bar.prpErrorForm
        tryCompare(error, "opened", true)
        compare(fnFind(error, "errorMessage").text, "<b>Ошибка</b> ФР")
        compare(fnFind(error, "errorMessage").textFormat, Text.PlainText)
        fnAppShot("fiscal-error")
        error.close()
        tryCompare(error, "visible", false)
        tryVerify(function() { return mw.activeFocus })

        plgAuth.lock()
        compare(fnFind(bar, "cashierName").text, "ЗАБЛОКИРОВАНО")
        compare(fnFind(bar, "cashierRoles").text, "")
    }

    function test_search_error_shown_again() {
        fnCreate(false)
        var error = mw.prpErrorForm
        plgGoodsSearch.sgnShowError("Товар не найден")
        compare(error.opened || error.visible, true)
        compare(error.errorText, "Товар не найден")
        // Closed at once (as the search form closing takes it along): the
        // timer shows it again.
        error.close()
        tryCompare(error, "visible", false)
        tryCompare(error, "opened", true, 500)
        error.close()
    }

    function test_scanner_and_customer_window() {
        fnCreate(true)
        var list = fnFind(fnForm("selectCashier"), "listUsers")
        list.close()
        tryCompare(list, "visible", false)
        var customer = fnForm("customerDisplay")
        compare(mw.prpIsCustomerDisplayConfigured, true)
        compare(customer.visible, true)
        compare([customer.x, customer.y, customer.width, customer.height], [1040, 0, 640, 480])
        compare(fnForm("menuZarn").prpCustomerDisplay, customer)
        verify(testSetup.login("Иванова Анна", "1111"))
        compare(customer.prpLoggedState, true)

        // The scanner's keyboard-wedge filter watches the whole window: a
        // fast burst of keys ending in Return is a scan into the check.
        tryVerify(function() { return mw.activeFocus })
        wait(300)
        formTest.keyTextIn(app, "4810000010024\r")
        tryVerify(function() { return testSetup.checkLines() === 1 })
        fnAppShot("scanned")
        waitForRendering(customer.contentItem)
        verify(formTest.saveScreen(customer.contentItem, name + "-customer") !== "")
    }
}
