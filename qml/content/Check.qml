import QtQuick
import QtQuick.Controls
import Orvel.Views

import "components"
import "forms"
import "components/ColorsMain.js" as Colors
import "components/Functions.js" as F
import "components/Strings.js" as Str

// The check panel on the right of the main window. It mirrors the check of
// the check model ("modelCheck"): every panel property is reread on
// sgnCheckUpdated, and every edit is one model call that the model answers
// with sgnCheckUpdated (or sgnShowError). The panel lets the cashier select,
// re-count, re-price, unmark and delete lines and clear the check, answers
// the model's questions for a quantity or a price, and hosts the payment and
// refund flows (CheckPayment).
//
// Removing a line and lowering a quantity need the right to reduce: a
// logged-in senior cashier, or the model's freeDelete. Otherwise a senior
// cashier authorises the one operation from a list of the users and his
// password, without logging in; the password is tested by the check model
// (authorizeSeniorCashier), which then allows that one edit. The waiting
// operation is a continuation on asyncOperation(), run once by a successful
// authorisation. An authorisation that is abandoned (list or query
// cancelled, a user who is no senior cashier, a wrong password) drops the
// operation that waited for it, so it can never run later under another
// authorisation on a line that may by then be another one.
//
// Goods names, barcodes and the model's texts are shown as plain text.
Rectangle {
    id: root

    property string log_id: "FM_CHECK    "

    // Copies of the model's state, reread on every sgnCheckUpdated.
    property bool prpCheckOpen: false
    property bool prpRefund: false
    property string prpCheckOfDate: ""
    property string prpPosition: ""
    property string prpNumber: ""
    property string prpUid: ""
    property real prpTotalValue: 0
    property int prpLinesCount: 0
    property real prpDiscount: 0
    property real prpSurcharge: 0
    property string prpPaymentsNames: ""
    property string prpPaymentsValues: ""

    // Given by the main window.
    property bool prpPaymentEnabled: false
    property bool isPosTerminalInstalled: false
    property bool isZarnIntegrationInstalled: false

    // The goods item of a pending quantity question.
    property var saved_goods: null
    property bool demoMode: false
    // When the key handler last acted (the 100 ms burst rule).
    property date lastExecutionTime: new Date(0)

    // The senior-cashier authorisation in progress: "" (none), "list",
    // "password" or "question" (the undecided registration); its purpose
    // ("reduce" or "settle"), the chosen user and the generation the
    // waiting continuations belong to.
    property string prpAuthStage: ""
    property string prpAuthPurpose: ""
    property var prpAuthUser: null
    property string prpAuthPassword: ""
    property int prpAuthGeneration: 0
    // The text of the undecided registration the model reported.
    property string prpUndecidedText: ""
    // The line the open deletion question is about.
    property int prpDeleteIndex: -1
    // Passes spent waiting for the list to show the model's lines.
    property int prpFocusRetries: 0
    // The model asked for a quantity again while the quantity form closed.
    property bool prpAskAgain: false
    // A line the model asked to select, applied once its list has caught up.
    property int prpFocusRequest: -2

    readonly property Item prpFormsParent: root.parent !== null ? root.parent : root
    readonly property int prpFontSize: typeof appFontSize !== "undefined" ? appFontSize : 12
    readonly property alias prpList: list

    signal doRtpPayment(double sum)
    signal asyncOperation()

    // ---- start ----

    function init(modelCheckInstalled) {
        if (modelCheckInstalled) {
            console.log(log_id, "init real data mode")
            root.demoMode = false
            // The list takes the check model as a new model (the selection
            // starts afresh), then follows it through linesModel.
            list.model = null
            linesModel.sourceModel = modelCheck
            list.model = linesModel
            modelCheck.restoreOldLastCheck()
            root.fnReadCheck()
        } else {
            console.log(log_id, "initDemoData")
            root.demoMode = true
            root.fnFillDemo()
            list.model = demoModel
        }
        root.fnSelectFirstWhenNone()
    }

    function fnFillDemo() {
        demoModel.clear()
        var names = ["Молоко 3,2% 1 л", "Хлеб «Нарочанский»", "Батон нарезной", "Кефир 2,5% 1 л",
                     "Вода минеральная «Родник»", "Сахар 1 кг", "Масло сливочное 82,5%", "Яблоки «Антоновка»",
                     "Пакет-майка", "Сыр «Российский»", "Картофель", "Сигареты «Космос»"]
        var prices = [2.35, 1.45, 1.2, 1.9, 2.99, 2.1, 4.2, 1.5, 0.15, 1.99, 0.89, 1.78]
        for (var i = 0; i < names.length; ++i) {
            demoModel.append({ "name": names[i], "barcode": "48100000" + (10017 + i * 8), "price": prices[i],
                               "quantity": 1, "totalSum": prices[i], "discount": i === 0 ? 0.2 : 0,
                               "surcharge": 0, "tax": i === 8 ? 2 : 1, "marktype": i === 11 ? 1 : 0,
                               "markreaded1": false, "markreaded2": false, "markbrak1": false,
                               "markbrak2": false, "issale": i === 11 })
        }
        root.prpCheckOpen = true
        root.prpRefund = false
        root.prpCheckOfDate = "(демо) 2022-04-07 12:00:00"
        root.prpPosition = ""
        root.prpNumber = ""
        root.prpUid = ""
        root.prpTotalValue = 22.3
        root.prpLinesCount = demoModel.count
        root.prpDiscount = 0.2
        root.prpSurcharge = 0
        root.prpPaymentsNames = ""
        root.prpPaymentsValues = ""
    }

    function fnModelReady() {
        return !root.demoMode && typeof modelCheck !== "undefined" && modelCheck !== null
    }

    function fnReadCheck() {
        if (!root.fnModelReady())
            return
        root.prpCheckOpen = modelCheck.getCheckIsOpen()
        root.prpCheckOfDate = modelCheck.getCheckDate()
        root.prpTotalValue = modelCheck.getTotalValue()
        root.prpLinesCount = modelCheck.getLinesCount()
        root.prpDiscount = modelCheck.getDiscount()
        root.prpSurcharge = modelCheck.getSurcharge()
        root.prpPosition = modelCheck.getPosition()
        root.prpNumber = modelCheck.getNumber()
        root.prpUid = modelCheck.getUid()
        root.prpPaymentsNames = modelCheck.getTxtPaymentsNames()
        root.prpPaymentsValues = modelCheck.getTxtPaymentsValues()
        root.prpRefund = modelCheck.getRefund()
    }

    function fnSelectFirstWhenNone() {
        if (list.count > 0 && list.currentIndex < 0)
            list.currentIndex = 0
    }

    // The model resets its list after its signals, and a handler may wait
    // for the data store in between: the selection the model asked for is
    // applied once the list has taken the reset (modelReset) and shows the
    // model's lines.
    function fnApplyFocus() {
        if (root.fnModelReady() && list.count !== modelCheck.getLinesCount() && root.prpFocusRetries < 100) {
            root.prpFocusRetries++
            Qt.callLater(root.fnApplyFocus)
            return
        }
        root.prpFocusRetries = 0
        list.forceLayout()
        if (root.prpFocusRequest !== -2) {
            var idx = root.prpFocusRequest < 0 ? list.count - 1 : root.prpFocusRequest
            root.prpFocusRequest = -2
            if (idx >= list.count)
                idx = list.count - 1
            list.currentIndex = idx
        }
        root.fnSelectFirstWhenNone()
    }

    // The main area takes the key focus back, but never from an open form
    // (one of the panel's, or the payment forms): its keys must not reach
    // the panel's key handler behind it.
    function fnTakeFocusBack() {
        var overlay = root.Overlay.overlay
        if (overlay) {
            for (var i = 0; i < overlay.children.length; ++i) {
                if (overlay.children[i].visible)
                    return
            }
        }
        root.prpFormsParent.forceActiveFocus()
    }

    // Once the last of the panel's forms has closed, the main area takes
    // the key focus back, so that its keys reach the panel again.
    function fnRestoreFocus() {
        Qt.callLater(root.fnTakeFocusBack)
    }

    // ---- conditions ----

    function fnIsUserAuthed() {
        return typeof plgAuth !== "undefined" && plgAuth !== null && plgAuth.isAppUserAuthed()
    }

    function fnShowError(text) {
        fmError.errorText = text
        fmError.open()
    }

    // True when a user is logged in; otherwise the cashier is told so.
    function fnCheckAuthed() {
        if (root.fnIsUserAuthed())
            return true
        root.fnShowError(Str.errNoCashier)
        return false
    }

    // The line an edit acts on, or -1 (the cashier told when nobody is
    // logged in). The demo panel only shows its lines.
    function fnCheckLineConditions() {
        if (!root.prpPaymentEnabled || root.demoMode || !root.fnCheckAuthed())
            return -1
        if (list.currentIndex < 0) {
            console.log(log_id, "fnCheckGoodAvail - false")
            return -1
        }
        if (!root.prpCheckOpen)
            return -1
        return list.currentIndex
    }

    function fnHasRightToReduce() {
        return plgAuth.isUserSeniorCashier() || modelCheck.freeDelete === true
    }

    // ---- senior-cashier authorisation ----

    // operation runs once, after the next successful authorisation, unless
    // the authorisation it waits for is abandoned first.
    function fnRegisterContinuation(operation) {
        var generation = root.prpAuthGeneration
        var runner = function() {
            root.asyncOperation.disconnect(runner)
            if (generation === root.prpAuthGeneration)
                operation()
        }
        root.asyncOperation.connect(runner)
    }

    function fnAbandonAuthorisation() {
        if (root.prpAuthPurpose === "reduce")
            console.log(log_id, "authSeniorCashier abandoned, the waiting operation is dropped")
        root.prpAuthGeneration++
        root.prpAuthStage = ""
        root.prpAuthPurpose = ""
        root.prpAuthUser = null
        root.prpAuthPassword = ""
    }

    function fnStartAuthorisation(purpose) {
        root.prpAuthPurpose = purpose
        if (typeof modelUsers === "undefined" || modelUsers === null) {
            root.fnAbandonAuthorisation()
            return
        }
        modelUsers.loadData()
        if (modelUsers.error !== "") {
            console.log(log_id, "modelUsers error", modelUsers.error)
            root.fnAbandonAuthorisation()
            root.fnShowError(modelUsers.error)
            return
        }
        listSenior.model = modelUsers
        root.prpAuthStage = "list"
        listSenior.open()
    }

    function authSeniorCashier() {
        console.log(log_id, "authSeniorCashier")
        root.fnStartAuthorisation("reduce")
    }

    function fnSeniorChosen() {
        var idx = listSenior.currentIndex
        var role = modelUsers.getRole(idx)
        // The senior-cashier bit; an undecided registration may also be
        // settled by an administrator.
        var allowed = root.prpAuthPurpose === "settle" ? 0x05 : 0x04
        if ((role & allowed) === 0) {
            root.fnAbandonAuthorisation()
            root.fnShowError("Необходима авторизация старшего кассира")
            return
        }
        root.prpAuthUser = modelUsers.getUserByIndex(idx)
        queryPassword.text = "Введите пароль старшего кассира '" + listSenior.selectedText + "'"
        root.prpAuthStage = "password"
        queryPassword.open()
    }

    function fnSeniorPasswordEntered() {
        var user = root.prpAuthUser
        var password = queryPassword.value
        queryPassword.value = ""
        if (root.prpAuthPurpose === "settle") {
            // The register's answer is asked first; the password is tested
            // with it by the model.
            root.prpAuthPassword = password
            root.prpAuthStage = "question"
            ynUndecided.text = root.prpUndecidedText + "\nЧек был зарегистрирован кассой?"
            ynUndecided.open()
            return
        }
        root.prpAuthStage = ""
        root.prpAuthUser = null
        // A refusal is shown by the model (sgnShowError).
        if (!modelCheck.authorizeSeniorCashier(user, password)) {
            root.fnAbandonAuthorisation()
            return
        }
        root.prpAuthPurpose = ""
        root.asyncOperation()
    }

    // A form of the authorisation closed: when the authorisation did not
    // move on from it, it was abandoned.
    function fnAuthFormClosed(stage) {
        Qt.callLater(function() {
            if (root.prpAuthStage === stage)
                root.fnAbandonAuthorisation()
        })
        root.fnRestoreFocus()
    }

    // ---- undecided registration ----

    function fnIsRegistrationUndecided() {
        return root.fnModelReady() && typeof modelCheck.isRegistrationUndecided === "function"
               && modelCheck.isRegistrationUndecided()
    }

    // The model blocks a check whose registration outcome it cannot decide
    // until a senior cashier or an administrator says whether the register
    // has it: the list, the password, then the question.
    function fnOnRegistrationUndecided(text) {
        console.log(log_id, "onSgnRegistrationUndecided")
        root.prpUndecidedText = text
        if (root.prpAuthStage !== "") {
            console.log(log_id, "an authorisation is running, the question waits")
            return
        }
        root.fnStartAuthorisation("settle")
    }

    // An error shown while the check is blocked (an edit or a payment of it
    // refused): once it is read, the question is asked again.
    function fnAskUndecidedAgain() {
        if (root.prpAuthStage !== "" || !root.fnIsRegistrationUndecided())
            return
        root.fnStartAuthorisation("settle")
    }

    function fnSettle(registered) {
        var user = root.prpAuthUser
        var password = root.prpAuthPassword
        root.fnAbandonAuthorisation()
        if (typeof modelCheck.settleUndecidedRegistration !== "function")
            return
        console.log(log_id, "settleUndecidedRegistration", registered)
        modelCheck.settleUndecidedRegistration(registered, user, password)
    }

    // ---- line edits ----

    function fnDeleteGood() {
        console.log(log_id, "fnDeleteGood - begin")
        if (root.demoMode || !root.fnCheckAuthed())
            return
        if (list.currentIndex < 0) {
            console.log(log_id, "fnCheckGoodAvail - false")
            return
        }
        // The line is the one current now: goods scanned while the
        // authorisation or the question is open move the selection to the
        // new line, which must not be the one removed.
        var idx = list.currentIndex
        if (root.fnHasRightToReduce()) {
            root.fnDeleteGoodAfterAsync(idx)
            return
        }
        console.log(log_id, "fnDeleteGood - connect async...")
        root.fnRegisterContinuation(function() { root.fnDeleteGoodAfterAsync(idx) })
        console.log(log_id, "fnDeleteGood - connected.")
        root.authSeniorCashier()
    }

    function fnDeleteGoodAfterAsync(idx) {
        console.log(log_id, "fnDeleteGoodAfterAsync")
        root.prpDeleteIndex = idx
        ynDelete.open()
    }

    function fnDoDeleteGoods() {
        modelCheck.removeGoodsByIndex(root.prpDeleteIndex)
        console.log(log_id, "fnDoDeleteGoods - deleted.")
    }

    function fnChangeQuantity() {
        var idx = root.fnCheckLineConditions()
        if (idx < 0)
            return
        if (modelCheck.isMarked(idx)) {
            root.fnDeleteGood()
            return
        }
        countQuery.name = modelCheck.getName(idx)
        countQuery.barcode = modelCheck.getBarcode(idx)
        countQuery.price = F.ftmt(modelCheck.getPrice(idx))
        countQuery.qnt = modelCheck.getQuantityOfGoods(idx)
        countQuery.oldqnt = countQuery.qnt
        countQuery.index = idx
        countQuery.fractionFlag = modelCheck.getFractionFlag(idx)
        countQuery.open()
    }

    function fnFmGoodsCountQueryNext() {
        var idx = countQuery.index
        var q = countQuery.qnt
        var old = countQuery.oldqnt
        if (q === old) {
            console.log(log_id, "fnFmGoodsCountQueryNexn no changes, exiting")
            return
        }
        if (q <= 0) {
            root.fnDeleteGood()
            return
        }
        if (q > old || root.fnHasRightToReduce()) {
            modelCheck.setQuantityOfGoods(idx, q)
            return
        }
        console.log(log_id, "fnFmGoodsCountQueryNexn - connect async...")
        root.fnRegisterContinuation(function() { modelCheck.setQuantityOfGoods(idx, q) })
        console.log(log_id, "fnFmGoodsCountQueryNexn - connected")
        root.authSeniorCashier()
    }

    function fnResetMarks() {
        var idx = root.fnCheckLineConditions()
        if (idx >= 0)
            modelCheck.resetMarks(idx)
    }

    function fnChangePrice() {
        var idx = root.fnCheckLineConditions()
        if (idx < 0)
            return
        changePrice.index = idx
        changePrice.sum = modelCheck.getPrice(idx)
        changePrice.open()
    }

    function fnLineClicked(idx) {
        list.currentIndex = idx
        if (root.fnModelReady())
            modelCheck.setCurrentIndex(idx)
    }

    // The header's cross.
    function fnResetCheck() {
        if (!root.prpPaymentEnabled || !root.prpCheckOpen || !root.fnModelReady())
            return
        var reasons = ""
        if (modelCheck.isPosRrnExists())
            reasons += "\nПричина: содержит платеж POS терминалом"
        if (modelCheck.isRtpUidExists())
            reasons += "\nПричина: содержит платеж ЗАРН"
        if (reasons !== "") {
            root.fnShowError("Внимание! Чек не может быть очищен." + reasons)
            return
        }
        if (!plgAuth.isUserSeniorCashier()) {
            // Only a logged-in senior cashier clears a check.
            root.authSeniorCashier()
            return
        }
        console.log(log_id, "fnResetCheck")
        ynReset.open()
    }

    // F11.
    function fnAddServiceToCheck() {
        if (root.fnCheckAuthed())
            addService.open()
    }

    function fnOnPayBtnClicked() {
        payment.fnOnPayBtnClicked()
    }

    function fnRefund() {
        payment.fnRefund()
    }

    // Every key of the main area comes here first. A key less than 100 ms
    // after the last one acted on is taken and ignored (the burst of a
    // keyboard-wedge scanner); Delete and Insert edit the current line; Up
    // and Down move the highlighted line.
    function handleKey(event) {
        var now = new Date()
        if (now.getTime() - root.lastExecutionTime.getTime() < 100) {
            event.accepted = true
            return
        }
        root.lastExecutionTime = now
        if (event.key === Qt.Key_Delete) {
            event.accepted = true
            root.fnDeleteGood()
        } else if (event.key === Qt.Key_Insert) {
            event.accepted = true
            root.fnChangeQuantity()
        } else if (event.key === Qt.Key_Up && event.modifiers === Qt.NoModifier) {
            event.accepted = true
            list.decrementCurrentIndex()
        } else if (event.key === Qt.Key_Down && event.modifiers === Qt.NoModifier) {
            event.accepted = true
            list.incrementCurrentIndex()
        }
    }

    width: root.parent ? (root.parent.width <= 1024 ? root.parent.width * 0.4 : 500) : 500
    anchors.top: root.parent ? root.parent.top : undefined
    anchors.bottom: root.parent ? root.parent.bottom : undefined
    anchors.right: root.parent ? root.parent.right : undefined
    anchors.topMargin: 10
    anchors.rightMargin: 10
    anchors.bottomMargin: 20
    color: root.prpCheckOpen ? "white" : "lightgrey"
    radius: 4

    ListModel {
        id: demoModel
    }

    // The check model resets itself on every change; through this model the
    // list takes each change as rows added or removed at the end and the
    // rest changed, and keeps its delegates.
    SteadyListModel {
        id: linesModel
    }

    Connections {
        target: typeof modelCheck !== "undefined" ? modelCheck : null
        ignoreUnknownSignals: true
        function onSgnCheckUpdated() {
            if (root.demoMode)
                return
            root.fnTakeFocusBack()
            console.log(root.log_id, "onSgnCheckUpdated")
            root.fnReadCheck()
            if (typeof modelSalesHotList !== "undefined" && modelSalesHotList !== null)
                modelSalesHotList.sltRefresh()
        }
        function onSgnMoveFocusTo(newIndex) {
            root.prpFocusRequest = newIndex < 0 ? -1 : newIndex
        }
        function onSgnSetPosition(idx) {
            root.prpFocusRequest = idx
        }
        function onModelReset() {
            if (!root.demoMode)
                Qt.callLater(root.fnApplyFocus)
        }
        function onSgnAskQuantityOfGoods(goods, name, fractionFlag) {
            // Asked again from the answer of the form still closing: it
            // opens again once it has closed.
            root.prpAskAgain = newCountQuery.visible
            root.saved_goods = goods
            newCountQuery.name = name
            newCountQuery.barcode = modelCheck.getBarcodeOfGoods(goods)
            newCountQuery.price = F.ftmt(modelCheck.getPriceOfGoods(goods))
            newCountQuery.qnt = 0
            newCountQuery.oldqnt = 0
            newCountQuery.index = 0
            newCountQuery.fractionFlag = fractionFlag
            if (root.prpAskAgain)
                return
            newCountQuery.startIntFocusTimer()
            newCountQuery.open()
        }
        function onSgnAskPriceOfService(goods, name, quantity) {
            priceQuery.saved_goods = goods
            priceQuery.name = name
            priceQuery.quant = quantity
            priceQuery.open()
        }
        function onSgnShowError(text) {
            console.log(root.log_id, "onSgnShowError: ", text)
            root.fnShowError(text)
        }
        function onSgnRegistrationUndecided(text) {
            root.fnOnRegistrationUndecided(text)
        }
    }

    Connections {
        target: typeof plgAuth !== "undefined" ? plgAuth : null
        ignoreUnknownSignals: true
        function onSgnSetUser(cashierName, textRoles) {
            if (list.count > 0 && list.currentIndex < 0) {
                list.currentIndex = 0
                if (root.fnModelReady())
                    modelCheck.setCurrentIndex(0)
            }
        }
    }

    // ---- header ----

    Item {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: headerColumn.implicitHeight + 10

        Rectangle {
            anchors.fill: parent
            color: Colors.checkBackColor
            radius: 4
        }

        Column {
            id: headerColumn
            anchors.top: parent.top
            anchors.topMargin: 5
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 10
            anchors.rightMargin: 40
            spacing: 2

            Text {
                objectName: "checkTitle"
                width: parent.width
                text: root.prpRefund ? "Чек возврата"
                                     : "Кассовый чек" + (root.prpNumber !== "" ? " #" + root.prpNumber : "")
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 4
                font.bold: true
                elide: Text.ElideRight
            }
            Row {
                spacing: 8
                Text {
                    objectName: "checkState"
                    text: root.prpCheckOpen ? "Открыт:" : "Закрыт"
                    textFormat: Text.PlainText
                    font.pixelSize: root.prpFontSize
                    color: root.prpCheckOpen ? "black" : "red"
                }
                Text {
                    objectName: "checkDate"
                    text: root.prpCheckOpen ? root.prpCheckOfDate : root.prpPosition
                    textFormat: Text.PlainText
                    font.pixelSize: root.prpFontSize
                    color: root.prpCheckOpen ? "black" : "red"
                }
            }
            Text {
                objectName: "checkUid"
                width: parent.width
                visible: root.prpUid !== ""
                text: root.prpUid
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize
                color: root.prpCheckOpen ? "black" : "red"
                elide: Text.ElideMiddle
            }
        }

        Text {
            id: resetCross
            objectName: "btnReset"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.rightMargin: 10
            text: "X"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize + 12
            font.bold: true

            MouseArea {
                anchors.fill: parent
                anchors.margins: -6
                onClicked: root.fnResetCheck()
            }
        }
    }

    // ---- lines ----

    ListView {
        id: list
        objectName: "lines"
        anchors.top: header.bottom
        anchors.bottom: footer.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 6
        clip: true
        spacing: 10
        currentIndex: -1
        keyNavigationEnabled: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        highlightResizeDuration: 0
        highlight: Rectangle {
            color: "lightblue"
            radius: 3
        }
        ScrollBar.vertical: ScrollBar {}

        delegate: CheckItemDelegate {
            objectName: "line_" + index
            width: list.width - 10
            onPress: function(idx) { root.fnLineClicked(idx) }
            onPressAndHold: function(idx) {
                root.fnLineClicked(idx)
                root.fnChangeQuantity()
            }
            onDoubleClick: function(idx) {
                root.fnLineClicked(idx)
                root.fnResetMarks()
            }
            onDoubleClickOnPrice: function(idx) {
                root.fnLineClicked(idx)
                root.fnChangePrice()
            }
        }
    }

    // ---- footer ----

    Column {
        id: footer
        anchors.bottom: payButton.visible ? payButton.top : parent.bottom
        anchors.bottomMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 2

        Item {
            width: parent.width
            height: discountValue.implicitHeight
            visible: root.prpDiscount !== 0
            Text {
                text: "Итого скидка"
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 2
            }
            Text {
                id: discountValue
                objectName: "totalDiscount"
                anchors.right: parent.right
                text: F.ftmt(-root.prpDiscount)
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 2
            }
        }
        Item {
            width: parent.width
            height: surchargeValue.implicitHeight
            visible: root.prpSurcharge !== 0
            Text {
                text: "Итого надбавка"
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 2
            }
            Text {
                id: surchargeValue
                objectName: "totalSurcharge"
                anchors.right: parent.right
                text: F.ftmt(root.prpSurcharge)
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 2
            }
        }
        Item {
            width: parent.width
            height: totalValue.implicitHeight
            Text {
                text: "ИТОГО"
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 8
                font.bold: true
                color: totalValue.color
            }
            Text {
                id: totalValue
                objectName: "checkTotal"
                anchors.right: parent.right
                text: F.ftmt(root.prpTotalValue)
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize + 8
                font.bold: true
                color: root.prpCheckOpen ? "blue" : "grey"
            }
        }
        Item {
            width: parent.width
            height: Math.max(paymentsNames.implicitHeight, paymentsValues.implicitHeight)
            visible: root.prpPaymentsNames !== ""
            Text {
                id: paymentsNames
                objectName: "paymentsNames"
                width: parent.width * 0.7
                text: root.prpPaymentsNames
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize
                elide: Text.ElideRight
            }
            Text {
                id: paymentsValues
                objectName: "paymentsValues"
                anchors.right: parent.right
                text: root.prpPaymentsValues
                textFormat: Text.PlainText
                font.pixelSize: root.prpFontSize
                horizontalAlignment: Text.AlignRight
            }
        }
    }

    // The pay button (Ctrl+Enter in the main area).
    Rectangle {
        id: payButton
        objectName: "btnPay"
        readonly property bool prpEnabled: root.prpLinesCount > 0 && root.prpPaymentEnabled
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 10
        height: 60
        visible: root.prpCheckOpen
        enabled: prpEnabled
        radius: 6
        color: payArea.pressed ? Colors.btnPressedBackColor : Colors.checkBackColor
        border.width: 2
        border.color: Colors.btnNormalBackColor

        Text {
            anchors.centerIn: parent
            text: "ОПЛАТИТЬ"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize + 10
            font.bold: true
            color: payButton.enabled ? "black" : "gray"
        }
        Text {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            text: "Ctrl+Enter"
            textFormat: Text.PlainText
            font.pixelSize: root.prpFontSize - 2
            color: "gray"
        }
        MouseArea {
            id: payArea
            anchors.fill: parent
            onClicked: root.fnOnPayBtnClicked()
        }
    }

    CheckPayment {
        id: payment
        anchors.fill: parent
        formsParent: root.prpFormsParent
        isPosTerminalInstalled: root.isPosTerminalInstalled
        isZarnIntegrationInstalled: root.isZarnIntegrationInstalled
        paymentEnabled: root.prpPaymentEnabled
        checkOpen: root.prpCheckOpen
        totalValue: root.prpTotalValue
        demoMode: root.demoMode
        onDoRtpPayment: (sum) => root.doRtpPayment(sum)
    }

    // ---- forms (parented to the main area) ----

    FmError {
        id: fmError
        objectName: "fmError"
        parent: root.prpFormsParent
        onClosed: Qt.callLater(root.fnAskUndecidedAgain)
    }

    FmMessageBoxYN {
        id: ynDelete
        objectName: "ynDelete"
        parent: root.prpFormsParent
        onClosed: root.fnRestoreFocus()
        title: "Подтверждение"
        text: "Удалить указанный товар из чека?"
        onDialogResultYes: root.fnDoDeleteGoods()
    }

    FmMessageBoxYN {
        id: ynReset
        objectName: "ynReset"
        parent: root.prpFormsParent
        onClosed: root.fnRestoreFocus()
        title: "Подтверждение"
        text: "Очистить чек?"
        onDialogResultYes: modelCheck.resetCheck()
    }

    FmMessageBoxYN {
        id: ynUndecided
        objectName: "ynUndecided"
        parent: root.prpFormsParent
        title: "Регистрация чека не определена"
        // "Нет" opens the check again for a new registration; only a
        // pressed button answers, the cross leaves the check blocked.
        crossAnswersNo: false
        onDialogResult: function(yesPressed) { root.fnSettle(yesPressed) }
        onClosed: root.fnAuthFormClosed("question")
    }

    FmListBoxSelect {
        id: listSenior
        objectName: "listSenior"
        // The roles column is wide enough for two roles a line
        // ("АДМ,СТ.КАССИР,КАССИР" takes two) and wraps between roles.
        prpText1Width: 0.55
        prpValuesWrapAtCommas: true
        parent: root.prpFormsParent
        title: "Авторизация старшего кассира"
        onDialogResultYes: root.fnSeniorChosen()
        onClosed: root.fnAuthFormClosed("list")
    }

    FmQuery {
        id: queryPassword
        objectName: "queryPassword"
        parent: root.prpFormsParent
        title: ""
        passwordMode: true
        onDialogResult: function(okPressed) {
            if (okPressed)
                root.fnSeniorPasswordEntered()
            else
                root.fnAbandonAuthorisation()
        }
        onClosed: root.fnAuthFormClosed("password")
    }

    FmGoodsCountQuery {
        id: countQuery
        objectName: "countQuery"
        parent: root.prpFormsParent
        onClosed: root.fnRestoreFocus()
        onDialogResultYes: root.fnFmGoodsCountQueryNext()
    }

    FmGoodsCountQuery {
        id: newCountQuery
        objectName: "newCountQuery"
        parent: root.prpFormsParent
        onClosed: {
            if (root.prpAskAgain) {
                root.prpAskAgain = false
                newCountQuery.startIntFocusTimer()
                newCountQuery.open()
                return
            }
            root.fnRestoreFocus()
        }
        onDialogResultYes: modelCheck.sltAddGoods(root.saved_goods, newCountQuery.qnt)
    }

    FmServicePriceQuery {
        id: priceQuery
        objectName: "priceQuery"
        parent: root.prpFormsParent
        onClosed: root.fnRestoreFocus()
        onDialogResultYes: {
            var goods2 = modelCheck.setGoodsPrice(priceQuery.saved_goods, priceQuery.price)
            modelCheck.sltAddGoods(goods2, priceQuery.quant)
        }
    }

    FmMoneyorder {
        id: changePrice
        objectName: "changePrice"
        parent: root.prpFormsParent
        onClosed: root.fnRestoreFocus()
        changePrice: true
        onDialogResultYes: modelCheck.setPriceOfGoods(changePrice.index, changePrice.sum)
    }

    FmAddService {
        id: addService
        objectName: "addService"
        parent: root.prpFormsParent
        onClosed: root.fnRestoreFocus()
    }
}
