import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/formtest"
import "qrc:/content"

// The check panel on the real check model, user model and authentication:
// display, selection, the key handler, quantity, price and deletion edits
// with the senior-cashier authorisation, clearing, the model's questions
// and free entry.
FormTestCase {
    id: tc
    name: "CheckPanel"

    // Keys the panel did not take, as the main window would see them.
    property var prpPassedKeys: []

    Item {
        id: mainArea
        anchors.fill: parent
        focus: true
        Keys.onPressed: function(event) {
            check.handleKey(event)
            if (!event.accepted)
                tc.prpPassedKeys.push(event.key)
        }

        Check {
            id: check
            prpPaymentEnabled: true
        }
    }

    readonly property var popupNames: ["fmError", "ynDelete", "ynReset", "ynUndecided", "listSenior", "queryPassword",
                                       "countQuery", "newCountQuery", "priceQuery", "changePrice", "addService"]

    function form(name) {
        return fnFind(check, name)
    }

    function fnSetUp() {
        testSetup.resetCheck({})
        verify(testSetup.logIn(2), "cashier logged in")
        check.prpPaymentEnabled = true
        check.init(true)
        check.lastExecutionTime = new Date(0)
        tc.prpPassedKeys = []
        mainArea.forceActiveFocus()
    }

    function fnTearDown() {
        for (var i = 0; i < popupNames.length; ++i) {
            var popup = form(popupNames[i])
            if (popup.visible)
                popup.close()
            tryCompare(popup, "visible", false)
        }
        // No check is left open for the next test's model to restore.
        verify(testSetup.logIn(6))
        if (modelCheck.getCheckIsOpen()) {
            modelCheck.setPosData(0, "", "")
            modelCheck.setZarnData(0, "", "", 0)
            modelCheck.resetCheck()
        }
        verify(!modelCheck.getCheckIsOpen(), "check cleared")
        var error = form("fmError")
        if (error.visible)
            error.close()
    }

    // A key to the main area, past the burst rule.
    function fnKey(key) {
        check.lastExecutionTime = new Date(0)
        keyClick(key)
    }

    function fnAdd(codes) {
        for (var i = 0; i < codes.length; ++i)
            verify(testSetup.addGoods(codes[i], 1), "goods " + codes[i])
        tryCompare(check, "prpLinesCount", codes.length)
        // The new line is selected.
        tryCompare(check.prpList, "currentIndex", codes.length - 1)
    }

    function fnLine(idx) {
        var line = form("line_" + idx)
        verify(line !== null, "line " + idx)
        return line
    }

    function fnLongPress(item) {
        mousePress(item)
        wait(1000)
        mouseRelease(item)
    }

    // The senior-cashier list is open: chooses row `row` (0 Администратор,
    // 1 Иванова Анна, 2 Петров Сергей) and, when a password is given, types it.
    function fnAuthorise(row, password) {
        var list = form("listSenior")
        tryCompare(list, "opened", true)
        for (var i = 0; i < row; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        if (password === undefined)
            return
        var query = form("queryPassword")
        tryCompare(query, "opened", true)
        fnType(password)
        keyClick(Qt.Key_Return)
        tryCompare(query, "visible", false)
    }

    // Opens the quantity form of the current line with Insert and enters q.
    function fnEnterQuantity(q) {
        fnKey(Qt.Key_Insert)
        var count = form("countQuery")
        tryCompare(count, "opened", true)
        tryCompare(fnFind(count, "countField"), "activeFocus", true)
        fnType(q)
        keyClick(Qt.Key_Return)
        tryCompare(count, "visible", false)
    }

    function fnExpectError(text) {
        var error = form("fmError")
        tryCompare(error, "opened", true)
        compare(error.errorText, text)
        error.close()
        tryCompare(error, "visible", false)
    }

    function test_openCheckDisplay() {
        compare(fnFind(check, "checkTitle").text, "Кассовый чек")
        verify(!fnFind(check, "btnPay").visible, "no pay button without an open check")
        fnAdd(["4810000010017", "4810000010093"])
        compare(check.prpList.currentIndex, 1)
        fnShot("open")
        compare(fnFind(check, "checkState").text, "Открыт:")
        compare(fnFind(check, "checkDate").text, modelCheck.getCheckDate())
        compare(fnFind(check, "checkTotal").text, "3.80")
        compare(check.color, Qt.color("white"))
        verify(!fnFind(check, "checkUid").visible)
        var pay = fnFind(check, "btnPay")
        verify(pay.visible && pay.enabled)
        check.prpPaymentEnabled = false
        verify(!pay.enabled, "pay disabled without payment")
        var line = fnLine(0)
        compare(fnFind(line, "name").text, "Молоко 3,2% 1 л")
        compare(fnFind(line, "name").textFormat, Text.PlainText)
        compare(fnFind(line, "price").text, "2.35")
        compare(fnFind(line, "quantity").text, "1")
        compare(fnFind(line, "position").text, "1")
    }

    // Every change ends in a reset of the check model; the list keeps the
    // delegates of the lines it shows and updates them, instead of building
    // them all again on each change (their memory piled up on a long check).
    function test_linesKeptOnChanges() {
        fnAdd(["4810000010017", "4810000010093"])
        var first = fnLine(0)
        var second = fnLine(1)
        verify(testSetup.addGoods("4810000010017", 1))
        tryCompare(check, "prpLinesCount", 3)
        tryCompare(check.prpList, "currentIndex", 2)
        verify(form("line_0") === first, "the first line's delegate kept")
        verify(form("line_1") === second, "the second line's delegate kept")
        compare(fnFind(fnLine(2), "position").text, "3")
        modelCheck.setQuantityOfGoods(0, 3)
        tryCompare(fnFind(first, "quantity"), "text", "3")
        verify(form("line_0") === first)
        compare(fnFind(second, "name").text, "Хлеб «Нарочанский» 800 г")
    }

    function test_closedCheckDisplay() {
        fnAdd(["4810000010093"])
        verify(modelCheck.doPayment(1.45, 0, 0, 0, true, false), "paid")
        tryCompare(check, "prpCheckOpen", false)
        fnShot("closed")
        verify(modelCheck.getNumber() !== "")
        compare(fnFind(check, "checkTitle").text, "Кассовый чек #" + modelCheck.getNumber())
        compare(fnFind(check, "checkState").text, "Закрыт")
        compare(fnFind(check, "checkState").color, Qt.color("red"))
        compare(fnFind(check, "checkDate").text, modelCheck.getPosition())
        compare(fnFind(check, "checkUid").text, modelCheck.getUid())
        verify(fnFind(check, "checkUid").visible)
        compare(fnFind(check, "checkTotal").color, Qt.color("grey"))
        compare(check.color, Qt.color("lightgrey"))
        compare(fnFind(check, "paymentsNames").text, modelCheck.getTxtPaymentsNames())
        verify(!fnFind(check, "btnPay").visible)
        // A closed check takes no edits.
        fnKey(Qt.Key_Insert)
        wait(50)
        verify(!form("countQuery").opened)
    }

    function test_lineSelection() {
        fnAdd(["4810000010017", "4810000010093", "4810000010185"])
        mouseClick(fnLine(0))
        compare(check.prpList.currentIndex, 0)
        compare(testSetup.modelCurrentIndex(), 0)
        // Up and Down move the highlight without telling the model.
        fnKey(Qt.Key_Down)
        fnKey(Qt.Key_Down)
        compare(check.prpList.currentIndex, 2)
        compare(testSetup.modelCurrentIndex(), 0)
        fnKey(Qt.Key_Up)
        compare(check.prpList.currentIndex, 1)
        // The model selects the line of a duplicate; a new line is selected.
        verify(testSetup.addGoods("4810000010345", 1))
        tryCompare(check.prpList, "currentIndex", 3)
        // A user set while no line is current selects line 0.
        check.prpList.currentIndex = -1
        verify(testSetup.logIn(6))
        compare(check.prpList.currentIndex, 0)
        compare(testSetup.modelCurrentIndex(), 0)
    }

    // Two keys within 100 ms act once; the second is taken from the main
    // window too, so a scanner's burst never reaches a function key.
    function test_keyBurst() {
        fnAdd(["4810000010017", "4810000010093", "4810000010185"])
        mouseClick(fnLine(0))
        check.lastExecutionTime = new Date(0)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_F5)
        compare(check.prpList.currentIndex, 1)
        compare(tc.prpPassedKeys, [])
        wait(120)
        keyClick(Qt.Key_F5)
        compare(tc.prpPassedKeys, [Qt.Key_F5])
        keyClick(Qt.Key_Insert)
        wait(50)
        verify(!form("countQuery").opened, "Insert in the burst ignored")
    }

    function test_quantityFormOpens_data() {
        return [ { tag: "Insert", how: "insert" }, { tag: "long press", how: "press" } ]
    }

    function test_quantityFormOpens(data) {
        fnAdd(["4810000010017", "4810000010093"])
        if (data.how === "insert") {
            mouseClick(fnLine(0))
            fnKey(Qt.Key_Insert)
        } else {
            fnLongPress(fnLine(0))
        }
        var count = form("countQuery")
        tryCompare(count, "opened", true)
        fnShot("quantity-" + data.how)
        compare(check.prpList.currentIndex, 0)
        compare(fnFind(count, "name").text, "Молоко 3,2% 1 л")
        compare(fnFind(count, "barcode").text, modelCheck.getBarcode(0))
        compare(fnFind(count, "price").text, "2.35")
        compare(count.oldqnt, 1)
        compare(fnFind(count, "countField").text, "")
        verify(fnFind(count, "btnDelete").visible, "a line being changed can be deleted")
        verify(!fnFind(count, "btnWeigh").visible, "piece goods are not weighed")
        verify(!fnFind(count, "btnOk").enabled)
    }

    function test_lineConditions_data() {
        return [
            { tag: "payment disabled", payment: false, login: 2, error: "" },
            { tag: "nobody logged in", payment: true, login: 0, error: "Кассир не был аутентифицирован.\nПожалуйста, выберите кассира и войдите в систему со своим паролем." }
        ]
    }

    function test_lineConditions(data) {
        fnAdd(["4810000010017"])
        check.prpPaymentEnabled = data.payment
        verify(testSetup.logIn(data.login))
        fnKey(Qt.Key_Insert)
        if (data.error !== "")
            fnExpectError(data.error)
        wait(50)
        verify(!form("countQuery").opened)
        verify(!form("fmError").opened)
    }

    // Quantity edits: raising never needs a senior cashier; lowering needs
    // one (or freeDelete); the same quantity changes nothing.
    function test_quantityChange_data() {
        return [
            { tag: "raise by a cashier", settings: {}, login: 2, from: "2", to: "5", auth: false, result: 5 },
            { tag: "raise of weighed goods", settings: {}, login: 2, from: "", to: "1.5", auth: false, result: 1.5 },
            { tag: "lower by a cashier, authorised", settings: {}, login: 2, from: "5", to: "2", auth: true, result: 2 },
            { tag: "lower by a senior cashier", settings: {}, login: 6, from: "5", to: "2", auth: false, result: 2 },
            { tag: "lower with freeDelete", settings: { FreeDelete: true }, login: 2, from: "5", to: "2", auth: false,
              result: 2 },
            { tag: "same quantity", settings: {}, login: 2, from: "3", to: "3", auth: false, result: 3 }
        ]
    }

    function test_quantityChange(data) {
        testSetup.resetCheck(data.settings)
        check.init(true)
        if (data.from === "") {
            // Сыр «Гауда», sold by weight: 1 kg entered through the model's question.
            verify(testSetup.addGoods("4810000010413", 1))
        } else {
            fnAdd(["4810000010017"])
            if (data.from !== "1")
                modelCheck.setQuantityOfGoods(0, Number(data.from))
        }
        tryCompare(check, "prpLinesCount", 1)
        verify(testSetup.logIn(data.login))
        fnEnterQuantity(data.to)
        if (data.auth) {
            compare(modelCheck.getQuantityOfGoods(0), Number(data.from), "waits for the authorisation")
            fnAuthorise(2, "2222")
        }
        wait(50)
        verify(!form("listSenior").opened, "no authorisation asked")
        compare(modelCheck.getQuantityOfGoods(0), data.result)
        compare(fnFind(fnLine(0), "quantity").text, String(data.result))
    }

    function test_deletion_data() {
        return [
            { tag: "Delete key", how: "delete" },
            { tag: "quantity 0", how: "zero" },
            { tag: "Удалить in the quantity form", how: "button" },
            { tag: "long press on a marked line", how: "marked" }
        ]
    }

    // Deletion by a cashier: the senior cashier authorises, then the
    // confirmation; the line current at that moment is removed.
    function test_deletion(data) {
        fnAdd(["4810000010017", "4810000010093"])
        var second = modelCheck.getName(1)
        if (data.how === "marked") {
            verify(testSetup.addGoods("4810000010291", 1))
            tryCompare(check, "prpLinesCount", 3)
            fnLongPress(fnLine(2))
        } else {
            mouseClick(fnLine(0))
            if (data.how === "delete") {
                fnKey(Qt.Key_Delete)
            } else if (data.how === "zero") {
                fnEnterQuantity("0")
            } else {
                fnKey(Qt.Key_Insert)
                var count = form("countQuery")
                tryCompare(count, "opened", true)
                fnClick(fnFind(count, "btnDelete"))
            }
        }
        verify(!form("countQuery").visible)
        fnShot("senior-list")
        var seniors = form("listSenior")
        compare(fnFind(seniors, "title").text, "Авторизация старшего кассира")
        // Each roles caption fits its column or wraps between roles.
        var view = fnFind(seniors, "list")
        for (var row = 0; row < view.count; ++row) {
            view.currentIndex = row
            verify(fnWrapsOnlyAtCommas(fnFind(view.itemAtIndex(row), "valueText"), seniors.selectedValue),
                   seniors.selectedText)
        }
        view.currentIndex = 0
        fnAuthorise(2)
        var query = form("queryPassword")
        tryCompare(query, "opened", true)
        compare(fnFind(query, "text").text, "Введите пароль старшего кассира 'Петров Сергей'")
        compare(fnFind(query, "input").echoMode, TextInput.Password)
        fnType("2222")
        keyClick(Qt.Key_Return)
        var yn = form("ynDelete")
        tryCompare(yn, "opened", true)
        fnShot("confirm")
        compare(yn.title, "Подтверждение")
        compare(yn.text, "Удалить указанный товар из чека?")
        keyClick(Qt.Key_Return)
        tryCompare(check, "prpLinesCount", data.how === "marked" ? 2 : 1)
        if (data.how !== "marked")
            compare(modelCheck.getName(0), second)
        compare(plgAuth.getCashierName(), "Иванова Анна", "the senior cashier was not logged in")
    }

    function test_deletionBySenior() {
        verify(testSetup.logIn(6))
        fnAdd(["4810000010017", "4810000010093"])
        fnKey(Qt.Key_Delete)
        var yn = form("ynDelete")
        tryCompare(yn, "opened", true)
        verify(!form("listSenior").opened)
        // "Нет" keeps the line.
        fnClick(fnFind(yn, "btnNo"))
        tryCompare(yn, "visible", false)
        compare(check.prpLinesCount, 2)
    }

    // Goods scanned while the question is open become the current line;
    // "Да" still removes the line the question was asked for.
    function test_deletionKeepsItsLineWhenGoodsAreScanned() {
        verify(testSetup.logIn(6))
        fnAdd(["4810000010017", "4810000010093"])
        var second = modelCheck.getName(1)
        mouseClick(fnLine(0))
        fnKey(Qt.Key_Delete)
        var yn = form("ynDelete")
        tryCompare(yn, "opened", true)
        verify(testSetup.addGoods("4810000010222", 1))
        tryCompare(check, "prpLinesCount", 3)
        var scanned = modelCheck.getName(2)
        fnClick(fnFind(yn, "btnYes"))
        tryCompare(check, "prpLinesCount", 2)
        compare(modelCheck.getName(0), second)
        compare(modelCheck.getName(1), scanned)
    }

    function test_refusedAuthorisation_data() {
        return [
            { tag: "not a senior cashier", row: 0, password: undefined, error: "Необходима авторизация старшего кассира" },
            { tag: "wrong password", row: 2, password: "1111", error: "Неверный пароль старшего кассира" }
        ]
    }

    function test_refusedAuthorisation(data) {
        fnAdd(["4810000010017"])
        fnKey(Qt.Key_Delete)
        fnAuthorise(data.row, data.password)
        fnExpectError(data.error)
        verify(!form("ynDelete").opened)
        verify(!form("queryPassword").opened)
        compare(check.prpLinesCount, 1)
    }

    // An abandoned authorisation drops the operation that waited for it: a
    // later authorisation for another operation runs only that one.
    function test_abandonedAuthorisationIsDropped_data() {
        return [
            { tag: "list cancelled", how: "list" },
            { tag: "password cancelled", how: "password" },
            { tag: "password query closed by Escape", how: "escape" },
            { tag: "not a senior cashier", how: "user" },
            { tag: "wrong password", how: "wrong" }
        ]
    }

    function test_abandonedAuthorisationIsDropped(data) {
        fnAdd(["4810000010017", "4810000010093"])
        modelCheck.setQuantityOfGoods(1, 5)
        mouseClick(fnLine(0))
        fnKey(Qt.Key_Delete)
        var list = form("listSenior")
        var query = form("queryPassword")
        tryCompare(list, "opened", true)
        if (data.how === "list") {
            fnClick(fnFind(list, "btnCancel"))
        } else if (data.how === "user") {
            fnAuthorise(0)
            fnExpectError("Необходима авторизация старшего кассира")
        } else {
            fnAuthorise(2)
            tryCompare(query, "opened", true)
            if (data.how === "password") {
                fnClick(fnFind(query, "btnCancel"))
            } else if (data.how === "escape") {
                keyClick(Qt.Key_Escape)
            } else {
                fnType("9999")
                keyClick(Qt.Key_Return)
                fnExpectError("Неверный пароль старшего кассира")
            }
        }
        tryCompare(list, "visible", false)
        tryCompare(query, "visible", false)
        wait(20)
        // Now the second line's quantity is lowered, with the authorisation.
        mouseClick(fnLine(1))
        fnEnterQuantity("3")
        fnAuthorise(2, "2222")
        tryCompare(fnFind(fnLine(1), "quantity"), "text", "3")
        wait(50)
        verify(!form("ynDelete").opened, "the dropped deletion did not run")
        compare(check.prpLinesCount, 2)
        compare(modelCheck.getName(0), "Молоко 3,2% 1 л")
    }

    function test_clearBlockedByPayments_data() {
        return [
            { tag: "bank terminal", pos: true, rtp: false,
              text: "Внимание! Чек не может быть очищен.\nПричина: содержит платеж POS терминалом" },
            { tag: "QR payment", pos: false, rtp: true,
              text: "Внимание! Чек не может быть очищен.\nПричина: содержит платеж ЗАРН" },
            { tag: "both", pos: true, rtp: true,
              text: "Внимание! Чек не может быть очищен.\nПричина: содержит платеж POS терминалом\nПричина: содержит платеж ЗАРН" }
        ]
    }

    function test_clearBlockedByPayments(data) {
        verify(testSetup.logIn(6))
        fnAdd(["4810000010017"])
        if (data.pos)
            modelCheck.setPosData(2.35, "RRN000111", "C000111")
        if (data.rtp)
            modelCheck.setZarnData(2.35, "RTP-UID-1", "INV-1", 1)
        mouseClick(fnFind(check, "btnReset"))
        fnShot("blocked")
        fnExpectError(data.text)
        verify(!form("ynReset").opened)
        verify(modelCheck.getCheckIsOpen())
    }

    function test_clearBySenior() {
        verify(testSetup.logIn(6))
        fnAdd(["4810000010017", "4810000010093"])
        mouseClick(fnFind(check, "btnReset"))
        var yn = form("ynReset")
        tryCompare(yn, "opened", true)
        compare(yn.title, "Подтверждение")
        compare(yn.text, "Очистить чек?")
        fnShot("confirm")
        keyClick(Qt.Key_Return)
        tryCompare(check, "prpCheckOpen", false)
        compare(check.prpLinesCount, 0)
        compare(testSetup.check().Deleted, true)
    }

    // A cashier's cross asks for the senior cashier but clears nothing.
    function test_clearByCashierClearsNothing() {
        fnAdd(["4810000010017"])
        mouseClick(fnFind(check, "btnReset"))
        fnAuthorise(2, "2222")
        wait(50)
        verify(!form("ynReset").opened)
        verify(modelCheck.getCheckIsOpen())
        compare(check.prpLinesCount, 1)
        // Payment disabled: the cross does nothing at all.
        check.prpPaymentEnabled = false
        mouseClick(fnFind(check, "btnReset"))
        wait(50)
        verify(!form("listSenior").opened)
    }

    function test_newGoodsQuantityQuestion_data() {
        return [
            { tag: "1.5 kg", typed: "1.5", lines: 1, quantity: 1.5 },
            { tag: "comma typed", typed: "0,25", lines: 1, quantity: 0.25 },
            { tag: "cancelled", typed: null, lines: 0 }
        ]
    }

    // Weighed goods by their own barcode: the model asks for the quantity.
    function test_newGoodsQuantityQuestion(data) {
        verify(testSetup.addGoods("4810000010413", 0))
        var count = form("newCountQuery")
        tryCompare(count, "opened", true)
        tryCompare(fnFind(count, "countField"), "activeFocus", true)
        fnShot("quantity-question")
        compare(fnFind(count, "name").text, "Сыр «Гауда» 45%")
        compare(fnFind(count, "barcode").text, "4810000010413")
        compare(fnFind(count, "price").text, "21.50")
        verify(!fnFind(count, "btnDelete").visible, "nothing to delete for new goods")
        verify(fnFind(count, "btnWeigh").visible, "weighed goods with scales")
        if (data.typed === null) {
            keyClick(Qt.Key_Escape)
        } else {
            fnType(data.typed)
            keyClick(Qt.Key_Return)
        }
        tryCompare(count, "visible", false)
        tryCompare(check, "prpLinesCount", data.lines)
        if (data.lines > 0)
            compare(modelCheck.getQuantityOfGoods(0), data.quantity)
    }

    // 0 for new goods goes to the model as 0, which asks again.
    function test_newGoodsQuantityZero() {
        verify(testSetup.addGoods("4810000010413", 0))
        var count = form("newCountQuery")
        tryCompare(count, "opened", true)
        tryCompare(fnFind(count, "countField"), "activeFocus", true)
        fnType("0")
        verify(fnFind(count, "btnOk").enabled, "0 is accepted")
        keyClick(Qt.Key_Return)
        tryCompare(count, "opened", true)
        compare(check.prpLinesCount, 0)
    }

    function test_priceQuestion() {
        // Сборка подарочной корзины: a service without a price.
        verify(testSetup.addGoods("A1039", 2))
        var price = form("priceQuery")
        tryCompare(price, "opened", true)
        tryCompare(fnFind(price, "priceField"), "activeFocus", true)
        fnShot("price-question")
        compare(fnFind(price, "title").text, "Изменение цены")
        compare(fnFind(price, "name").text, "Сборка подарочной корзины")
        compare(price.quant, 2)
        var accept = fnFind(price, "btnAccept")
        verify(!accept.enabled)
        fnType("0")
        verify(!accept.enabled, "0 is no price")
        keyClick(Qt.Key_Backspace)
        fnType("3,5")
        compare(fnFind(price, "priceField").text, "3.5")
        verify(accept.enabled)
        keyClick(Qt.Key_Enter)
        tryCompare(price, "visible", false)
        tryCompare(check, "prpLinesCount", 1)
        compare(modelCheck.getPrice(0), 3.5)
        compare(modelCheck.getQuantityOfGoods(0), 2)
    }

    // A double click on the price opens the change-price form; the changed
    // check can only be refunded and shows as a refund check.
    function test_changePrice() {
        fnAdd(["4810000010017", "4810000010093"])
        mouseDoubleClickSequence(fnFind(fnLine(1), "priceArea"))
        var form_ = form("changePrice")
        tryCompare(form_, "opened", true)
        compare(check.prpList.currentIndex, 1)
        compare(form_.index, 1)
        compare(fnFind(form_, "sumField").text, "1.45")
        fnShot("change-price")
        keyClick(Qt.Key_A, Qt.ControlModifier)
        fnType("1.1")
        keyClick(Qt.Key_Return)
        tryCompare(form_, "visible", false)
        tryCompare(check, "prpRefund", true)
        compare(modelCheck.getPrice(1), 1.1)
        compare(fnFind(check, "checkTitle").text, "Чек возврата")
        fnShot("refund")
    }

    // A marking code scanned again selects the line that holds it; the line
    // label shows the code as read.
    function test_duplicateMarkSelectsItsLine() {
        var kosmosMark = "0104810000010291215Kq\"&(1)\u001d91EE06\u001d92c2lnbmF0dXJl"
        verify(testSetup.addGoods("4810000010291", 1))
        verify(testSetup.scanMark(kosmosMark))
        verify(testSetup.addGoods("4810000010017", 1))
        verify(testSetup.addGoods("4810000010291", 1))
        tryCompare(check.prpList, "currentIndex", 2)
        var mark = fnFind(fnLine(0), "mark1")
        compare(mark.color, Qt.color("green"))
        verify(mark.font.bold)
        verify(testSetup.scanMark(kosmosMark))
        fnExpectError("Такой код маркировки уже присвоен товару\n4810000010291 '" + modelCheck.getName(0) +
                      "'\n(позиция в чеке 1)")
        tryCompare(check.prpList, "currentIndex", 0)
    }

    function test_doubleClickResetsMarks() {
        verify(testSetup.addGoods("4810000010291", 1))
        tryCompare(check, "prpLinesCount", 1)
        var mark = fnFind(fnLine(0), "mark1")
        verify(mark.visible)
        compare(mark.text, "МАРК1")
        compare(mark.color, Qt.color("red"))
        mouseDoubleClickSequence(fnFind(fnLine(0), "name"))
        tryCompare(fnFind(fnLine(0), "mark1"), "text", "-БРАК1-")
        compare(fnFind(fnLine(0), "mark1").color, Qt.color("black"))
        fnShot("defective-mark")
        verify(!fnFind(fnLine(0), "mark2").visible)
    }

    function test_freeEntry_data() {
        return [
            { tag: "goods, empty quantity", service: false, price: "2,5", code: "123", quantity: "",
              name: "ТОВАР", expectQuantity: 1, codeType: 0, returnOnBox: true },
            { tag: "service, 2.5 of it", service: true, price: "10", code: "", quantity: "2.5",
              name: "УСЛУГА", expectQuantity: 2.5, codeType: 3, returnOnBox: false }
        ]
    }

    function test_freeEntry(data) {
        check.fnAddServiceToCheck()
        var add = form("addService")
        tryCompare(add, "opened", true)
        var nameField = fnFind(add, "nameField")
        var priceField = fnFind(add, "priceField")
        var quantityField = fnFind(add, "quantityField")
        tryCompare(priceField, "activeFocus", true)
        compare(nameField.text, "ТОВАР")
        compare(nameField.selectedText, "ТОВАР")
        compare(quantityField.text, "1")
        verify(!fnFind(add, "btnAdd").enabled)
        fnType(data.price)
        compare(priceField.text, data.price.replace(",", "."))
        if (data.code !== "") {
            keyClick(Qt.Key_Tab)
            fnType(data.code + "x")
            compare(fnFind(add, "codeField").text, data.code, "digits only")
        }
        // "*" goes to the quantity with its text selected.
        keyClick(Qt.Key_Asterisk)
        tryCompare(quantityField, "activeFocus", true)
        compare(quantityField.selectedText, "1")
        if (data.quantity === "")
            keyClick(Qt.Key_Backspace)
        else
            fnType(data.quantity)
        if (data.service) {
            fnClick(fnFind(add, "serviceBox"))
            compare(nameField.text, "УСЛУГА")
        }
        fnShot(data.service ? "service" : "goods")
        verify(fnFind(add, "btnAdd").enabled)
        if (data.returnOnBox) {
            // The form's keys work from the check box too.
            keyClick(Qt.Key_Tab)
            tryCompare(fnFind(add, "serviceBox"), "activeFocus", true)
            keyClick(Qt.Key_Return)
        } else {
            fnClick(fnFind(add, "btnAdd"))
        }
        tryCompare(add, "visible", false)
        tryCompare(check, "prpLinesCount", 1)
        var line = testSetup.check().Lines[0]
        compare(line.Goods.Name, data.name)
        compare(line.Quantity, data.expectQuantity)
        compare(line.Price, Number(data.price.replace(",", ".")))
        compare(line.Goods.CodeType, data.codeType)
    }

    function test_freeEntryRules() {
        check.fnAddServiceToCheck()
        var add = form("addService")
        tryCompare(add, "opened", true)
        var btnAdd = fnFind(add, "btnAdd")
        fnType("5")
        verify(btnAdd.enabled)
        // F8 clears everything, the name too.
        keyClick(Qt.Key_F8)
        compare(fnFind(add, "nameField").text, "")
        compare(fnFind(add, "priceField").text, "")
        compare(fnFind(add, "quantityField").text, "1")
        fnType("5")
        verify(!btnAdd.enabled, "a name of at least 3 characters")
        fnFind(add, "nameField").text = " AB "
        verify(!btnAdd.enabled)
        fnFind(add, "nameField").text = "ABC"
        verify(btnAdd.enabled)
        keyClick(Qt.Key_Escape)
        tryCompare(add, "visible", false)
        compare(check.prpLinesCount, 0)
        // Nobody logged in: the form does not open.
        verify(testSetup.logIn(0))
        check.fnAddServiceToCheck()
        fnExpectError("Кассир не был аутентифицирован.\nПожалуйста, выберите кассира и войдите в систему со своим паролем.")
        verify(!add.opened)
    }

    // A payment whose registration outcome the register's numbering cannot
    // tell: a senior cashier or an administrator, with his password, says
    // whether the register has the check.
    function test_undecidedRegistration_data() {
        return [
            { tag: "registered, by the administrator", row: 0, password: "admin", answer: true },
            { tag: "not registered, by the senior cashier", row: 2, password: "2222", answer: false }
        ]
    }

    // The lost reply and the undecided outcome are logged as warnings.
    function fnLoseNextRegistration() {
        var patterns = ["no answer", "Нет связи с программной кассой", "Не удалось установить",
                        "may be registered", "registration undecided", "registered as number"]
        for (var i = 0; i < patterns.length; ++i)
            formTest.allowWarning(patterns[i])
        verify(testSetup.loseNextRegistration())
    }

    function test_undecidedRegistration(data) {
        fnAdd(["4810000010093"])
        var id = testSetup.check().Id
        fnLoseNextRegistration()
        verify(!modelCheck.doPayment(1.45, 0, 0, 0, true, false), "outcome unknown")
        verify(modelCheck.isRegistrationUndecided())
        var list = form("listSenior")
        tryCompare(list, "opened", true)
        compare(fnFind(list, "title").text, "Авторизация старшего кассира")
        fnShot("undecided-list")
        // The cashier herself cannot answer.
        fnAuthorise(1)
        fnExpectError("Необходима авторизация старшего кассира")
        // The check stays blocked; the question comes back.
        tryCompare(list, "opened", true)
        fnAuthorise(data.row, data.password)
        var yn = form("ynUndecided")
        tryCompare(yn, "opened", true)
        fnShot("undecided-question")
        compare(yn.title, "Регистрация чека не определена")
        verify(yn.text.length > "\nЧек был зарегистрирован кассой?".length)
        verify(yn.text.endsWith("\nЧек был зарегистрирован кассой?"), yn.text)
        fnClick(fnFind(yn, data.answer ? "btnYes" : "btnNo"))
        tryCompare(yn, "visible", false)
        verify(!modelCheck.isRegistrationUndecided())
        compare(testSetup.registeredCount(id), 1)
        compare(check.prpCheckOpen, !data.answer)
        if (data.answer)
            compare(fnFind(check, "checkTitle").text, "Кассовый чек #" + modelCheck.getNumber())
        wait(50)
        verify(!list.opened, "not asked again")
    }

    // Closed without an answer, the question comes back when the blocked
    // check refuses a change.
    function test_undecidedRegistrationAskedAgain() {
        fnAdd(["4810000010093"])
        fnLoseNextRegistration()
        verify(!modelCheck.doPayment(1.45, 0, 0, 0, true, false))
        var list = form("listSenior")
        tryCompare(list, "opened", true)
        fnAuthorise(2)
        var query = form("queryPassword")
        tryCompare(query, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(query, "visible", false)
        modelCheck.setQuantityOfGoods(0, 2)
        var error = form("fmError")
        tryCompare(error, "opened", true)
        error.close()
        tryCompare(list, "opened", true)
        fnAuthorise(2, "2222")
        var yn = form("ynUndecided")
        tryCompare(yn, "opened", true)
        // The cross is no answer: the check stays blocked.
        fnClick(fnFind(yn, "btnCross"))
        tryCompare(yn, "visible", false)
        verify(modelCheck.isRegistrationUndecided())
        verify(!check.prpCheckOpen)
        modelCheck.setQuantityOfGoods(0, 2)
        tryCompare(error, "opened", true)
        error.close()
        tryCompare(list, "opened", true)
        fnAuthorise(2, "2222")
        tryCompare(yn, "opened", true)
        fnClick(fnFind(yn, "btnNo"))
        tryCompare(yn, "visible", false)
        verify(!modelCheck.isRegistrationUndecided())
        verify(check.prpCheckOpen)
    }

    // A check update while a form is open leaves the key focus in the form,
    // so its keys never reach the panel behind it.
    function test_openFormKeepsTheFocus() {
        fnAdd(["4810000010017"])
        check.fnAddServiceToCheck()
        var add = form("addService")
        tryCompare(add, "opened", true)
        var priceField = fnFind(add, "priceField")
        tryCompare(priceField, "activeFocus", true)
        verify(testSetup.addGoods("4810000010093", 1))
        tryCompare(check, "prpLinesCount", 2)
        verify(priceField.activeFocus)
        check.lastExecutionTime = new Date(0)
        keyClick(Qt.Key_Delete)
        wait(50)
        verify(!form("listSenior").opened)
        keyClick(Qt.Key_Escape)
        tryCompare(add, "visible", false)
        // Closed, the main area has the keys again.
        tryCompare(mainArea, "activeFocus", true)
    }

    function test_restoresTheOpenCheck() {
        fnAdd(["4810000010017", "4810000010093"])
        var id = testSetup.check().Id
        testSetup.resetCheck({})
        check.init(true)
        compare(testSetup.check().Id, id)
        compare(check.prpLinesCount, 2)
        tryCompare(check.prpList, "count", 2)
        compare(check.prpList.currentIndex, 0)
    }

    // The model's refusals reach the cashier through the panel's error form.
    function test_modelErrorShown() {
        verify(testSetup.logIn(0))
        testSetup.addGoods("4810000010017", 1)
        var error = form("fmError")
        tryCompare(error, "opened", true)
        fnShot("model-error")
        compare(error.errorText, "Пользователь не авторизован либо для проведения операции недостаточен уровень прав")
        compare(fnFind(error, "errorMessage").textFormat, Text.PlainText)
        error.close()
        compare(check.prpLinesCount, 0)
    }
}
